#include "engine/midi/hasMidiTuning.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/support/TuningMessages.h"

namespace quillon {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Call = std::tuple<std::int64_t, std::int32_t, std::int32_t>;

class RecordingTuning : public hasMidiTuning {
 public:
  void OnTuningChanged(std::int64_t time, std::int32_t key, std::int32_t value) override {
    calls.emplace_back(time, key, value);
  }
  // Applies the bytes from a heap block of exactly their size, so a read past the end is caught
  // by the address sanitizer.
  void apply(const Bytes& message, std::int64_t time = 0) { ApplyTuningSysex(time, message); }
  std::vector<Call> calls;
};

constexpr std::int32_t kSemi = 16384;

// Single-note change (sub-ID 2): header, program, count, then key xx yy zz per entry.
Bytes singleNote(std::initializer_list<std::uint8_t> entries, std::uint8_t count) {
  Bytes m = {0xF0, 0x7F, 0x00, 0x08, 0x02, 0x00, count};
  m.insert(m.end(), entries);
  m.push_back(0xF7);
  return m;
}

TEST(hasMidiTuning, StartsInEqualTemperament) {
  RecordingTuning t;
  EXPECT_FLOAT_EQ(t.GetTuning(69), 69.0f);
  EXPECT_EQ(t.GetTuningRaw(60), 983040);
  EXPECT_EQ(t.GetTuningRaw(127), 127 * kSemi);
  EXPECT_EQ(t.GetTuningRaw(-1), 0);  // outside keys read the nearest end
  EXPECT_EQ(t.GetTuningRaw(500), 127 * kSemi);
}

TEST(hasMidiTuning, SingleNoteChangeRetunesAndNotifiesOnce) {
  RecordingTuning t;
  const Bytes message = singleNote({0x3C, 0x3C, 0x40, 0x00}, 1);
  t.apply(message, 123);
  EXPECT_EQ(t.GetTuningRaw(60), 60 * kSemi + 64 * 128);  // 991232
  EXPECT_FLOAT_EQ(t.GetTuning(60), 60.5f);
  EXPECT_EQ(t.calls, (std::vector<Call>{{123, 60, 991232}}));
  t.apply(message, 456);
  EXPECT_EQ(t.calls.size(), 1u);  // unchanged value: no call
}

TEST(hasMidiTuning, LeaveUnchangedEntryIsSkipped) {
  RecordingTuning t;
  t.apply(singleNote({0x3C, 0x7F, 0x7F, 0x7F}, 1));
  EXPECT_EQ(t.GetTuningRaw(60), 983040);
  EXPECT_TRUE(t.calls.empty());
}

TEST(hasMidiTuning, BankSingleNoteChangeIsSilent) {
  RecordingTuning t;
  // F0 7E dev 08 07 bank prog count, then key 64 -> 65 semitones, key 65 -> 65.5.
  t.apply({0xF0, 0x7E, 0x00, 0x08, 0x07, 0x00, 0x00, 0x02, 0x40, 0x41, 0x00, 0x00, 0x41, 0x41, 0x40,
           0x00, 0xF7});
  EXPECT_EQ(t.GetTuningRaw(64), 65 * kSemi);
  EXPECT_EQ(t.GetTuningRaw(65), 65 * kSemi + 64 * 128);
  EXPECT_TRUE(t.calls.empty());
}

TEST(hasMidiTuning, DumpsRetuneEveryKeyFromTheirOffset) {
  for (const auto& [subId, offset] : {std::pair{1, 22}, std::pair{4, 23}}) {
    RecordingTuning t;
    t.apply(test::ReversedTuningDump(static_cast<std::uint8_t>(subId), offset));
    EXPECT_EQ(t.GetTuningRaw(0), 127 * kSemi) << subId;
    EXPECT_EQ(t.GetTuningRaw(100), 27 * kSemi) << subId;
    EXPECT_EQ(t.GetTuningRaw(127), 0) << subId;
    EXPECT_EQ(t.calls.size(), 128u) << subId;
  }
}

// Malformed messages from the host: counts beyond the message, keys above 127, bytes with the
// top bit set, truncated headers. Nothing outside the message is read, nothing outside the table
// written (the address sanitizer run checks the reads).
TEST(hasMidiTuning, MalformedMessagesAreBoundedByTheMessageAndTheKeys) {
  struct Case {
    const char* what;
    Bytes message;
    std::vector<std::int32_t> changedKeys;
  };
  Bytes manyKeys = {0xF0, 0x7F, 0x00, 0x08, 0x02, 0x00, 0xFF};
  for (int k = 0; k < 255; ++k)
    manyKeys.insert(manyKeys.end(), {static_cast<std::uint8_t>(k), 0x00, 0x00, 0x01});
  Bytes truncatedDump = test::ReversedTuningDump(1, 22);
  truncatedDump.resize(22 + 10);  // three whole entries and one byte
  Bytes oversized = singleNote({0x10, 0x20, 0x00, 0x00}, 1);
  oversized.insert(oversized.end() - 1, 1000, 0x11);
  std::vector<std::int32_t> allKeys;  // keys 0..127 each 1/16384 semitone higher, 128..254 dropped
  for (int k = 0; k < 128; ++k) allKeys.push_back(k);

  const std::vector<Case> cases = {
      {"count beyond the message", singleNote({0x10, 0x20, 0x00, 0x00}, 100), {16}},
      {"entry cut short",
       Bytes{0xF0, 0x7F, 0x00, 0x08, 0x02, 0x00, 0x02, 0x10, 0x20, 0x00, 0x00, 0x11, 0x20},
       {16}},
      {"key above 127",
       singleNote({0x80, 0x20, 0x00, 0x00, 0xFF, 0x20, 0x00, 0x00, 0x05, 0x20, 0x00, 0x00}, 3),
       {5}},
      {"data byte with top bit", singleNote({0x10, 0x20, 0xF7, 0x00}, 1), {}},
      {"every key byte value", manyKeys, allKeys},
      {"dump cut short", truncatedDump, {0, 1, 2}},
      {"trailing bytes ignored", oversized, {16}},
      {"sub-ID 7 without count", Bytes{0xF0, 0x7E, 0x00, 0x08, 0x07, 0x00, 0x00}, {}},
      {"unknown sub-ID",
       Bytes{0xF0, 0x7E, 0x00, 0x08, 0x03, 0x00, 0x01, 0x10, 0x20, 0x00, 0x00},
       {}},
      {"empty", Bytes{}, {}},
      {"header only", Bytes{0xF0, 0x7E, 0x00, 0x08}, {}},
      {"no count byte", Bytes{0xF0, 0x7E, 0x00, 0x08, 0x02, 0x00}, {}},
  };
  for (const auto& c : cases) {
    RecordingTuning t;
    t.apply(c.message);
    std::vector<std::int32_t> changed;
    for (int k = 0; k < 128; ++k)
      if (t.GetTuningRaw(k) != k * kSemi) changed.push_back(k);
    EXPECT_EQ(changed, c.changedKeys) << c.what;
  }
}

}  // namespace
}  // namespace quillon
