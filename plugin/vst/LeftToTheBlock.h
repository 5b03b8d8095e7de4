#pragma once
// What a close leaves to a block that never ended (a module or host call holding the audio thread
// inside the instance): the plug-in object is kept whole, its engine, queues and the state the
// block touches, until that block lets go; then a thread of its own ("quillon left") deletes it
// (its graph closed there as at any close, so the recorders finish their takes), outside any
// worker's poll, so the modules it closes leave their workers as at any close. Never the audio
// thread, which frees nothing and takes no lock: it only clears the mark that `letGo` reads.
// When the library leaves the process (the host unloads it, or quits) with an object still left,
// each is deleted there once its block lets go, within kLongestWaitAtUnload in all, so its takes
// are finished and named before the code goes; one whose block never lets go is left, never freed
// under it.
// Leave on the host's thread that closes the instance; `letGo` is asked on the thread of its own,
// or on the thread that unloads the library.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/vst2/AudioEffect.h"

namespace quillon {

class LeftToTheBlock {
 public:
  static constexpr const char* kThreadName = "quillon left";
  // How often the thread asks whether a block let go.
  static constexpr std::chrono::milliseconds kPollInterval{5};
  static constexpr std::chrono::seconds kLongestWaitAtUnload{10};

  static void Leave(std::unique_ptr<vst2::AudioEffect> object, std::function<bool()> letGo);
};

}  // namespace quillon
