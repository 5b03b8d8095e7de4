#pragma once
// A windowless group that leaves its members where they are and only gives each its natural
// size; its own size reaches the right and bottom edges of its members. GUI thread only.

#include <list>
#include <memory>

#include "panel/window/CPaintObject.h"

namespace quillon {

class GroupLoose : public CPaintObject {
 public:
  using CPaintObject::CPaintObject;

  void SetFocus() override;
  // The group's rect, then every member at its own corner with its natural size.
  void SetRect(const RECT& rect) override;
  // Every member sized with the same limits; answers (and keeps) GetMinimumSize.
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  // The largest left + natural width and top + natural height over the members.
  VisualSize GetMinimumSize() override;
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_list>(members_);
  }

 private:
  std::list<CVisualOb*> members_;
};

}  // namespace quillon
