/*
 * Plays blocks through an in-process host on a thread of its own, at the pace of a real audio
 * device, and records which were silent. The constructor starts the thread and Stop ends and joins
 * it; meanwhile the test reads the progress through the block counter. HostWaits is the other
 * side: it lets the calling thread wait for a condition as a host would.
 */
#include "tests/plugin/support/RealTimePlayer.h"

#include <algorithm>
#include <chrono>

#include "platform/vst2/Opcodes.h"

namespace quillon::test {

RealTimePlayer::RealTimePlayer(InProcessHost& host, BeforeBlock beforeBlock, RealTimePlay play,
                               AfterBlock afterBlock)
    : host_(host),
      beforeBlock_(std::move(beforeBlock)),
      afterBlock_(std::move(afterBlock)),
      play_(play),
      silent_(kMaxBlocks, false) {
  thread_ = std::thread([this] { Play(); });
}

void RealTimePlayer::Stop() {
  // The flag is read between blocks, so a block under way is finished first. A second call does
  // nothing more, as the thread is no longer joinable.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

int RealTimePlayer::SilentFrom(int first) const {
  int silent = 0;
  // Counts finished blocks only; a `first` beyond them gives 0.
  for (int b = first; b < blocks_.load(); ++b) silent += silent_[static_cast<std::size_t>(b)];
  return silent;
}

void RealTimePlayer::Play() {
  AudioBlock block = host_.makeBlock(play_.block);
  // Whole microseconds, rounded down: 512 samples at 44100 Hz make 11609.
  const auto period = std::chrono::microseconds(static_cast<long>(play_.block * 1e6 / play_.rate));
  auto due = std::chrono::steady_clock::now();
  for (int b = 0; b < kMaxBlocks && !stop_.load(); ++b) {
    std::vector<MidiEvent> events;
    if (beforeBlock_) beforeBlock_(b, events);
    if (play_.noteEvery > 0 && b % play_.noteEvery == 0) {
      const auto key = static_cast<std::uint8_t>(48 + (b / play_.noteEvery) % 12);
      if (b > 0) events.push_back({0, {0x80, static_cast<std::uint8_t>(key - 1), 0}});
      events.push_back({0, {0x90, key, 100}});
    }
    for (auto& channel : block.inputs) std::fill(channel.begin(), channel.end(), play_.input);
    host_.run(block, events);
    bool quiet = true;
    for (const auto& channel : block.outputs)
      for (const float s : channel) quiet = quiet && s == 0.0f;
    silent_[static_cast<std::size_t>(b)] = quiet;
    right_.store(block.outputs[1].back());
    if (afterBlock_) afterBlock_(b, block);
    // Stored after the silence flag and the callback, so a block that is counted has its results
    // in place.
    blocks_.store(b + 1);
    // The deadline advances from the previous deadline, not from now, so one late block is caught
    // up and the delay does not add up.
    due += period;
    std::this_thread::sleep_until(due);
  }
}

bool HostWaits(InProcessHost& host, HostIdles habit, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the deadline, so one already met returns true at once; after
  // ten seconds the answer is false.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (habit == HostIdles::every20ms) host.dispatch(vst2::effIdle);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace quillon::test
