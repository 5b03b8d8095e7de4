// The timed MIDI FIFO driven by a script of writes (host MIDI of any length and time), reads
// and, now and then, a wrong advance. Until the first wrong advance every record must come back
// whole and in order; after it the reader may drop records but never read outside the buffer.
// Script: byte 0 picks the capacity; then per step an op byte and its operands.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/queue/TimedMidiFifo.h"

namespace {

struct Written {
  std::int64_t time;
  std::vector<std::uint8_t> bytes;
};

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int64_t Time() {
    std::int64_t t = 0;
    for (int i = 0; i < 8; ++i) t = t << 8 | Byte();
    return t;
  }
  const std::uint8_t* Take(std::size_t n, std::size_t& got) {
    got = std::min(n, size_ - at_);
    const std::uint8_t* p = data_ + at_;
    at_ += got;
    return p;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillon::TimedMidiFifo;
  Script script(data, size);
  TimedMidiFifo fifo(1 + script.Byte() * 4);
  std::deque<Written> expected;
  bool trusted = true;
  while (script.More()) {
    const std::uint8_t op = script.Byte();
    if (op < 0x80) {
      const std::int64_t time = script.Time();
      std::size_t got = 0;
      const std::uint8_t* bytes = script.Take(op, got);
      const auto length = static_cast<std::int32_t>(got);
      const bool fits = TimedMidiFifo::RecordSize(length) <= fifo.FreeSpace();
      const bool written = fifo.Write(time, bytes, length);
      if (trusted && written != fits) std::abort();
      if (written) expected.push_back({time, {bytes, bytes + got}});
    } else if (op < 0xF8) {
      TimedMidiFifo::Record record;
      const std::int32_t rest = fifo.Read(record);
      std::vector<std::uint8_t> bytes;
      if (record.firstSize > 0)
        bytes.insert(bytes.end(), record.first, record.first + record.firstSize);
      if (record.secondSize > 0)
        bytes.insert(bytes.end(), record.second, record.second + record.secondSize);
      if (rest > 0) {
        if (trusted && (expected.empty() || expected.front().time != record.time ||
                        expected.front().bytes != bytes))
          std::abort();
        fifo.Advance(rest);
      } else if (trusted && !expected.empty()) {
        std::abort();
      }
      if (!expected.empty()) expected.pop_front();
    } else {
      // A reader that advances by a wrong amount: from here the contents are not trusted.
      fifo.Advance(script.Byte() % fifo.Capacity());
      trusted = false;
    }
  }
  return 0;
}
