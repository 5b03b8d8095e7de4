#pragma once
// A host's audio thread for quillon.so in the in-process host: blocks at real time on a thread of
// its own, a new note every few blocks (each ends the one before), and what each block sounded.
// And the host's main thread while it waits: idling every 20 ms, or never, as hosts differ.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/InProcessHost.h"

namespace quillon::test {

struct RealTimePlay {
  std::int32_t block = 256;
  double rate = 44100.0;
  int noteEvery = 8;   // blocks between new notes; 0: no notes
  float input = 0.0f;  // every input sample
};

class RealTimePlayer {
 public:
  // Runs on the player's thread before block n and may add events to it.
  using BeforeBlock = std::function<void(int, std::vector<MidiEvent>&)>;
  // Runs on the player's thread after block n with its outputs.
  using AfterBlock = std::function<void(int, const AudioBlock&)>;
  static constexpr int kMaxBlocks = 4000;

  RealTimePlayer(InProcessHost& host, BeforeBlock beforeBlock, RealTimePlay play = {},
                 AfterBlock afterBlock = {});
  ~RealTimePlayer() { Stop(); }
  RealTimePlayer(const RealTimePlayer&) = delete;
  RealTimePlayer& operator=(const RealTimePlayer&) = delete;

  void Stop();
  int Blocks() const { return blocks_.load(); }
  float RightLevel() const { return right_.load(); }
  // After Stop: silent blocks from block `first` on, and whether block b was exact silence.
  int SilentFrom(int first) const;
  bool Silent(int b) const { return silent_[static_cast<std::size_t>(b)]; }

 private:
  void Play();

  InProcessHost& host_;
  BeforeBlock beforeBlock_;
  AfterBlock afterBlock_;
  RealTimePlay play_;
  std::vector<bool> silent_;
  std::atomic<int> blocks_{0};
  std::atomic<float> right_{0.0f};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

enum class HostIdles { never, every20ms };

// The host's main thread until `done`: idling every 20 ms when the host does, else only
// waiting. False when that took more than 10 s.
bool HostWaits(InProcessHost& host, HostIdles habit, const std::function<bool()>& done);

}  // namespace quillon::test
