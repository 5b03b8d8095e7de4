/*
 * Steps through the children of one structure, and through a whole tree by stacking one such child
 * walk per open level. The top walk holds the current object, and Next either opens that object's
 * own children or moves on. Both walkers read as done until First is called.
 */
#include "document/iterators/it_doc_ob.h"

#include "document/docob/CDocOb.h"

namespace quillon {

it_doc_ob::it_doc_ob(const IStructure& structure)
    : children_(&structure.GetChildren()), position_(children_->end()) {}

void it_doc_ob::First() { position_ = children_->begin(); }

void it_doc_ob::Next() {
  if (!IsDone()) ++position_;
}

bool it_doc_ob::IsDone() const { return position_ == children_->end(); }

CDocOb* it_doc_ob::Current() const { return IsDone() ? nullptr : *position_; }

it_doc_ob_recursive::it_doc_ob_recursive(const IStructure& root) : root_(&root) {}

void it_doc_ob_recursive::First() {
  stack_.clear();
  entered_.clear();
  Enter(*root_);
  // An empty root has no parent walk to move on, so a plain pop ends the walk.
  if (stack_.back().IsDone()) stack_.pop_back();
}

void it_doc_ob_recursive::Next() {
  if (IsDone()) return;
  const auto* structure = dynamic_cast<const IStructure*>(Current());
  if (structure && !entered_.contains(structure))
    Enter(*structure);
  else
    stack_.back().Next();
  // Entering an empty structure leaves a finished walk on top, which is removed here.
  PopFinished();
}

bool it_doc_ob_recursive::IsDone() const { return stack_.empty(); }

CDocOb* it_doc_ob_recursive::Current() const {
  return IsDone() ? nullptr : stack_.back().Current();
}

void it_doc_ob_recursive::Enter(const IStructure& structure) {
  entered_.insert(&structure);
  stack_.emplace_back(structure);
  stack_.back().First();
}

void it_doc_ob_recursive::PopFinished() {
  while (!stack_.empty() && stack_.back().IsDone()) {
    stack_.pop_back();
    // The parent still stands on the structure just finished and would answer it a second time.
    if (!stack_.empty()) stack_.back().Next();
  }
}

}  // namespace quillon
