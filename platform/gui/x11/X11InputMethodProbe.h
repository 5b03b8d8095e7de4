#pragma once
// Whether an input-method server answers, asked on a display connection and thread of our own
// before the editor's connection speaks to it: Xlib's opening of a method waits for the server
// without end, and ending that wait early in its first exchange (the server's locales and
// transport, asked as selection conversions) makes Xlib free memory twice. The probe asks the
// same two questions with a wait of its own, which harms nobody; their answers are kept, for the
// bound on the opening (X11InputMethodBound.h) to give Xlib as the server would. Any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace quillon::platform {

class X11InputMethodProbe {
 public:
  enum class Verdict { kAsking, kAnswered, kNone };
  // What the server answered: its locales and transports, as Xlib reads them.
  struct Answers {
    std::string server;  // its selection, "@server=NAME"
    std::string locales;
    std::string transport;
    unsigned long owner = 0;  // the selection's owner that answered
  };

  // Asks the server `name` (as XMODIFIERS names it) on `display`, `after` from now, until it
  // answers, there is none, or the probe goes.
  X11InputMethodProbe(const std::string& display, const std::string& name,
                      std::chrono::milliseconds after = {});
  ~X11InputMethodProbe();
  X11InputMethodProbe(const X11InputMethodProbe&) = delete;
  X11InputMethodProbe& operator=(const X11InputMethodProbe&) = delete;

  Verdict Now() const { return verdict_.load(); }
  // The verdict once given, or kAsking after `bound`.
  Verdict Await(std::chrono::milliseconds bound);
  // Valid once answered.
  const Answers& Answered() const { return answers_; }
  // Whether it answered, no longer than `age` ago.
  bool AnsweredWithin(std::chrono::milliseconds age) const;

 private:
  void Ask(const std::string& display, std::chrono::milliseconds after);
  void Give(Verdict verdict);

  Answers answers_;
  std::chrono::steady_clock::time_point answeredAt_;
  std::atomic<Verdict> verdict_{Verdict::kAsking};
  std::mutex mutex_;
  std::condition_variable given_;
  int cancel_[2] = {-1, -1};  // a pipe: written when the probe goes
  std::thread thread_;
};

}  // namespace quillon::platform
