// The recorders' repairs of a take a crash cut short: the whole events of a MIDI track cut at
// any byte, and a wave take whose header tells its format, with a part frame at its end; a file
// that does not begin with the header the recorders write first is not theirs and is left as it
// is.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "modules/control/StandardMidiFile.h"
#include "modules/samples/WaveFileHeader.h"
#include "modules/samples/WaveTakeRepair.h"
#include "platform/files/LittleEndian.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

TEST(RecorderTakeRepair, AMidiTrackCutAnywhereKeepsItsWholeEvents) {
  const std::vector<std::vector<std::uint8_t>> messages = {
      {0x90, 60, 100}, {0xC3, 7}, {0xB0, 7, 127}, {0x80, 60, 0}, {0xD1, 5}};
  std::vector<std::uint8_t> track;
  std::vector<std::size_t> ends = {0};
  for (std::size_t i = 0; i < messages.size(); ++i) {
    std::uint8_t event[kSmfMaxEventBytes];
    const std::int32_t n =
        EncodeSmfEvent(static_cast<std::uint32_t>(i * 70000), messages[i], event);
    track.insert(track.end(), event, event + n);
    ends.push_back(track.size());
  }
  track.insert(track.end(), kSmfEndOfTrack.begin(), kSmfEndOfTrack.end());
  ends.push_back(track.size());
  for (std::size_t cut = 0; cut <= track.size(); ++cut) {
    std::size_t whole = 0;
    for (const std::size_t end : ends)
      if (end <= cut) whole = end;
    EXPECT_EQ(SmfWholeEventBytes({track.data(), cut}), whole) << cut;
  }
  // What follows an end of track, or a byte no event starts with, is not an event.
  std::vector<std::uint8_t> more = track;
  more.insert(more.end(), {0x00, 0x90, 60, 1});
  EXPECT_EQ(SmfWholeEventBytes(more), track.size());
  std::vector<std::uint8_t> junk(track.begin(),
                                 track.begin() + static_cast<std::ptrdiff_t>(ends[2]));
  junk.insert(junk.end(), {0x00, 0xF0, 1, 2, 0x00, 0x90, 0x80, 1});
  EXPECT_EQ(SmfWholeEventBytes(junk), ends[2]);
}

TEST(RecorderTakeRepair, AWaveTakeCountsItsWholeFramesFromTheHeaderItBegan) {
  const TempFolder folder;
  auto repair = [&](const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path file = folder / ".take.wav.quillon-partial-Aaaaa1";
    WriteFileBytes(file, bytes);
    platform::File leftover;
    EXPECT_TRUE(leftover.Open(file, platform::FileMode::update));
    const platform::LeftoverRepair verdict = RepairWaveTake(leftover);
    leftover.Close();
    std::ifstream in(file, std::ios::binary);
    return std::make_pair(verdict,
                          std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}});
  };
  const auto begun = WaveFileHeader(2, 32, 48000.0f, 0);
  std::vector<std::uint8_t> take(begun.begin(), begun.end());
  for (int k = 0; k < 10 * 8 + 3; ++k) take.push_back(static_cast<std::uint8_t>(k));
  const auto [kept, bytes] = repair(take);
  EXPECT_EQ(kept, platform::LeftoverRepair::whole);
  const auto whole = WaveFileHeader(2, 32, 48000.0f, 10);
  ASSERT_EQ(bytes.size(), 44u + 80u) << "the part frame is cut off";
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), bytes.begin()));
  EXPECT_TRUE(std::equal(take.begin() + 44, take.begin() + 124, bytes.begin() + 44));

  // A header alone: the recorder's own, with nothing to keep; nothing changed.
  std::vector<std::uint8_t> alone(begun.begin(), begun.end());
  const auto [aloneKept, aloneAfter] = repair(alone);
  EXPECT_EQ(aloneKept, platform::LeftoverRepair::empty);
  EXPECT_EQ(aloneAfter, alone);

  // Headers no recorder writes first: another format, a header of zeros, a finished take (a
  // copy of the user's) or text. Not the recorder's, so nothing changed.
  std::vector<std::uint8_t> other = take;
  other[34] = 24;  // 24 bits: no recorder writes those
  std::vector<std::uint8_t> zeros(1000, 0);
  std::vector<std::uint8_t> finished(whole.begin(), whole.end());
  finished.insert(finished.end(), take.begin() + 44, take.begin() + 124);
  const std::string text = "notes on take 2, not a take at all: ..........................";
  std::vector<std::uint8_t> notes(text.begin(), text.end());
  for (const auto* bytes : {&other, &zeros, &finished, &notes}) {
    const auto [verdict, after] = repair(*bytes);
    EXPECT_EQ(verdict, platform::LeftoverRepair::notOurs);
    EXPECT_EQ(after, *bytes);
  }
}

}  // namespace
}  // namespace quillon::test
