#pragma once
// Small visual objects for panel tests: a windowless box that records what reaches it and can
// fill itself, and a window object on the headless backend; both hold their children in a list.

#include <list>
#include <string>
#include <vector>

#include "panel/window/CPaintObject.h"
#include "panel/window/CWndOb.h"
#include "platform/gui/HeadlessWindow.h"

namespace quillon::test {

// What a panel shows where nothing is drawn on it: the plug-in's default background, tiled from
// the panel's corner (0x00RRGGBB).
std::uint32_t DefaultBackdrop(std::int32_t x, std::int32_t y);

// Every recorded event, in order.
std::vector<std::string>& Events();

class Box : public CPaintObject {
 public:
  Box(std::string name, platform::RECT rect, std::int32_t layer = 100, std::uint32_t colour = 0,
      CDocOb* model = nullptr);
  ~Box() override { DeleteOwnedChildren(); }

  // Adds an owned child and shows it when this box is visible.
  Box* Add(Box* child);
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  std::int32_t GetLayer() override { return layer_; }
  std::int32_t GetGridSize() override { return grid; }
  POINT GetScrollOffset() override { return scroll; }
  std::u16string GetHintText() override {
    return hint.empty() ? CPaintObject::GetHintText() : hint;
  }
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonDblClk(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void OnKillFocus() override;

  const std::string name;
  std::int32_t grid = 1;
  POINT scroll{};
  std::u16string hint;
  bool captureOnPress = false;
  bool logPaint = false;

 private:
  std::list<CVisualOb*> children_;
  std::int32_t layer_;
  std::uint32_t colour_;
};

class TestWindow : public CWndOb {
 public:
  // Creates its headless window at `rect`, visible.
  explicit TestWindow(platform::RECT rect, bool background = false);
  ~TestWindow() override { DeleteOwnedChildren(); }

  Box* Add(Box* child);
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  POINT GetScrollOffset() override { return scroll; }
  void WmPaint(platform::DC& dc) override;
  platform::HeadlessWindow& Headless() { return static_cast<platform::HeadlessWindow&>(*Wnd()); }

  POINT scroll{};

 private:
  std::list<CVisualOb*> children_;
  bool background_;
};

}  // namespace quillon::test
