#pragma once
// What a close leaves to a block that never ended (a module or host call holding the audio thread
// inside the instance): the plug-in object is kept whole, its engine, queues and the state the
// block touches, until that block lets go; then the worker thread deletes it (its graph closed
// there as at any close, so the recorders finish their takes). Never the audio thread, which
// frees nothing and takes no lock: it only clears the mark that `letGo` reads. An object whose
// block never lets go stays until the process ends.
// Leave on the host's thread that closes the instance; `letGo` is asked on the worker thread.

#include <functional>
#include <memory>

#include "platform/threads/PollingWorker.h"
#include "platform/vst2/AudioEffect.h"

namespace quillon {

class LeftToTheBlock final : private platform::PollingWorker::Client {
 public:
  static void Leave(std::unique_ptr<vst2::AudioEffect> object, std::function<bool()> letGo);

 private:
  LeftToTheBlock(std::unique_ptr<vst2::AudioEffect> object, std::function<bool()> letGo)
      : object_(std::move(object)), letGo_(std::move(letGo)) {}
  // Polled at the worker's interval: no block wakes it.
  bool Poll() override;

  std::unique_ptr<vst2::AudioEffect> object_;
  std::function<bool()> letGo_;
};

}  // namespace quillon
