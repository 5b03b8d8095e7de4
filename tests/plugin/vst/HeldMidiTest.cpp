// What the host's MIDI set while no engine ran reaches the next one: controllers, program changes,
// pressure and bend in the order they came, each controller's newest value since the last program
// change (a parameter number's selection and data entry each where it came), notes not at all,
// and the newest messages where more came than there is room for.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "plugin/vst/HeldMidi.h"

namespace quillon {
namespace {

using Message = HeldMidi::Message;

std::vector<Message> Released(HeldMidi& held) {
  std::vector<Message> out;
  held.Release([&](const std::uint8_t* bytes) { out.push_back({bytes[0], bytes[1], bytes[2]}); });
  return out;
}

TEST(HeldMidiTest, KeepsWhatSetsStateInOrderWithEachControllersNewestValue) {
  struct Case {
    const char* what;
    std::vector<Message> sent, released;
  };
  const Case cases[] = {
      {"notes and poly pressure are not kept", {{0x90, 60, 100}, {0x80, 60, 0}, {0xA0, 60, 5}}, {}},
      {"a learnt controller moved twice: its newest value",
       {{0xB0, 7, 100}, {0x90, 60, 100}, {0xB0, 7, 30}},
       {{0xB0, 7, 30}}},
      {"other controllers and channels keep their own",
       {{0xB0, 7, 100}, {0xB1, 7, 90}, {0xB0, 10, 5}, {0xB0, 7, 30}},
       {{0xB0, 7, 30}, {0xB1, 7, 90}, {0xB0, 10, 5}}},
      {"a program change orders what follows it",
       {{0xB0, 7, 100}, {0xC0, 3, 0}, {0xB0, 7, 30}, {0xC0, 1, 0}},
       {{0xB0, 7, 100}, {0xC0, 3, 0}, {0xB0, 7, 30}, {0xC0, 1, 0}}},
      {"a data entry for each NRPN selected",
       {{0xB0, 99, 0}, {0xB0, 98, 1}, {0xB0, 6, 100}, {0xB0, 98, 2}, {0xB0, 6, 10}},
       {{0xB0, 99, 0}, {0xB0, 98, 1}, {0xB0, 6, 100}, {0xB0, 98, 2}, {0xB0, 6, 10}}},
      {"an RPN between two NRPN selections, on any channel",
       {{0xB0, 99, 0}, {0xB1, 101, 0}, {0xB0, 99, 3}},
       {{0xB0, 99, 0}, {0xB1, 101, 0}, {0xB0, 99, 3}}},
      {"a data entry's newest value for one selection",
       {{0xB0, 99, 0}, {0xB0, 98, 1}, {0xB0, 6, 100}, {0xB0, 7, 5}, {0xB0, 6, 90}},
       {{0xB0, 99, 0}, {0xB0, 98, 1}, {0xB0, 6, 90}, {0xB0, 7, 5}}},
      {"other controllers pass over a selection",
       {{0xB0, 7, 100}, {0xB0, 99, 0}, {0xB0, 6, 1}, {0xB0, 7, 30}},
       {{0xB0, 7, 30}, {0xB0, 99, 0}, {0xB0, 6, 1}}},
      {"pressure and bend keep their newest",
       {{0xD0, 10, 0}, {0xE0, 0, 64}, {0xD0, 20, 0}, {0xE0, 5, 70}},
       {{0xD0, 20, 0}, {0xE0, 5, 70}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldMidi held;
    for (const Message& m : c.sent) held.Hold(m.data());
    EXPECT_EQ(Released(held), c.released);
    EXPECT_EQ(held.Count(), 0u) << "released once";
  }
}

TEST(HeldMidiTest, MoreThanItsRoomKeepsTheNewest) {
  HeldMidi held;
  const std::size_t sent = HeldMidi::kCapacity + 10;
  for (std::size_t i = 0; i < sent; ++i) {
    const Message program{0xC0, static_cast<std::uint8_t>(i % 128), 0};
    held.Hold(program.data());
  }
  const std::vector<Message> out = Released(held);
  ASSERT_EQ(out.size(), HeldMidi::kCapacity);
  EXPECT_EQ(out.back()[1], (sent - 1) % 128);
  EXPECT_EQ(out.front()[1], 10 % 128);
}

}  // namespace
}  // namespace quillon
