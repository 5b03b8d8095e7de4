/*
 * Passes calls to one thread through a single slot, `call_`, which stays full from Start until the
 * call has finished. The mutex guards the slot and `stop_`, and one condition variable serves both
 * sides, so each wait checks its own condition. `idling_` needs no lock, as it is touched only on
 * the thread itself.
 */
#include "tests/plugin/support/IdlingGuiThread.h"

#include "platform/vst2/Opcodes.h"

namespace quillon::test {

IdlingGuiThread::IdlingGuiThread(InProcessHost& host, std::chrono::milliseconds pace)
    : host_(host), pace_(pace), thread_([this] { Loop(); }) {}

IdlingGuiThread::~IdlingGuiThread() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // A call still waiting in the slot may be dropped once `stop_` is set, so Wait for one that must
  // run.
  wake_.notify_all();
  thread_.join();
}

void IdlingGuiThread::Start(const std::function<void()>& call) {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return !call_; });
  call_ = call;
  wake_.notify_all();
}

void IdlingGuiThread::Wait() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return !call_; });
}

void IdlingGuiThread::Run(const std::function<void()>& call) {
  Start(call);
  Wait();
}

void IdlingGuiThread::OpenEditor(void* window) {
  Run([&] { idling_ = host_.dispatch(vst2::effEditOpen, 0, 0, window) == 1; });
}

void IdlingGuiThread::CloseEditor() {
  Start([&] {
    idling_ = false;
    host_.dispatch(vst2::effEditClose);
  });
}

void IdlingGuiThread::Settle() {
  for (int i = 0; i < 2; ++i) Run([&] { host_.dispatch(vst2::effEditIdle); });
}

// The calls and idles run without the lock: a call may take as long as it likes.
void IdlingGuiThread::Loop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (call_) {
      // Runs a copy and leaves the slot full, so that Wait cannot return early.
      const std::function<void()> call = call_;
      lock.unlock();
      call();
      lock.lock();
      call_ = nullptr;
      wake_.notify_all();
      continue;
    }
    if (idling_) {
      lock.unlock();
      host_.dispatch(vst2::effEditIdle);
      lock.lock();
    }
    wake_.wait_for(lock, pace_, [&] { return stop_ || static_cast<bool>(call_); });
  }
}

}  // namespace quillon::test
