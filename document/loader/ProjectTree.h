#pragma once
// The document tree of a project: reads the root structure from a loading archive (positioned
// after the project header, the file version already set), reads the project's module-type list,
// checks the tree and completes it: parents linked, module types and pins rebound to the
// registered types, handles registered, parameters connected. Then the file version is back at
// 120960 and the project types nobody needs are pruned.
//
// A damaged tree (a module type no one registered, a pin its type lacks, a wire without both
// plugs, a boundary plug whose partner does not pair back, an object of the wrong class) is
// refused whole with a CArchiveException naming the fault; nothing of it stays behind.
//
// The tree keeps what the archive left unowned (shared pin descriptions, module-type records)
// as long as the root lives. GUI thread, under the construction lock.

#include <memory>
#include <vector>

#include "document/structure/CContainer.h"

namespace quillon {

namespace platform {
class CArchive;
class CObject;
}  // namespace platform

class IDocument;

class ProjectTree {
 public:
  ProjectTree() = default;
  ProjectTree(ProjectTree&&) noexcept = default;
  ProjectTree& operator=(ProjectTree&&) noexcept;
  // The root first (it may point into the rest), then what the archive left.
  ~ProjectTree();

  // Reads and completes the tree for `document`.
  static ProjectTree Load(platform::CArchive& ar, IDocument& document);

  CContainer* Root() const { return root_.get(); }

 private:
  void Clear();

  std::unique_ptr<CContainer> root_;
  std::vector<std::unique_ptr<platform::CObject>> leftovers_;
};

}  // namespace quillon
