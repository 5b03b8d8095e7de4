// QnVst: where a restart's new engine takes over. The old engine's fade starts at the block after
// the request and lasts 50 ms; the new engine plays from the first block after the one the fade
// ended in, which the tick the fade's end asks for at once has rebuilt it for. Where the host has
// no deadline (it renders offline, or its blocks are measured to be ahead of real time) the block
// that ended the fade returns only once the rebuild is done, as file reads wait there: what the
// host calls after that block reaches the new engine, and it hears the same whenever ticks come.
// The wait is at most 2 s offline and never longer than the lead measured otherwise, so a host
// that is only somewhat ahead is not made late. A host with a deadline (a live host's first blocks
// included, whose pace is not known yet) never waits: it hears silence until the rebuild comes,
// about a millisecond after the fade's end.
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
  if (running_.load() || !hostResumed_.load() || !(offline_ || pace_.Ahead())) return;
  // The lead was read at this block's start, before its own sound: a host that keeps up has at
  // least as much slack left now. The last poll may oversleep by one.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until =
      offline_ ? Clock::time_point::max()
               : Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(pace_.Lead()) - kAwaitPoll);
  app_.WantTickNow();
  platform::WaitUntil(
      [this, until] {
        return !hostResumed_.load() ||
               (running_.load() && (deferred_ == nullptr || deferred_->Empty())) ||
               Clock::now() >= until;
      },
      kAwaitPolls, kAwaitPoll);
}

}  // namespace quillon
