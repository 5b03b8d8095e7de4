// QnVst: where a restart's new engine takes over. The old engine's fade starts at the block after
// the request and lasts 50 ms; the new engine plays from the first block after the one the fade
// ended in, which the tick the fade's end asks for at once has rebuilt it for. Where the host has
// no deadline (it renders offline, or its blocks are measured to be ahead of real time) the block
// that ended the fade returns only once the rebuild is done, as file reads wait there: what the
// host calls after that block reaches the new engine, and it hears the same whenever ticks come.
// The wait is at most 2 s offline and never longer than the lead measured otherwise, so a host
// that is only somewhat ahead is not made late. A host with a deadline (a live host's first blocks
// included, whose pace is not known yet) never waits: it hears silence until the rebuild comes,
// about a millisecond after the fade's end. What the host's MIDI set in its silent blocks the new
// engine plays first; a save made meanwhile on another thread waits for it.
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/dsp/AudioPath.h"
#include "platform/threads/Locks.h"
#include "plugin/vst/QnVst.h"

namespace quillon {
namespace {

constexpr std::chrono::milliseconds kAwaitPoll{1};
constexpr int kAwaitPolls = 2000;
constexpr int kHeldMidiPolls = 500;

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

// The blocks go on meanwhile on the host's audio thread: the tick that rebuilds is woken, and the
// new engine's first block plays what was held.
void QnVst::AwaitHeldMidi() {
  const std::uint64_t held = midiHeldBlocks_.load(std::memory_order_acquire);
  const auto played = [this, held] {
    return midiPlayedBlocks_.load(std::memory_order_acquire) >= held;
  };
  if (played() || blockThread_.load(std::memory_order_relaxed) == std::this_thread::get_id() ||
      app_.DocumentMutex().HeldByCaller())
    return;
  app_.WantTickNow();
  platform::WaitUntil(
      [&] { return played() || !hostResumed_.load() || (running_.load() && !app_.UseEngine()); },
      kHeldMidiPolls, kAwaitPoll);
}

}  // namespace quillon
