// QnVst: where a restart's new engine takes over. The old engine's fade starts at the block after
// the request and lasts 50 ms; the new engine plays from the first block after the one the fade
// ended in, which the tick the fade's end asks for at once has rebuilt it for. Where the host has
// no deadline (it renders offline, or far enough ahead of real time) the block that ended the fade
// returns only once the rebuild is done, at most 2 s later, as file reads wait there: what the
// host calls after that block reaches the new engine, and it hears the same whenever ticks come.
// A live host hears silence until the rebuild comes, about a millisecond after the fade's end.
#include <chrono>

#include "platform/dsp/AudioPath.h"
#include "platform/threads/Locks.h"
#include "plugin/vst/QnVst.h"

namespace quillon {
namespace {

constexpr std::chrono::milliseconds kAwaitPoll{1};
constexpr int kAwaitPolls = 2000;

}  // namespace

// Audio thread, inside the block whose fade ended.
QUILLON_AUDIO_PATH void QnVst::OnFadeOutComplete(bool restart) {
  running_.store(false);
  if (restart) restartAwaited_.store(true, std::memory_order_relaxed);
}

// At the end of the block, outside its hand-shake, so that the tick finds the blocks stopped. The
// host's values that waited for the new engine reach it first (StartBlocks); a suspend ends the
// wait.
void QnVst::AwaitRestart() {
  if (!restartAwaited_.load(std::memory_order_relaxed)) return;
  restartAwaited_.store(false, std::memory_order_relaxed);
  if (running_.load() || !hostResumed_.load() || !(offline_ || pace_.MayWait())) return;
  app_.WantTickNow();
  platform::WaitUntil(
      [this] {
        return !hostResumed_.load() ||
               (running_.load() && (deferred_ == nullptr || deferred_->Empty()));
      },
      kAwaitPolls, kAwaitPoll);
}

}  // namespace quillon
