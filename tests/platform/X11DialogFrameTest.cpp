// Our dialogs under a real window manager (Debian's openbox, on an X server of the test's own):
// the frame it puts around a dialog, title bar and borders, stays on the screen with it, when the
// dialog comes up over a window at the screen's edge and when it follows its owner to another.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/Window.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11TopLevel.h"
#include "platform/gui/x11/X11Window.h"
#include "tests/support/X11TestDisplay.h"

extern char** environ;

namespace quillon::test {
namespace {

// Polls `ready` every 10 ms for at most 10 s.
template <typename Ready>
bool Within10s(Ready ready) {
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    if (ready()) return true;
  return false;
}

// A 32-bit property of a window: its items, none when it is not there.
std::vector<long> Longs(::Display* d, ::Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> longs;
  if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 64, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) == Success &&
      format == 32)
    longs.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data) XFree(data);
  return longs;
}

// openbox managing the display $DISPLAY names, until it goes.
class WindowManager {
 public:
  WindowManager() = default;
  ~WindowManager() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Once it manages windows mapped from now on.
  bool Start(::Display* d, std::string& why) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    const int spawned =
        posix_spawnp(&pid_, "openbox", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = 0;
      why = "openbox could not be started (./run deps installs it)";
      return false;
    }
    // A window mapped before it took the screen stays unmanaged: a probe is mapped again until it
    // is managed.
    const ::Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    bool managed = false;
    for (int i = 0; i < 20 && !managed; ++i) {
      XUnmapWindow(d, probe);
      XMapWindow(d, probe);
      XSync(d, False);
      for (int j = 0; j < 50 && !managed; ++j) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        managed = !Longs(d, probe, "WM_STATE").empty();
      }
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    if (!managed) why = "openbox managed no window within 10 s";
    return managed;
  }

 private:
  pid_t pid_ = 0;
};

struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;  // on the screen, around the window and its frame
  int titleBar = 0;
};

// Where `window` and the frame around it are on the screen, once the window manager framed it;
// nullopt until then.
std::optional<Frame> FramedAt(::Display* d, ::Window window) {
  const std::vector<long> extents = Longs(d, window, "_NET_FRAME_EXTENTS");
  XWindowAttributes a{};
  if (extents.size() != 4 || Longs(d, window, "WM_STATE").empty() ||
      !XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable)
    return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return Frame{static_cast<int>(x - extents[0]), static_cast<int>(y - extents[2]),
               static_cast<int>(x + a.width + extents[1]),
               static_cast<int>(y + a.height + extents[3]), static_cast<int>(extents[2])};
}

struct NoHandler : platform::WindowHandler {};

TEST(X11DialogFrame, ADialogAtTheScreensEdgeKeepsItsFrameOnTheScreen) {
  const char* given = std::getenv("DISPLAY");
  const std::string display = given ? given : "";
  {
    std::string why;
    OwnXServer server;  // a window manager changes every window of its display
    ASSERT_TRUE(server.Start(why)) << why;
    std::shared_ptr<platform::X11Connection> look = platform::X11Connection::Open(why);
    ASSERT_TRUE(look) << why;
    ::Display* d = look->Display();
    WindowManager manager;
    ASSERT_TRUE(manager.Start(d, why)) << why;
    const int screenWidth = DisplayWidth(d, DefaultScreen(d));
    const int screenHeight = DisplayHeight(d, DefaultScreen(d));

    // The host's window holding the editor, 300 x 80, at the screen's bottom right corner.
    X11TestHost host(300, 80);
    const auto hostId = reinterpret_cast<std::uintptr_t>(host.WindowHandle());
    ASSERT_TRUE(Within10s([&] { return FramedAt(d, hostId).has_value(); }))
        << "the window manager framed the host's window";
    host.MoveTo(screenWidth - 310, screenHeight - 110);
    ASSERT_TRUE(Within10s([&] {
      const std::optional<Frame> at = FramedAt(d, hostId);
      return at && at->left == screenWidth - 310 && at->top == screenHeight - 110;
    }));

    // A dialog of 400 x 300 centred over it would run past both edges: it and its frame stop at
    // them.
    NoHandler handler;
    const std::unique_ptr<platform::X11Window> dialog =
        platform::OpenX11Dialog(look, u"Notice", 400, 300, hostId, handler);
    std::optional<Frame> frame;
    ASSERT_TRUE(Within10s([&] { return (frame = FramedAt(d, dialog->Id())).has_value(); }))
        << "the window manager framed the dialog";
    EXPECT_GT(frame->titleBar, 0) << "a title bar above it";
    EXPECT_EQ(frame->right, screenWidth);
    EXPECT_EQ(frame->bottom, screenHeight);

    // It follows the editor into a window at the bottom left corner: centred over it, its frame on
    // the screen. (The window manager keeps a window it maps on the screen itself, but puts one
    // that moves where it asks.)
    X11TestHost other(300, 80);
    const auto otherId = reinterpret_cast<std::uintptr_t>(other.WindowHandle());
    ASSERT_TRUE(Within10s([&] { return FramedAt(d, otherId).has_value(); }));
    other.MoveTo(0, screenHeight - 110);
    ASSERT_TRUE(Within10s([&] {
      const std::optional<Frame> at = FramedAt(d, otherId);
      return at && at->left == 0 && at->top == screenHeight - 110;
    }));
    platform::KeepX11DialogOver(*dialog, otherId);
    ASSERT_TRUE(Within10s([&] {
      frame = FramedAt(d, dialog->Id());
      return frame && frame->left == 0;
    })) << "at the left edge: "
        << (frame ? frame->left : -1);
    EXPECT_EQ(frame->bottom, screenHeight);
  }
  setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace quillon::test
