#pragma once
// A host's GUI thread of its own for one instance: it runs the calls handed to it, one at a time
// while the caller waits, and between them idles the instance's editor once every `pace`, as a
// host's idle timer does, while an editor is open on it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/support/InProcessHost.h"

namespace quillon::test {

class IdlingGuiThread {
 public:
  IdlingGuiThread(InProcessHost& host, std::chrono::milliseconds pace);
  ~IdlingGuiThread();
  IdlingGuiThread(const IdlingGuiThread&) = delete;
  IdlingGuiThread& operator=(const IdlingGuiThread&) = delete;

  // Runs `call` on the thread and returns once it has.
  void Run(const std::function<void()>& call);
  // Hands `call` to the thread and returns at once; Wait returns once it has run.
  void Start(const std::function<void()>& call);
  void Wait();
  // The editor opened in the window; the thread idles it until CloseEditor, which hands the
  // close to the thread and returns at once (Wait for it).
  void OpenEditor(void* window);
  void CloseEditor();
  // Two idle calls on the thread: the events the server sent before this call have been read.
  void Settle();

 private:
  void Loop();

  InProcessHost& host_;
  const std::chrono::milliseconds pace_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> call_;
  bool idling_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace quillon::test
