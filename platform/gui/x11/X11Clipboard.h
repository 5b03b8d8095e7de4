#pragma once
// The CLIPBOARD and PRIMARY selections of an X display, one for the whole process: every window of
// ours on the display (each editor's, panel window's and dialog's connection) copies into and
// pastes from it. Offering text makes a hidden window of its own the selection's owner, on a
// display connection of its own that only its thread ("quillon clip") uses: that thread answers
// other clients' requests (TARGETS, UTF8_STRING, TEXT, STRING) at any time, also while a thread of
// ours waits for a paste, so a paste in one of our windows of what another copied never waits on
// a thread that waits itself. Reading asks that thread to convert the selection into a property
// of its window (text it owns is read without asking); a paste has its owner's answer within
// kAnswerWaitMs of asking the owner (pastes are asked one at a time: one that waited for its turn
// has the rest of kAnswerWaitMs from its own ask), and its caller may wait for it or look again
// later (Ask, Text). A selection larger
// than one request comes in parts (an incremental transfer): each part within kAnswerWaitMs of the
// one before, the whole within kTransferWaitMs of the answer that announced it, and kKeptBytes of
// it kept (the paste has them as soon as they came; the rest is read and dropped, so that the owner
// finishes). An owner that stops mid-way gives nothing. Put waits, as long as a paste at most,
// until the selection is ours; a conversion under way never delays it. Its
// connection, window and thread come with the first Put or Get and live while a connection of
// ours holds the clipboard; the thread is joined when the last lets go, and what it owned is gone
// then. Put and Get: any thread but the audio thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/gui/Clipboard.h"

union _XEvent;

namespace quillon::platform {

class X11Connection;
class Window;

class X11Clipboard {
 public:
  // The wait for an owner's answer, and for each part of a transfer in parts.
  static constexpr int kAnswerWaitMs = 700;
  // A transfer in parts that keeps coming ends by then, and the bytes of it a paste takes.
  static constexpr int kTransferWaitMs = 2000;
  static constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
  static constexpr const char* kThreadName = "quillon clip";

  // The clipboard of the display of that name (DisplayString), shared by every caller.
  static std::shared_ptr<X11Clipboard> For(const std::string& display);
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  void Put(ClipboardKind kind, std::u16string text);
  // The selection's text now; empty when it has none, no text, or no answer in time.
  std::u16string Get(ClipboardKind kind);
  // A paste asked of the thread, answered (or given up) by its deadline.
  struct Request;
  std::shared_ptr<Request> Ask(ClipboardKind kind);
  // The paste's text, waiting for it at most `wait`: none while it is still under way; empty when
  // the selection had none or its deadline passed unanswered.
  std::optional<std::u16string> Text(const std::shared_ptr<Request>& request,
                                     std::chrono::milliseconds wait);
  // Whether its display went away, or no connection to it opened.
  bool Lost() const;

 private:
  using Clock = std::chrono::steady_clock;

  explicit X11Clipboard(std::string display) : display_(std::move(display)) {}
  // Connects and starts the thread once; whether they serve. With the lock held.
  bool Start();
  // Hands the request to the thread; false when no thread serves.
  bool Queue(const std::shared_ptr<Request>& request);

  // The thread's.
  void Run();
  // Does the queued copies, and starts the queued pastes while no conversion is under way;
  // whether it took any.
  bool Advance();
  // The events the server sent so far; whether there were any.
  bool ServeEvents();
  void Expire();
  void Finish(const std::shared_ptr<Request>& request, std::u16string text);
  void Answer(const _XEvent& request);
  void Converted(const _XEvent& notify);
  // The next part of a transfer in parts, which the owner put into our property.
  void Part();
  // The converting paste has `text`, unless it had what it takes already, and the conversion ends.
  void Conclude(std::u16string text);
  // When the conversion under way gives up; the paste's own deadline follows a transfer's.
  Clock::time_point Due() const;
  void Extend();
  std::u16string Decoded(unsigned long type, std::string_view bytes) const;
  unsigned long AtomNamed(const char* name) const;
  unsigned long SelectionAtom(ClipboardKind kind) const;

  const std::string display_;
  // Made by Start, before the thread, and only the thread uses them then.
  std::shared_ptr<X11Connection> connection_;
  unsigned long window_ = 0;
  int wake_ = -1;  // an eventfd: a request or the stop is waiting
  std::thread thread_;

  mutable std::mutex mutex_;
  bool failed_ = false;  // no connection opened
  std::condition_variable answered_;
  std::deque<std::shared_ptr<Request>> requests_;  // not yet taken by the thread
  bool stopping_ = false;

  // The thread's own.
  std::deque<std::shared_ptr<Request>> queue_;
  std::shared_ptr<Request> converting_;
  unsigned long target_ = 0;  // of the conversion under way
  // The transfer in parts under way, if any: its type, what came of it so far (at most
  // kKeptBytes), the next part's and the whole's deadlines, and whether the paste has it already.
  struct Transfer {
    bool on = false;
    unsigned long type = 0;
    std::string bytes;
    Clock::time_point partDue;
    Clock::time_point end;
    bool given = false;
  };
  Transfer transfer_;
  std::u16string texts_[2];
  bool owned_[2] = {false, false};
};

// The clipboard of an X11 window's display; null for other windows.
X11Clipboard* X11ClipboardOf(Window* window);

}  // namespace quillon::platform
