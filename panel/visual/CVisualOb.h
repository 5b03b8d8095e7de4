#pragma once
// The base of everything on the editor's panel: a node of the retained-mode tree of visual
// objects, usually bound to one document object (its model, observed, not owned). Children are
// held by subclasses and reached through CreateChildIterator, ordered by descending layer: the
// first child is in front, so painting walks last to first and hit testing first to last.
// Coordinates: an object's rect is in its parent's content coordinates; its own content is
// shifted by its scroll offset. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/notify/Notifier.h"
#include "panel/visual/VisualFlags.h"
#include "panel/visual/it_visual_ob.h"
#include "platform/gfx/RectPoint.h"
#include "platform/threads/DiedElsewhere.h"

namespace quillon {

namespace platform {
class DC;
class Window;
}  // namespace platform
class CDocOb;
class CWndOb;
class ContextMenuBuilder;
namespace skins {
class SkinInfo;
}

struct VisualSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  friend bool operator==(const VisualSize&, const VisualSize&) = default;
};

// Notification codes only visual objects take (the model's handle as data): the visible children
// showing that model move to the front or the back.
namespace visual_code {
inline constexpr std::int32_t kBringToFront = 54;
inline constexpr std::int32_t kSendToBack = 55;
}  // namespace visual_code

inline constexpr std::uint32_t kDoubleClickMs = 200;
// The room offered to CalcSize for a visual's natural size.
inline constexpr std::int32_t kUnbounded = 20000;

class CVisualOb : public Notifiable {
 public:
  using RECT = platform::RECT;
  using POINT = platform::POINT;

  // Hidden, no rect, no parent, tab index -1. Attaching to the model is the builder's job.
  explicit CVisualOb(CDocOb* model = nullptr);
  // Detaches from the model; gives up capture, focus, key grab and context-menu target, and no
  // menu item keeps it as its target.
  ~CVisualOb() override;

  // 8: detach; from the model, the parent deletes this object (do not touch it afterwards).
  // 9: selection. 54/55: children bound to the model with that handle to front/back.
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  virtual POINT GetScrollOffset();
  virtual std::u16string GetHintText();
  virtual std::int32_t GetGridSize() { return 1; }
  // The parent's skin; a root answers the skin manager's "default" skin.
  virtual skins::SkinInfo* GetSkin();
  virtual std::unique_ptr<it_visual_ob> CreateChildIterator();
  // The window that owns popup menus: the parent's; null at a root.
  virtual platform::Window* GetHostWindow();
  virtual void OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags);
  virtual void OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags);
  virtual void OnChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) {}
  // A point of this object's content in screen coordinates.
  virtual POINT MapToScreen(std::int32_t x, std::int32_t y);
  virtual void SetCapture();
  virtual bool CanTakeFocus() { return TestFlags(vflag::kFocusable); }
  virtual bool IsMouseTarget() { return false; }
  virtual void OnKillFocus();
  virtual void ConstrainChild(CVisualOb* child);
  // The deepest, frontmost object under the point (this object's coordinates); null for none.
  virtual CVisualOb* FindObjectAt(std::int32_t x, std::int32_t y, bool* hit = nullptr);
  virtual std::int32_t GetViewType();
  virtual void MoveOnGrid(std::int32_t dx, std::int32_t dy);
  virtual void AcceptDropped(CVisualOb* source) {}
  virtual void DropSelectionAt(std::int32_t x, std::int32_t y);
  virtual void OnChildActivated(CVisualOb* child, bool takeFocus, bool byMouse);
  virtual void OnChildReleased(CVisualOb* child);
  virtual void OnDescendantFocused();
  virtual void OnDescendantChanged();
  virtual void OnLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y);
  virtual void OnLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y);
  virtual void OnMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y);
  virtual void OnLButtonDblClk(std::uint32_t flags, std::int32_t x, std::int32_t y) {}
  virtual void Invalidate(bool erase) = 0;
  virtual void Paint(platform::DC& dc) = 0;
  virtual void BringToFront();
  virtual void SendToBack();
  virtual void RaiseWindows();
  virtual void LowerWindows();
  virtual void SetFocus();
  virtual CDocOb* GetModel() { return model_; }
  virtual void SetModel(CDocOb* model) { model_ = model; }
  virtual void SetSelected(bool on);
  virtual bool IsSelected() { return TestFlags(vflag::kSelected); }
  // Adds this object's items (point in its coordinates) and passes the request up.
  virtual void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y);
  virtual void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y);
  virtual void OffsetWindows(std::int32_t dx, std::int32_t dy);
  virtual void Hide();
  virtual void Show();
  virtual void SetRect(const RECT& rect);
  virtual RECT GetRect() { return rect_; }
  virtual RECT GetClientRect() = 0;
  virtual std::int32_t GetLayer() { return 100; }
  // The point in own client coordinates.
  virtual bool HitTest(POINT point);
  virtual void InvalidateRect(const RECT& rect) {}
  virtual VisualSize GetMinimumSize() { return {10, 10}; }
  virtual VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight);
  virtual VisualSize GetCalcSize() { return naturalSize_; }
  virtual void AddChild(CVisualOb* child);
  virtual void RemoveChild(CVisualOb* child);
  virtual void OnChildRectChanged(CVisualOb* child);

  void SetFlags(std::uint32_t mask, bool on);
  bool TestFlags(std::uint32_t mask) const { return (flags_ & mask) != 0; }
  CVisualOb* GetParent() const { return parent_; }
  std::int32_t GetTabIndex() const { return tabIndex_; }
  void SetTabIndex(std::int32_t index) { tabIndex_ = index; }
  void AddOwnedChild(CVisualOb* child);
  // Hides, empties, unlinks and destroys the child.
  void DeleteChild(CVisualOb* child);
  void DeleteOwnedChildren();
  void MoveChildToFront(CVisualOb* child);
  void MoveChildToBack(CVisualOb* child);
  // Visible children back to front, each with the viewport moved to its corner.
  void PaintChildren(platform::DC& dc);
  CWndOb* OwningWindowObject();
  // A point of this object's content in the other object's content coordinates.
  POINT OffsetBetween(CVisualOb* other, POINT point);
  // The rect in the client coordinates of the owning window object.
  RECT RectInWindow();
  void MoveBy(std::int32_t dx, std::int32_t dy);
  POINT ChildrenExtent();
  void MoveChildrenToOrigin();
  void DragSelection(std::int32_t dx, std::int32_t dy);
  void ConstrainSelection();
  static CVisualOb* CaptureOwner();
  void ReleaseCapture();
  std::int32_t ModelHandle();
  void NotifyActivated(bool byMouse);
  // Tab (9) forward, Shift+Tab backward, Enter (13) forward; other characters ignored.
  void OnCharTab(std::uint32_t character);
  void OnTabKey(bool forward);

 protected:
  void ParentTo(CVisualOb* parent) { parent_ = parent; }
  // What GetCalcSize answers until the next CalcSize.
  void StoreCalcSize(VisualSize size) { naturalSize_ = size; }

 private:
  template <class F>
  void ForEachChild(F&& f);

  VisualSize naturalSize_{};
  RECT rect_{};
  CDocOb* model_;
  std::uint32_t flags_ = 0;
  CVisualOb* parent_ = nullptr;
  std::int32_t tabIndex_ = -1;
  // The thread whose panel state named this object (PanelState.cpp).
  platform::DiedElsewhere::Namer panelNamer_;
  friend class PanelRef;
  friend void ForgetInOtherPanels(const CVisualOb* ob);
};

}  // namespace quillon
