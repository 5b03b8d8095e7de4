/*
 * Flattens a menu into one vector of entries, shows them in a popup window, and reduces presses,
 * keys and characters to one chosen id. The constructor measures and places everything once;
 * afterwards entries_ does not change, so an index into it can name the highlighted entry or the
 * title a submenu belongs to. Each input path first checks open_, and a choice sets chosen_ before
 * clearing it. Closing only changes that flag: the window and the grabs last until the destructor.
 */
#include "platform/gui/x11/X11PopupMenu.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/ControlCore.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

namespace {

constexpr std::int32_t kColumnGap = 2;
constexpr std::int32_t kIndent = 12;
constexpr std::int32_t kMarkWidth = 16;  // room for the check mark left of the text
constexpr std::int32_t kMinMenuWidth = 60;
constexpr std::uint32_t kMenuBorder = 0x808080, kMenuGreyText = 0x808080;

// Folds A to Z only; any other character compares as it is.
std::uint32_t FoldCase(std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The test for presses and mnemonic keys. It is stricter than Stop, because a submenu's title may
// carry the highlight but has no choice to give.
bool Choosable(const MenuItem& item) { return !item.separator && !item.submenu && !item.greyed; }

// Where the keyboard's highlight may rest: a choosable item or a submenu's title.
bool Stop(const MenuItem& item) { return !item.separator && !item.greyed; }

}  // namespace

X11PopupMenu::X11PopupMenu(std::shared_ptr<X11Connection> connection,
                           std::shared_ptr<const Menu> menu, POINT screen)
    : connection_(std::move(connection)),
      menu_(std::move(menu)),
      font_(Font::Create({"DejaVu Sans", 13})) {
  // Starting one pixel in leaves room for the border that WmPaint draws; the + 1 on width and
  // height below does the same at the right and bottom.
  POINT at{1, 1};
  std::int32_t columnWidth = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  Lay(*menu_, -1, 0, at, columnWidth, width, height);
  // The last column's entries take its width.
  for (Entry& e : entries_)
    if (e.rect.left == at.x) e.rect.right = at.x + std::max(columnWidth, kMinMenuWidth);
  // For a single column whose only text is 50 wide, columnWidth is 16 + 50 + 12 = 78, so the
  // window is 1 + 78 + 1 = 80 wide.
  width = std::max(width, at.x + std::max(columnWidth, kMinMenuWidth)) + 1;
  height = std::max(height, kItemHeight) + 1;

  ::Display* d = connection_->Display();
  const std::int32_t screenWidth = DisplayWidth(d, DefaultScreen(d));
  const std::int32_t screenHeight = DisplayHeight(d, DefaultScreen(d));
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires; a menu
  // wider than the screen starts at its left edge. On a 1920 wide screen, an 80 wide menu asked
  // for at 1900 opens at 1840.
  const std::int32_t x = std::clamp(screen.x, 0, std::max(screenWidth - width, 0));
  const std::int32_t y = std::clamp(screen.y, 0, std::max(screenHeight - height, 0));
  window_ =
      std::make_unique<X11Window>(connection_, DefaultRootWindow(d),
                                  RECT{x, y, x + width, y + height}, *this, X11Window::Kind::popup);
  const auto id = static_cast<X11Window&>(*window_).Id();
  // With owner_events False, presses outside the window are also reported to it, in its own
  // coordinates. ChooseAt relies on this to close the menu on a press elsewhere.
  XGrabPointer(d, id, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync,
               None, None, CurrentTime);
  XGrabKeyboard(d, id, False, GrabModeAsync, GrabModeAsync, CurrentTime);
}

X11PopupMenu::~X11PopupMenu() {
  ::Display* d = connection_->Display();
  XUngrabPointer(d, CurrentTime);
  XUngrabKeyboard(d, CurrentTime);
  // Its handler is this object, so the window goes while the object is still whole.
  window_.reset();
}

// Appends the entries depth first. The position and the sizes are references shared by the whole
// recursion, so a submenu continues in its title's column and may itself start new ones. Entries
// point into the menu's items, which menu_ keeps alive.
void X11PopupMenu::Lay(const Menu& menu, std::int32_t parent, std::int32_t indent, POINT& at,
                       std::int32_t& columnWidth, std::int32_t& width, std::int32_t& height) {
  Surface scratch(1, 1);
  DC measure(scratch);
  measure.SelectFont(font_);
  for (const MenuItem& item : menu.items) {
    // A break at the top of a column is ignored, so a menu whose first item has one does not begin
    // with an empty column.
    if (item.columnBreak && at.y > 1) {
      // Only now is the finished column's width known. Its entries are found by their left edge,
      // which no other column shares, since each starts to the right of the one before.
      for (Entry& e : entries_)
        if (e.rect.left == at.x) e.rect.right = at.x + columnWidth;
      at = {at.x + columnWidth + kColumnGap, 1};
      width = std::max(width, at.x);
      columnWidth = 0;
    }
    const std::int32_t h = item.separator ? kSeparatorHeight : kItemHeight;
    const std::int32_t textWidth = item.separator ? 0 : measure.GetMnemonicTextExtent(item.text).x;
    columnWidth = std::max(columnWidth, indent + kMarkWidth + textWidth + kIndent);
    // The right edge equals the left until the column is finished.
    entries_.push_back({{at.x, at.y, at.x, at.y + h}, &item, indent, parent});
    at.y += h;
    height = std::max(height, at.y);
    if (item.submenu) {
      // The title's index is taken before the recursion adds more entries. An index also survives
      // the vector's reallocation, which a reference would not.
      const auto title = static_cast<std::int32_t>(entries_.size()) - 1;
      Lay(*item.submenu, title, indent + kIndent, at, columnWidth, width, height);
    }
  }
}

RECT X11PopupMenu::ItemRect(std::int32_t id) const {
  // When several items share an id, the first one laid out wins.
  for (const Entry& e : entries_)
    if (!e.item->separator && !e.item->submenu && e.item->id == id) return e.rect;
  return {};
}

void X11PopupMenu::WmPaint(DC& dc) {
  const RECT all = window_->ClientRect();
  dc.FillRect(all, controls::kFaceColour);
  dc.FillRect({0, 0, all.right, 1}, kMenuBorder);
  dc.FillRect({0, all.bottom - 1, all.right, all.bottom}, kMenuBorder);
  dc.FillRect({0, 0, 1, all.bottom}, kMenuBorder);
  dc.FillRect({all.right - 1, 0, all.right, all.bottom}, kMenuBorder);
  dc.SelectFont(font_);
  dc.SetBkMode(BackgroundMode::transparent);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const MenuItem& item = *e.item;
    const bool hot = static_cast<std::int32_t>(i) == hot_;
    if (hot)
      dc.FillRect({e.rect.left + 1, e.rect.top, e.rect.right - 1, e.rect.bottom},
                  controls::kHighlightColour);
    if (item.separator) {
      // A separator from 101 to 108 gets its one-pixel line at 104.
      const std::int32_t y = (e.rect.top + e.rect.bottom) / 2;
      dc.FillRect({e.rect.left + 2, y, e.rect.right - 2, y + 1}, kMenuBorder);
      continue;
    }
    const std::int32_t x = e.rect.left + e.indent + kMarkWidth;
    const std::int32_t y = e.rect.top + 3;
    const std::uint32_t ink = hot ? controls::kHighlightTextColour : controls::kTextColour;
    // The mark is a six-pixel square inside the kMarkWidth space before the text.
    if (item.checked) dc.FillRect({x - 11, y + 4, x - 5, y + 10}, ink);
    // Window colours are 0x00BBGGRR; the colours here read the same either way.
    dc.SetTextColor(!hot && (item.greyed || item.submenu) ? kMenuGreyText : ink);
    dc.TextOutWithMnemonic(x, y, item.text);
  }
}

void X11PopupMenu::ChooseAt(POINT client) {
  if (!open_) return;
  for (const Entry& e : entries_) {
    if (!PtInRect(e.rect, client)) continue;
    const MenuItem& item = *e.item;
    // A title, a separator or a greyed item keeps the menu up.
    if (!Choosable(item)) return;
    chosen_ = item.id;
    break;
  }
  // Reached with an item chosen or with no entry hit. In the second case chosen_ is still 0, also
  // for a press on the border or in the gap between columns.
  open_ = false;
}

void X11PopupMenu::WmLButtonDown(std::uint32_t, std::int32_t x, std::int32_t y) {
  ChooseAt({x, y});
}

void X11PopupMenu::WmContextMenu(POINT screen) {
  // Entry rectangles are relative to the window: with its origin at (300, 200), a press at (310,
  // 225) becomes (10, 25).
  const POINT origin = window_->ScreenOrigin();
  ChooseAt({screen.x - origin.x, screen.y - origin.y});
}

std::int32_t X11PopupMenu::NextStop(std::int32_t menu, std::int32_t from, bool back) const {
  const auto n = static_cast<std::int32_t>(entries_.size());
  // Starts one step outside the range, so that the first step lands on an end: with five entries,
  // forwards gives 0 and backwards (5 + 4) % 5 = 4.
  std::int32_t i = from < 0 ? (back ? n : -1) : from;
  // At most n steps, so the search ends even without a stop. The last step comes back to `from`,
  // so a lone stop finds itself.
  for (std::int32_t step = 0; step < n; ++step) {
    i = back ? (i + n - 1) % n : (i + 1) % n;
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    if (e.menu == menu && Stop(*e.item)) return i;
  }
  return -1;
}

void X11PopupMenu::Highlight(std::int32_t entry) {
  // A negative entry leaves the highlight where it is, so callers can pass on a failed NextStop or
  // the top menu's -1 unchecked.
  if (entry < 0 || entry == hot_) return;
  hot_ = entry;
  window_->InvalidateAll(false);
}

void X11PopupMenu::WmKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (!open_) return;
  const Entry* hot = hot_ < 0 ? nullptr : &entries_[static_cast<std::size_t>(hot_)];
  // Without a highlight, Up and Down work on the top menu.
  const std::int32_t menu = hot ? hot->menu : -1;
  switch (key) {
    case vk::kEscape:
      open_ = false;
      break;
    case vk::kDown:
    case vk::kUp:
      Highlight(NextStop(menu, hot_, key == vk::kUp));
      break;
    case vk::kLeft:
      if (hot) Highlight(hot->menu);
      break;
    case vk::kRight:
    case vk::kReturn:
    case vk::kSpace:
      if (!hot) break;
      if (hot->item->submenu) {
        // Looks for the first stop whose parent is this title; a submenu without one leaves the
        // highlight on the title.
        Highlight(NextStop(hot_, -1, false));
      } else if (key != vk::kRight) {
        // Needs no Choosable test: the highlight never rests on a separator or a greyed item, and
        // titles were handled above.
        chosen_ = hot->item->id;
        open_ = false;
      }
      break;
    default:
      break;
  }
}

void X11PopupMenu::WmChar(std::uint32_t character, std::uint32_t, std::uint32_t) {
  if (!open_) return;
  const MenuItem* found = nullptr;
  // Scans the entries of all submenus, not just the highlighted one's, and cannot stop at the
  // first match because a second one cancels the choice.
  for (const Entry& e : entries_) {
    if (!Choosable(*e.item)) continue;
    const MnemonicText shown = WithoutMnemonic(e.item->text);
    if (shown.marked >= shown.text.size() ||
        FoldCase(shown.text[shown.marked]) != FoldCase(character))
      continue;
    // Two items under one key: neither is the one the user meant.
    if (found) return;
    found = e.item;
  }
  if (!found) return;
  chosen_ = found->id;
  open_ = false;
}

}  // namespace quillon::platform
