#pragma once
// The interface of document objects that draw their own panel face. The owner mixes it in and
// overrides what it needs; a face it creates on a panel only forwards: paint, mouse and keys come
// back here with the face that called (mouse points in the face's own coordinates). The window
// mode chosen at construction decides the face: its own child window (CMyOwnerDrawn) or
// windowless, painting into the shared tile (CMyOwnerDrawn2). Every face observes the owner's
// notifier: notice 28 repaints it, notice 8 deletes it (the owner is then never called again).
// GUI thread only.

#include <cstdint>

#include "panel/visual/CVisualOb.h"

namespace quillon {

class Notifier;
class ContextMenuBuilder;

namespace owner_drawn {
// A face's flags: menu to the parent and fill the group cell; a panel that keeps its width or
// height passes that on.
inline constexpr std::uint32_t kFaceFlags =
    vflag::kMenuToParent | vflag::kFillRow | vflag::kFillColumn;
inline constexpr std::uint32_t kKeepSize = vflag::kKeepWidth | vflag::kKeepHeight;
inline constexpr VisualSize kDefaultSize{100, 100};
}  // namespace owner_drawn

enum class FaceWindow : std::uint8_t { windowless = 0, ownWindow = 1 };

class hasOwnerDrawn {
 public:
  hasOwnerDrawn(Notifier* owner, FaceWindow mode) : owner_(owner), mode_(mode) {}
  virtual ~hasOwnerDrawn() = default;
  hasOwnerDrawn(const hasOwnerDrawn&) = delete;
  hasOwnerDrawn& operator=(const hasOwnerDrawn&) = delete;

  // Creates one face as an owned child of `panel` (one per view that shows the owner), observing
  // the owner; the panel deletes it with its owned children. The second argument is not used.
  virtual CVisualOb* CreateOwnerDrawnView(CVisualOb* panel, void* unused = nullptr);
  virtual void OnFaceLButtonDown(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                                 std::int32_t y) {}
  virtual void OnFaceLButtonUp(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                               std::int32_t y) {}
  virtual void OnFaceMouseMove(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                               std::int32_t y) {}
  virtual void OnFaceKeyDown(CVisualOb* face, std::uint32_t key, std::uint32_t repeat,
                             std::uint32_t flags) {}
  virtual void OnFaceKeyUp(CVisualOb* face, std::uint32_t key, std::uint32_t repeat,
                           std::uint32_t flags) {}
  virtual void PaintFace(CVisualOb* face, platform::DC& dc) {}
  // Kept for owners; neither face calls it (a face's menu holds its parents' items only).
  virtual void BuildFaceContextMenu(CVisualOb* face, ContextMenuBuilder& builder, std::int32_t x,
                                    std::int32_t y) {}
  virtual void OnFaceShown(CVisualOb* face) {}
  virtual void OnFaceHidden(CVisualOb* face) {}
  virtual void OnFaceCreated(CVisualOb* face) {}
  virtual VisualSize GetDefaultSize() { return owner_drawn::kDefaultSize; }
  // Whether a click on a face gives it the keyboard focus (an owner that plays or edits by keys).
  virtual bool FaceTakesKeys() const { return false; }

  Notifier* OwnerNotifier() const { return owner_; }
  FaceWindow WindowMode() const { return mode_; }

 private:
  Notifier* owner_;
  FaceWindow mode_;
};

}  // namespace quillon
