#pragma once
// A popup menu in a window of our own: an override-redirect window on the screen at the point
// (moved to stay on the screen), its items in columns (a column break starts the next), separators
// as lines, checked items marked, greyed ones grey and not choosable, submenus listed in place
// under their indented title. A left press on an item, or a right press (menus are tracked with
// either button), chooses it; so does the key of its underlined character (marked "&" in its
// text, letters of either case) when no other choosable item shares that key. The keyboard works
// it as the system's menus: Up and Down move the highlight among the items of one menu (past
// separators and greyed items, round from the last to the first), Right or Enter on a submenu's
// title moves into the submenu and Left back out to its title, Enter, keypad Enter or Space
// chooses the highlighted item. A press elsewhere or Escape closes the menu. The pointer and the
// keyboard are grabbed while it is up, so its keys reach it wherever the focus was. The owner
// polls Result() after each pump. GUI thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/Window.h"

namespace quillon::platform {

class X11Connection;
class Font;

class X11PopupMenu final : public WindowHandler {
 public:
  static constexpr std::int32_t kItemHeight = 20;
  static constexpr std::int32_t kSeparatorHeight = 7;

  X11PopupMenu(std::shared_ptr<X11Connection> connection, std::shared_ptr<const Menu> menu,
               POINT screen);
  ~X11PopupMenu() override;

  // Still up; else the chosen id (0: closed without a choice).
  bool IsOpen() const { return open_; }
  std::int32_t Chosen() const { return chosen_; }
  // The item's rectangle in the menu's window (empty when not shown).
  RECT ItemRect(std::int32_t id) const;
  Window& MenuWindow() { return *window_; }

  void WmPaint(DC& dc) override;
  void WmLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmContextMenu(POINT screen) override;
  void WmKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void WmChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) override;

 private:
  struct Entry {
    RECT rect;
    const MenuItem* item;
    std::int32_t indent;
    std::int32_t menu;  // the entry of its submenu's title (-1: the top menu)
  };
  void Lay(const Menu& menu, std::int32_t parent, std::int32_t indent, POINT& at,
           std::int32_t& columnWidth, std::int32_t& width, std::int32_t& height);
  void ChooseAt(POINT client);
  // The next entry of `menu` the highlight may take after `from`, forwards or backwards and
  // round (-1 when there is none); from -1 the first or the last.
  std::int32_t NextStop(std::int32_t menu, std::int32_t from, bool back) const;
  void Highlight(std::int32_t entry);

  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<const Menu> menu_;
  std::shared_ptr<Font> font_;
  std::vector<Entry> entries_;
  std::unique_ptr<Window> window_;
  std::int32_t hot_ = -1;  // the highlighted entry (-1: none)
  bool open_ = true;
  std::int32_t chosen_ = 0;
};

}  // namespace quillon::platform
