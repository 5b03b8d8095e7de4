#pragma once
// The host's MIDI that sets state (controllers, program changes, channel pressure, pitch bend),
// kept while no engine runs (a restart's rebuild, a build that failed) so that the next engine
// starts from it, in the order it came: a learnt controller moved during a rebuild still moves its
// value. Notes are not kept: played late they would be heard where the host's silence was. A
// controller, pressure or bend replaces, in its place, the one of its channel (and number) kept
// since the last program change, so what waits stays bounded; the controllers of a parameter
// number (its RPN or NRPN selection and data entry) keep their order among themselves, which says
// where each value goes. Past the room made once, the oldest goes.
// Audio thread only; allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillon {

class HeldMidi {
 public:
  static constexpr std::size_t kCapacity = 256;
  using Message = std::array<std::uint8_t, 3>;

  // Keeps `bytes` (three of them) where it sets state; false when it does not.
  bool Hold(const std::uint8_t* bytes);
  // Calls `send` (the three bytes) for each message kept, oldest first, and forgets them.
  template <typename Send>
  void Release(Send&& send) {
    for (std::size_t i = 0; i < count_; ++i) send(held_[(first_ + i) % kCapacity].data());
    first_ = 0;
    count_ = 0;
  }
  std::size_t Count() const { return count_; }

 private:
  Message& at(std::size_t i) { return held_[(first_ + i) % kCapacity]; }

  std::array<Message, kCapacity> held_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace quillon
