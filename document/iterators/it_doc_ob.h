#pragma once
// Walks over the document tree. it_doc_ob: the children of one structure in list order.
// it_doc_ob_recursive: everything below a structure (not the structure itself), pre-order: a
// structure is visited, then its children, then its next sibling.
//
// The recursive walk keeps its own stack on the heap, so nesting depth never reaches the thread's
// stack; a structure is entered once per walk, so a damaged tree that lists a structure inside
// itself (or in two places) is still walked to its end: the repeat is visited, not entered.
// GUI thread only.

#include <unordered_set>
#include <vector>

#include "document/docob/IStructure.h"
#include "document/iterators/Iterator.h"

namespace quillon {

class it_doc_ob final : public GenericIterator<CDocOb> {
 public:
  explicit it_doc_ob(const IStructure& structure);

  void First() override;
  void Next() override;
  bool IsDone() const override;
  CDocOb* Current() const override;

 private:
  const DocObList* children_;
  DocObList::const_iterator position_;
};

class it_doc_ob_recursive final : public GenericIterator<CDocOb> {
 public:
  explicit it_doc_ob_recursive(const IStructure& root);

  void First() override;
  void Next() override;
  bool IsDone() const override;
  CDocOb* Current() const override;

 private:
  void Enter(const IStructure& structure);
  // Pops finished walks, moving each parent walk on past the finished structure.
  void PopFinished();

  const IStructure* root_;
  std::vector<it_doc_ob> stack_;
  std::unordered_set<const IStructure*> entered_;
};

}  // namespace quillon
