/*
 * Lets queue tests produce frames and look at what comes out. Writers can be pointed at a sink
 * that gathers their bytes for comparison with hex literals, while WriteFrame puts a ready-made
 * payload into a real queue and publishes it. On the other side, a receiver copies each frame it
 * accepts into a list that tests can compare by value.
 */
#pragma once
// Small fixtures for queue tests: a byte sink stream, hex literals, a recording receiver and a
// frame writer.

#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "engine/queue/MyStreams.h"
#include "engine/queue/interThreadQue.h"
#include "engine/queue/interThreadQueUser.h"

namespace quillon::test {

using Bytes = std::vector<std::uint8_t>;

class ByteSink final : public my_output_stream {
 public:
  void Write(const void* data, std::int32_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
  }
  Bytes bytes;
};

// "07000000 70746573": two hex digits per byte, spaces ignored.
inline Bytes Hex(std::string_view text) {
  // OR with 0x20 folds upper case into lower: 'C' becomes 'c', then 'c' - 'a' + 10 = 12. Other
  // characters aren't checked.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  Bytes out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Spaces may stand between bytes but not inside one, and digits must come in pairs, since
    // text[i + 1] is taken as the second digit.
    if (text[i] == ' ') continue;
    out.push_back(static_cast<std::uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
    ++i;
  }
  return out;
}

// Repeatable test bytes. i * 7 alone repeats every 256 bytes; i >> 8 shifts each block by one, so
// data displaced by 256 bytes is noticed.
inline Bytes Pattern(std::int32_t size, std::uint32_t seed) {
  Bytes out(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::uint8_t>(seed * 131 + i * 7 + (i >> 8));
  return out;
}

struct Delivered {
  std::int32_t handle;
  std::int32_t id;
  Bytes payload;
  bool operator==(const Delivered&) const = default;
};

// Takes every handle except those in `unknown`, reading `readLimit` bytes at most (all by
// default).
class RecordingReceiver final : public interThreadQueUser {
 public:
  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override {
    // Declines before touching the stream, so the payload is left unread and nothing is recorded.
    if (unknown.count(handle)) return false;
    Bytes payload(static_cast<std::size_t>(std::min(stream.Remaining(), readLimit)));
    stream.Read(payload.data(), static_cast<std::int32_t>(payload.size()));
    got.push_back({handle, id, payload});
    return true;
  }
  std::set<std::int32_t> unknown;
  // A low limit leaves the rest of the payload unread, as a receiver that stops early would.
  std::int32_t readLimit = INT32_MAX;
  std::vector<Delivered> got;
};

inline void WriteFrame(interThreadQue& queue, std::int32_t handle, std::int32_t id,
                       const Bytes& payload) {
  const std::int32_t header[3] = {handle, id, static_cast<std::int32_t>(payload.size())};
  // Header and payload are two writes but share one Publish, so they are released as one frame.
  queue.Write(12, header);
  queue.Write(static_cast<std::int32_t>(payload.size()), payload.data());
  queue.Publish();
}

}  // namespace quillon::test
