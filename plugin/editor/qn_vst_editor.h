#pragma once
// The plug-in's editor: the host asks for its rectangle (the project's editor size, bounded), opens
// it inside a window of its own (an X11 window id on Linux) and closes it again, as often as it
// likes. Opening builds the top structure's panel into the top view and creates the view's window
// as a child of the host's, on a display connection of the editor's own; closing destroys the
// window, the panel tree and the connection. Nothing else drives the editor on Linux, so the
// host's idle calls read its window's events and paint it. While an editor is open on a display,
// message boxes show there in windows of our own as well as going to the log: its instance's own
// (its speaker's, MessageBox.h) from the editor's first idle on, over the host's top-level window
// that holds the editor when the box shows.
//
// A refused open (no window, a window that does not exist, no display, already open) answers
// false and leaves nothing behind; the reason goes to the message log. GUI thread only.

#include <cstdint>
#include <memory>

#include "panel/views/CQuillonViewVST.h"
#include "platform/gui/HostWindow.h"
#include "platform/gui/MessageBox.h"
#include "platform/vst2/AEffEditor.h"

namespace quillon {

class CContainer;

class qn_vst_editor final : public vst2::AEffEditor {
 public:
  // Sides outside 1..kMaxSide pixels (a damaged or careless project) are bounded: 0 or less takes
  // the default, more takes the largest, and the log says so. The largest is more than a 4K
  // screen shows, and its window's pixels still take only 64 MB.
  static constexpr std::int32_t kMaxSide = 4096;
  static constexpr std::int32_t kDefaultWidth = 640;
  static constexpr std::int32_t kDefaultHeight = 480;

  // `structure` is the one whose panel the editor shows (null: an empty panel); `speaker` the
  // instance whose boxes it shows (null: none of its own).
  qn_vst_editor(vst2::AudioEffect* effect, CContainer* structure, std::int32_t width,
                std::int32_t height, std::shared_ptr<platform::MessageBoxSpeaker> speaker = {});
  ~qn_vst_editor() override;

  // Answers the rectangle whether open or not.
  bool getRect(vst2::ERect** rect) override;
  // `parentWindow` is the host's X11 window id.
  bool open(void* parentWindow) override;
  void close() override;
  void idle() override;

  // Opens inside a window of any backend (the headless one in tests): the caller keeps `host`
  // alive until close. False when already open.
  bool OpenIn(platform::Window& host);

  CQuillonViewVST& View() { return view_; }
  static std::int32_t BoundedSide(std::int32_t side, std::int32_t fallback);

 private:
  vst2::ERect rect_{};
  CContainer* structure_;
  std::shared_ptr<platform::MessageBoxSpeaker> speaker_;
  std::unique_ptr<platform::HostWindow> host_;  // the host's window on our connection
  // Its speaker's boxes show from the next idle on.
  bool boxesDue_ = false;
  CQuillonViewVST view_;  // after host_: its window goes first
};

}  // namespace quillon
