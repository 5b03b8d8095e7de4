#pragma once
// The baseline of the wave-player benchmarks: a real memcpy of the bytes each voice plays in a
// host block, as the file holds them, from a window as large as the player's memory of the file
// (its head cache, then its ring: position modulo the ring's size), walked as the player walks it,
// looping where the file loops, into a block of that voice's own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quillon::bench {

class StreamWindowCopy {
 public:
  struct Shape {
    std::int64_t frameBytes;
    std::int64_t headBytes;
    std::int64_t ringBytes;
    std::int64_t loopStart;  // bytes; the walk turns back here at `loopEnd`
    std::int64_t loopEnd;
    std::int32_t hostBlock;  // frames a voice plays in one call
  };
  explicit StreamWindowCopy(const Shape& shape) : s_(shape) {}

  // A voice whose file holds `data` (at least the window's bytes).
  void Add(const std::vector<std::uint8_t>& data) {
    const auto window = static_cast<std::ptrdiff_t>(s_.headBytes + s_.ringBytes);
    windows_.emplace_back(data.begin(),
                          data.begin() + std::min<std::ptrdiff_t>(window, std::ssize(data)));
    blocks_.emplace_back(static_cast<std::size_t>(s_.hostBlock * s_.frameBytes));
  }

  void Run(std::int32_t samples) {
    const std::int64_t bytes = std::int64_t{s_.hostBlock} * s_.frameBytes;
    for (std::int32_t b = 0; b < samples; b += s_.hostBlock) {
      for (std::size_t v = 0; v < windows_.size(); ++v) {
        std::uint8_t* out = blocks_[v].data();
        for (std::int64_t at = position_, done = 0; done < bytes;) {
          const bool head = at < s_.headBytes;
          const std::int64_t from = head ? at : s_.headBytes + at % s_.ringBytes;
          const std::int64_t n =
              std::min(bytes - done, head ? s_.headBytes - at : s_.ringBytes - at % s_.ringBytes);
          std::memcpy(out + done, windows_[v].data() + from, static_cast<std::size_t>(n));
          done += n;
          at += n;
        }
        benchmark::DoNotOptimize(out);
      }
      benchmark::ClobberMemory();
      position_ += bytes;
      if (position_ + bytes > s_.loopEnd) position_ = s_.loopStart;
    }
  }

 private:
  Shape s_;
  std::vector<std::vector<std::uint8_t>> windows_;
  std::vector<std::vector<std::uint8_t>> blocks_;
  std::int64_t position_ = 0;
};

}  // namespace quillon::bench
