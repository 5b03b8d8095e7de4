#pragma once
// The engine as threads without the document's lock reach it: the host's setParameter and
// setProgram on its audio or automation thread, while a tick on another thread may take the engine
// down for a restart. A Use keeps the engine from deletion until the Use ends; Retire unpublishes
// it and deletes it once no Use holds it.
// Acquire from any thread: lock-free and wait-free (two atomic operations), so the audio thread
// may use it. Publish and Retire on the thread that owns the engine (the document's lock held).

#include <atomic>
#include <memory>
#include <vector>

namespace quillon {

class QnAudioMaster;

class SharedEngine {
 public:
  class Use {
   public:
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use() { users_.fetch_sub(1, std::memory_order_release); }
    // Null while no engine is published.
    QnAudioMaster* get() const { return engine_; }
    explicit operator bool() const { return engine_ != nullptr; }

   private:
    friend class SharedEngine;
    Use(std::atomic<int>& users, QnAudioMaster* engine) : users_(users), engine_(engine) {}
    std::atomic<int>& users_;
    QnAudioMaster* engine_;
  };

  SharedEngine() = default;
  // The host makes no call into the plug-in while it closes it: no Use is left.
  ~SharedEngine();
  SharedEngine(const SharedEngine&) = delete;
  SharedEngine& operator=(const SharedEngine&) = delete;

  Use Acquire();
  void Publish(QnAudioMaster* engine);
  // Unpublishes the engine and deletes it: once the Uses that began before have ended, which takes
  // a few instructions; a thread held up inside one for longer than a short bound leaves it to
  // the next Retire (or the end), so that no tick waits for it.
  void Retire(std::unique_ptr<QnAudioMaster> engine);

 private:
  bool Unused() const;

  std::atomic<QnAudioMaster*> engine_{nullptr};
  std::atomic<int> users_{0};
  std::vector<std::unique_ptr<QnAudioMaster>> retired_;  // still held by a Use when retired
};

}  // namespace quillon
