/*
 * Turns the X events of one window into handler calls and the handler's painting into pixels on
 * the screen. The connection finds a window by its id and hands its events to Dispatch, which
 * sorts them into presses, keys, focus, size and close requests. Painting is deferred: invalidated
 * areas gather in one rectangle until UpdateNow has the handler paint it into the surface and Put
 * sends that part to the server. Timers and tooltips advance when FireDueTimers is called with the
 * current tick. Once the server's window is destroyed, gone_ is set and guards the requests that
 * would name it.
 */
#include "platform/gui/x11/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/gfx/DC.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/InputState.h"
#include "platform/gui/controls/MessageScope.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Keys.h"
#include "platform/gui/x11/X11Modals.h"
#include "platform/gui/x11/X11PopupMenu.h"
#include "platform/gui/x11/X11ScrollBar.h"
#include "platform/gui/x11/X11Tooltip.h"

namespace quillon::platform {

namespace {

// Kept apart from the other events because SelectKeys switches these two on and off while a window
// lives.
constexpr long kKeyMask = KeyPressMask | KeyReleaseMask;
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            FocusChangeMask | StructureNotifyMask | LeaveWindowMask;

// The host's window only parents ours; it takes no messages of ours.
WindowHandler& NoHandler() {
  static WindowHandler handler;
  return handler;
}

// An X window may not be 0 wide or high (BadValue), so an empty or inverted rectangle counts as 1:
// left 10, right 10 gives 1. The surface is made with the same bounds, so the two agree in size.
std::int32_t Width(const RECT& r) { return std::max(r.right - r.left, 1); }
std::int32_t Height(const RECT& r) { return std::max(r.bottom - r.top, 1); }

}  // namespace

// Editors open in this process: when none is left, nobody serves the modals any more.
std::atomic<int> gHostWindows{0};

X11HostWindow::X11HostWindow(std::shared_ptr<X11Connection> connection, unsigned long id)
    : HostWindow(NoHandler()), connection_(std::move(connection)), id_(id) {
  ++gHostWindows;
  // Held while the editor is open: what any window of ours copied stays there to paste.
  connection_->Clipboard();
}

X11HostWindow::~X11HostWindow() {
  // The dialogs this editor's panel opened go with it, as owned windows do.
  EndModals(connection_.get());
  // With two editors open, the first to close ends just its own connection's modals (the count
  // goes from 2 to 1); the second brings the count to 0 and ends the rest.
  if (--gHostWindows == 0) EndModals(nullptr);
}

void X11HostWindow::PumpEvents() {
  SetPumpingConnection(connection_.get());
  connection_->Pump();
  SetPumpingConnection(nullptr);
  PumpModals();
}

// Asks the server each time, since the host resizes its window without telling us. Empty when the
// connection is lost or the window cannot be queried.
RECT X11HostWindow::ClientRect() const {
  XWindowAttributes a{};
  if (connection_->Lost() || !XGetWindowAttributes(connection_->Display(), id_, &a)) return {};
  return {0, 0, a.width, a.height};
}

POINT X11HostWindow::ScreenOrigin() const {
  if (connection_->Lost()) return {};
  ::Display* d = connection_->Display();
  int x = 0;
  int y = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, id_, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y};
}

// On failure the result is null and `why` holds the reason: the connection's own when opening it
// failed, else one of those given here.
std::unique_ptr<HostWindow> OpenHostWindow(std::uintptr_t id, std::string& why) {
  if (id == 0) {
    why = "no window was given";
    return nullptr;
  }
  std::shared_ptr<X11Connection> connection = X11Connection::Open(why);
  if (!connection) return nullptr;
  // Checked before anything is created in it: creating a child under an id that names no window is
  // an X error, not a return value.
  if (!connection->WindowExists(id)) {
    why = "the window does not exist";
    return nullptr;
  }
  return std::make_unique<X11HostWindow>(std::move(connection), id);
}

// NotifyInferior counts because here the focus was this window's own: a FocusOut with it says the
// focus went to a window inside, a FocusIn that it came back from there.
bool X11Window::OwnFocusChange(int detail) {
  return detail == NotifyAncestor || detail == NotifyInferior || detail == NotifyNonlinear;
}

X11Window::X11Window(std::shared_ptr<X11Connection> connection, unsigned long parentId,
                     const RECT& rect, WindowHandler& handler, Kind kind)
    : Window(handler),
      connection_(std::move(connection)),
      rect_(rect),
      pixels_(Width(rect), Height(rect)),
      kind_(kind) {
  ::Display* d = connection_->Display();
  XSetWindowAttributes attributes{};
  // A window inside one of ours lies inside the same host's window, if any.
  if (const X11Window* parent = connection_->Find(parentId)) hostId_ = parent->hostId_;
  // A direct child of the host's window has no host id yet and starts with the keys selected,
  // until SetHost takes them off. Windows deeper inside inherit the id above and start without
  // them, so their keys propagate towards the host's window.
  attributes.event_mask = kEventMask | (hostId_ ? 0 : kKeyMask);
  attributes.background_pixmap = None;  // we paint every pixel: no server fill first
  attributes.override_redirect = kind == Kind::popup;
  attributes.save_under = kind == Kind::popup;
  id_ = XCreateWindow(d, parentId, rect.left, rect.top, static_cast<unsigned>(Width(rect)),
                      static_cast<unsigned>(Height(rect)), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWEventMask | CWBackPixmap | CWOverrideRedirect | CWSaveUnder,
                      &attributes);
  gc_ = XCreateGC(d, id_, 0, nullptr);
  // Window managers read a window's hints as it is mapped, so tops and dialogs wait for Map.
  if (kind != Kind::top && kind != Kind::dialog) XMapWindow(d, id_);
  // Needs id_, so it follows the creation. From here on Find knows the window, which is how
  // windows created inside it come by their host id.
  connection_->Add(this);
  InvalidateAll(true);
}

void X11Window::Map() {
  if (connection_->Lost()) return;
  XMapWindow(connection_->Display(), id_);
  XFlush(connection_->Display());
}

X11Window::~X11Window() {
  // Our own windows inside or beside this one go first.
  tip_.reset();
  for (auto& bar : bars_) bar.reset();
  hiddenBars_.clear();
  popup_.reset();
  connection_->Remove(this);
  if (connection_->Lost()) return;
  ::Display* d = connection_->Display();
  // The graphics context outlives its window on the server, so it is freed even when the window is
  // gone; destroying a window that is gone would raise BadWindow.
  XFreeGC(d, gc_);
  if (!gone_) XDestroyWindow(d, id_);
  XFlush(d);
}

std::uintptr_t X11Window::NativeHandle() const {
  // A flush would merely send the requests; the sync returns once the server has carried them out,
  // so another client given this id finds the window.
  XSync(connection_->Display(), False);
  return id_;
}

bool X11Window::SharesKeysWith(const Window& other) const {
  const auto* x11 = dynamic_cast<const X11Window*>(&other);
  return x11 && x11->connection_ == connection_;
}

void X11Window::Dispatch(const XEvent& event) {
  // A handler may end this very window (an in-place editor deleted as Tab moves the focus on):
  // that waits until the event is done with it.
  const controls::MessageScope scope;
  // Key, button and motion events carry the modifier state at the same place.
  if (event.type >= KeyPress && event.type <= MotionNotify)
    ReportModifiers(ModifiersFor(event.xkey.state));
  switch (event.type) {
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      // Nothing is copied to the screen here: the exposed part joins the invalid area and is
      // painted again by the next UpdateNow.
      Invalidate({e.x, e.y, e.x + e.width, e.y + e.height}, false);
      break;
    }
    case ButtonPress:
      HideTooltip();
      if (event.xbutton.button != Button1) {
        OnOtherButton(event);
        break;
      }
      // Inside a host's window the keyboard stays the host's unless the focus window takes keys
      // (X11Connection::FollowFocus); a click elsewhere takes our focus from such a window, so
      // the keyboard goes back.
      if (kind_ != Kind::part && !hostId_)
        TakeInputFocus();
      else if (kind_ == Kind::child && FocusWindow() != this && FocusWindow() &&
               FocusWindow()->TakesKeys())
        SetFocusWindow(this);
      // A button event carries the state from just before it: at the press button 1 is not in it
      // yet and is added, at the release it is still in it and is taken out.
      Handler().WmLButtonDown(MouseFlagsFor(event.xbutton.state) | 0x1, event.xbutton.x,
                              event.xbutton.y);
      break;
    case ButtonRelease:
      if (event.xbutton.button != Button1) break;
      Handler().WmLButtonUp(MouseFlagsFor(event.xbutton.state) & ~0x1u, event.xbutton.x,
                            event.xbutton.y);
      break;
    case MotionNotify: {
      const XMotionEvent& e = event.xmotion;
      Handler().WmMouseMove(MouseFlagsFor(e.state), e.x, e.y);
      TrackTooltip(e.x, e.y);
      break;
    }
    case LeaveNotify:
      HideTooltip();
      // Forgets the tool, so that coming back to it starts a new delay.
      tipTool_ = nullptr;
      break;
    case KeyPress:
      HideTooltip();
      OnKey(event, true);
      break;
    case ClientMessage: {
      // True looks the atom up without creating it; None means nobody has registered the protocol,
      // and no message can match.
      const Atom close = XInternAtom(connection_->Display(), "WM_DELETE_WINDOW", True);
      if (close != None && static_cast<Atom>(event.xclient.data.l[0]) == close) Handler().WmClose();
      break;
    }
    case KeyRelease:
      OnKey(event, false);
      break;
    case FocusIn:
      if (!OwnFocusChange(event.xfocus.detail)) break;
      // The focus a press's handler put elsewhere (a control opening in place) stays there.
      if (std::exchange(focusEchoDue_, false) && FocusWindow() != focusAtPress_) break;
      SetFocusWindow(this);
      break;
    case FocusOut:
      // Another window of ours may have taken the focus before this event came; then it must not
      // be cleared.
      if (OwnFocusChange(event.xfocus.detail) && FocusWindow() == this) SetFocusWindow(nullptr);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == id_) gone_ = true;
      break;
    case ConfigureNotify:
      // Just tops follow the window manager's size. The sizes of the others are set from our side,
      // through SetRect.
      if (kind_ == Kind::top && event.xconfigure.window == id_)
        Resized(event.xconfigure.width, event.xconfigure.height);
      break;
    default:
      break;
  }
}

// The middle button pastes, the right button asks for the context menu; buttons 4 to 7 are the wheels' notches (up, down,
// left, right).
void X11Window::OnOtherButton(const XEvent& event) {
  // Each wheel notch comes as a press and a release; the turn is made at the press, and Dispatch
  // drops the release.
  const XButtonEvent& e = event.xbutton;
  switch (e.button) {
    case Button2:
      Handler().WmMButtonDown(MouseFlagsFor(e.state), e.x, e.y);
      break;
    case Button3:
      // Root coordinates, because a popup menu is placed on the screen and not in this window.
      Handler().WmContextMenu({e.x_root, e.y_root});
      break;
    case Button4:
      Handler().WmMouseWheel(ScrollBar::vertical, kWheelNotch);
      break;
    case Button5:
      Handler().WmMouseWheel(ScrollBar::vertical, -kWheelNotch);
      break;
    // Xlib names just the buttons 1 to 5, hence the plain numbers.
    case 6:
      Handler().WmMouseWheel(ScrollBar::horizontal, -kWheelNotch);
      break;
    case 7:
      Handler().WmMouseWheel(ScrollBar::horizontal, kWheelNotch);
      break;
    default:
      break;
  }
}

void X11Window::OnKey(const XEvent& event, bool down) {
  XKeyEvent key = event.xkey;
  // Typed after a press in another editor: not this editor's, wherever the server's focus was.
  if (hostId_ && !connection_->OwnsKeyboardAt(key.time)) {
    // The host saw this key go down, so it gets the release even if the keyboard has moved to
    // another editor since; otherwise the key would seem held to it.
    if (!down && passedOn_.erase(key.keycode)) PassOn(event);
    return;
  }
  KeySym symbol = NoSymbol;
  const std::u32string text = connection_->LookUp(event, symbol);
  const std::uint32_t virtualKey = KeyFor(symbol, connection_->Display(), key.keycode);
  if (!down) {
    if (virtualKey) Handler().WmKeyUp(virtualKey, 1, 0);
    if (passedOn_.erase(key.keycode)) PassOn(event);
    return;
  }
  // Cleared before the handler runs, so that KeyUsed below speaks of this press and not of an
  // earlier one.
  ClearKeyUsed();
  if (virtualKey) Handler().WmKeyDown(virtualKey, 1, 0);
  bool typed = false;
  // A control or Alt chord types nothing (AltGr is another modifier and types its character).
  if (!(key.state & (ControlMask | Mod1Mask))) {
    for (const char32_t c : text.empty() ? std::u32string(1, CharacterFor(symbol)) : text) {
      // Of the control characters, backspace (8), tab (9), return (13) and escape (27) go to the
      // handler; others, such as 1, and delete (0x7F) are dropped and do not count as typed.
      const bool control = c < 0x20 && c != 8 && c != 9 && c != 13 && c != 27;
      if (c == 0 || control || c == 0x7F) continue;
      Handler().WmChar(c, 1, 0);
      typed = true;
    }
  }
  if (hostId_ && !typed && !KeyUsed() && !connection_->Lost()) {
    // Noted by key code, not by symbol: the symbol can differ at the release if a modifier changed
    // in between.
    passedOn_.insert(key.keycode);
    PassOn(event);
  }
}

void X11Window::TakeHeldKeys() { connection_->TakeHeldKeys(*this); }

// Sends a copy readdressed to the host's window. With propagation on, the server offers it to the
// ancestors when no client selects such keys on that window.
void X11Window::PassOn(const XEvent& event) {
  XEvent copy = event;
  copy.xkey.window = hostId_;
  copy.xkey.subwindow = None;
  const long mask = event.type == KeyPress ? KeyPressMask : KeyReleaseMask;
  XSendEvent(connection_->Display(), hostId_, True, mask, &copy);
}

void X11Window::SelectKeys(bool on) {
  if (gone_ || connection_->Lost()) return;
  // XSelectInput replaces our whole mask for the window, so the other events must be named again
  // or they would stop coming.
  XSelectInput(connection_->Display(), id_, kEventMask | (on ? kKeyMask : 0));
}

// Windows created inside this one copy the id when they are constructed, so it has to be set
// before them.
void X11Window::SetHost(unsigned long hostId) {
  hostId_ = hostId;
  SelectKeys(false);
  connection_->ServeEditor(id_);
}

// The delay runs from entering the tool, not from the last motion: entered at tick 1000, the tip
// is due at 1500 even if the pointer keeps moving over it. The point is still updated, so the tip
// comes up where the pointer is by then.
void X11Window::TrackTooltip(std::int32_t x, std::int32_t y) {
  ToolInfo tool;
  const bool hit = Handler().WmToolHitTest(x, y, tool);
  tipPoint_ = {x, y};
  if (hit && tool.code == tipTool_) return;  // still over the same tool
  HideTooltip();
  tipTool_ = hit ? tool.code : nullptr;
  tipPending_ = hit;
  tipDue_ = TickMs() + kTipDelayMs;
}

// Leaves tipTool_ as it is: after a press or a key the tip stays away until the pointer has left
// that tool.
void X11Window::HideTooltip() {
  tipPending_ = false;
  tip_.reset();
}

// tipDue_ has two uses: the time to show while the tip is pending, then the time to take it down.
// Shown at tick 1500, it goes at 6500.
void X11Window::ServeTooltip(std::uint32_t now) {
  if (tip_ && static_cast<std::int32_t>(now - tipDue_) >= 0) {
    tip_.reset();
    return;
  }
  if (!tipPending_ || static_cast<std::int32_t>(now - tipDue_) < 0 || gone_) return;
  // Cleared before the handler is asked, so a tool without text is asked once and not at each
  // pump.
  tipPending_ = false;
  const POINT origin = ScreenOrigin();
  const POINT screen{origin.x + tipPoint_.x, origin.y + tipPoint_.y};
  std::u16string text;
  if (!Handler().WmToolNeedText(screen, text) || text.empty()) return;
  tip_ = std::make_unique<X11Tooltip>(
      connection_, text, POINT{screen.x, screen.y + kTipBelowPointer}, tooltipMaxWidth_);
  tipDue_ = now + kTipShowMs;
}

void X11Window::FireDueTimers(std::uint32_t now) {
  ServeTooltip(now);
  std::vector<std::uint32_t> due;
  for (auto& [id, timer] : timers_) {
    // The signed difference survives the tick count's wrap: a 32 ms timer set at 0xFFFFFFF0 is due
    // at 16, and the difference runs from -32 up to 0.
    if (static_cast<std::int32_t>(now - timer.due) < 0) continue;
    // Counted from now, so missed ticks are not made up: with a period of 100 and due at 1000, a
    // pump at 1350 fires once and the next is due at 1450.
    timer.due = now + timer.period;
    due.push_back(id);
  }
  // A tick may kill timers, or this window.
  for (std::uint32_t id : due)
    if (timers_.contains(id)) Handler().WmTimer(id);
}

void X11Window::SetRect(const RECT& inParent) {
  const bool resized = Width(inParent) != pixels_.Width() || Height(inParent) != pixels_.Height();
  rect_ = inParent;
  if (gone_) return;
  XMoveResizeWindow(connection_->Display(), id_, rect_.left, rect_.top,
                    static_cast<unsigned>(Width(rect_)), static_cast<unsigned>(Height(rect_)));
  // A mere move keeps the surface. A new size needs a new one, painted in full; unlike Resized,
  // this does not call WmSize, as the size came from our side.
  if (!resized) return;
  pixels_ = Surface(Width(rect_), Height(rect_));
  InvalidateAll(true);
  PlaceBars();
}

void X11Window::TakeInputFocus() {
  ::Display* d = connection_->Display();
  ::Window focused = None;
  int revert = 0;
  XGetInputFocus(d, &focused, &revert);
  // If the server's focus is here already, no FocusIn will follow, and a flag left set would be
  // taken for a later, unrelated one. Otherwise the focus window from before the handler runs is
  // kept: if the handler moves it, the FocusIn finds a different one and leaves it alone.
  focusEchoDue_ = focused != id_;
  focusAtPress_ = FocusWindow();
  if (focusEchoDue_) connection_->SetInputFocus(id_, RevertToParent);
}

void X11Window::Resized(std::int32_t width, std::int32_t height) {
  // ConfigureNotify also comes for moves; those end here.
  if (width == pixels_.Width() && height == pixels_.Height()) return;
  rect_ = {rect_.left, rect_.top, rect_.left + width, rect_.top + height};
  pixels_ = Surface(Width(rect_), Height(rect_));
  InvalidateAll(true);
  PlaceBars();
  // Told last, when the surface and the scroll bars already have the new size, so the handler can
  // lay out by them.
  Handler().WmSize(pixels_.Width(), pixels_.Height());
}

void X11Window::MoveBy(std::int32_t dx, std::int32_t dy) {
  rect_ = OffsetRect(rect_, dx, dy);
  if (!gone_) XMoveWindow(connection_->Display(), id_, rect_.left, rect_.top);
}

void X11Window::Raise() {
  if (!gone_) XRaiseWindow(connection_->Display(), id_);
}

void X11Window::Lower() {
  if (!gone_) XLowerWindow(connection_->Display(), id_);
}

// Read from the surface, so it needs no round trip to the server and still answers after the
// window is gone.
RECT X11Window::ClientRect() const { return {0, 0, pixels_.Width(), pixels_.Height()}; }

POINT X11Window::ScreenOrigin() const {
  if (gone_) return {};
  ::Display* d = connection_->Display();
  int x = 0;
  int y = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, id_, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y};
}

void X11Window::Invalidate(const RECT& client, bool) {
  const RECT r = IntersectRect(client, ClientRect());
  // One bounding rectangle is kept: {0,0,10,10} and {90,90,100,100} together invalidate
  // {0,0,100,100}.
  if (!IsRectEmpty(r)) invalid_ = UnionRect(invalid_, r);
}

void X11Window::UpdateNow() {
  if (IsRectEmpty(invalid_) || gone_) return;
  const RECT area = invalid_;
  // Emptied before the handler paints, so that what it invalidates meanwhile is kept for the next
  // update.
  invalid_ = {};
  DC dc(pixels_);
  dc.SetDeviceClip(area);
  Handler().WmPaint(dc);
  Put(area);
}

void X11Window::Put(const RECT& area) {
  // The surface's words are 0x00RRGGBB, least significant byte first: a 24-bit true-colour
  // image of 32 bits a pixel.
  XImage image{};
  // The image is a header on the stack that points at the surface's own pixels. It must not go to
  // XDestroyImage, which would free them.
  image.width = pixels_.Width();
  image.height = pixels_.Height();
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(pixels_.Bits());
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = DefaultDepth(connection_->Display(), DefaultScreen(connection_->Display()));
  image.bytes_per_line = pixels_.Width() * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0x00FF00;
  image.blue_mask = 0x0000FF;
  // Fills in the image's function pointers, which XPutImage needs, and returns 0 when the fields
  // do not fit together.
  if (!XInitImage(&image)) return;
  XPutImage(connection_->Display(), id_, gc_, &image, area.left, area.top, area.left, area.top,
            static_cast<unsigned>(area.right - area.left),
            static_cast<unsigned>(area.bottom - area.top));
}

// Shifts the pixels, shows them at once and invalidates the strips uncovered: with a client 100
// wide, dx = -30 leaves {70, 0, 100, bottom} to paint. Scrolling both ways at once invalidates the
// whole client, since the two strips are joined into their bounding rectangle.
void X11Window::ScrollContents(std::int32_t dx, std::int32_t dy) {
  Surface before = pixels_;
  DC to(pixels_);
  DC from(before);
  to.Blit(dx, dy, before.Width(), before.Height(), from, 0, 0);
  if (!gone_) Put(ClientRect());
  const RECT client = ClientRect();
  if (dx > 0) Invalidate({0, 0, dx, client.bottom}, false);
  if (dx < 0) Invalidate({client.right + dx, 0, client.right, client.bottom}, false);
  if (dy > 0) Invalidate({0, 0, client.right, dy}, false);
  if (dy < 0) Invalidate({0, client.bottom + dy, client.right, client.bottom}, false);
}

void X11Window::SetTimer(std::uint32_t id, std::uint32_t periodMs) {
  const std::uint32_t period = std::max<std::uint32_t>(periodMs, 1);
  // Setting an id that is already running replaces its period and starts it afresh.
  timers_[id] = {period, TickMs() + period};
}

void X11Window::KillTimer(std::uint32_t id) { timers_.erase(id); }

ScrollBarState X11Window::GetScrollBar(ScrollBar bar) const {
  return barStates_[static_cast<int>(bar)];
}

void X11Window::SetScrollBar(ScrollBar bar, const ScrollBarState& state) {
  barStates_[static_cast<int>(bar)] = state;
  PlaceBars();
}

void X11Window::DropHiddenBars() { hiddenBars_.clear(); }

void X11Window::PlaceBars() {
  if (gone_) return;
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<X11ScrollBar>& bar = bars_[i];
    if (!barStates_[i].shown) {
      // The bar may be running its own handler right now, so it is parked, not freed. Its slot is
      // empty from here on, and showing the bar again makes a new window.
      if (bar) hiddenBars_.push_back(std::move(bar));
      continue;
    }
    if (!bar) bar = std::make_unique<X11ScrollBar>(*this, static_cast<ScrollBar>(i));
    // Each bar is told whether the other is shown, so a change to one updates both.
    bar->Update(barStates_[i], ClientRect(), barStates_[1 - i].shown);
  }
}

void X11Window::TrackPopup(std::shared_ptr<const Menu> menu, POINT screen) {
  // A popup still open is closed without a command; a null menu does just that and opens nothing.
  menu_ = menu;
  popup_.reset();
  if (!gone_ && menu_)
    popup_ = std::make_unique<X11PopupMenu>(connection_, std::move(menu), screen);
}

void X11Window::FinishPopup() {
  if (!popup_ || popup_->IsOpen()) return;
  const std::int32_t chosen = popup_->Chosen();
  // Freed before the command runs: its handler may call TrackPopup, and the new menu must not be
  // the one dropped here. A choice of 0 sends no command.
  popup_.reset();
  if (chosen != 0) Handler().WmCommand(chosen);
}

std::unique_ptr<Window> CreateX11Child(Window* parent, const RECT& rect, WindowHandler& handler) {
  if (auto* host = dynamic_cast<X11HostWindow*>(parent)) {
    auto child = std::make_unique<X11Window>(host->Connection(), host->Id(), rect, handler);
    // Needed just for direct children of the host's window; a child of one of our windows takes
    // its parent's host id in the constructor.
    child->SetHost(host->Id());
    return child;
  }
  if (auto* window = dynamic_cast<X11Window*>(parent))
    return std::make_unique<X11Window>(window->Connection(), window->Id(), rect, handler);
  return nullptr;
}

}  // namespace quillon::platform
