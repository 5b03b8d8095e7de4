#pragma once
// A windowless visual object: it paints into the device context of the window object above it
// and invalidates the parts it changes through its parents (each adding its corner) up to that
// window. The paint rect is the area last shown; input arrives in the Handle* operations, which
// subclasses override. GUI thread only.

#include "panel/visual/CVisualOb.h"

namespace quillon {

class CPaintObject : public CVisualOb {
 public:
  explicit CPaintObject(CDocOb* model = nullptr) : CVisualOb(model) {}

  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  void OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void OnChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) override;
  void OnLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void OnLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void OnMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void OnLButtonDblClk(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void Invalidate(bool erase) override;
  void Paint(platform::DC& dc) override;
  void BringToFront() override;
  void SendToBack() override;
  void SetFocus() override;
  void SetSelected(bool on) override;
  void Hide() override;
  void Show() override;
  void SetRect(const RECT& rect) override;
  RECT GetClientRect() override;
  void InvalidateRect(const RECT& rect) override;

  virtual void HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags);
  virtual void HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags);
  virtual void HandleChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags);
  virtual void PaintSelf(platform::DC& dc) {}
  virtual void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y);
  virtual void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y);
  virtual void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y);
  virtual void HandleLButtonDblClk(std::uint32_t flags, std::int32_t x, std::int32_t y) {}

  RECT PaintRect() const { return paintRect_; }

 private:
  void InvalidatePaintRect();

  RECT paintRect_{};
};

}  // namespace quillon
