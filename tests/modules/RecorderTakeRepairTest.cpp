// The recorders' repairs of a take a crash cut short: the whole events of a MIDI track cut at
// any byte, and a wave take whose header tells its format (or, all zeros, leaves it to the
// recorder), with a part frame at its end; a header the recorders do not write is left as it is.
#include <fcntl.h>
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
    const std::filesystem::path file = folder / ".take.wav.Aaaaa1";
    WriteFileBytes(file, bytes);
    platform::LeftoverFile leftover(::open(file.c_str(), O_RDWR | O_CLOEXEC), file);
    const bool kept = RepairWaveTake(leftover, 1, 16, 44100.0f);  // the recorder's format now
    std::ifstream in(file, std::ios::binary);
    return std::make_pair(kept, std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}});
  };
  const auto begun = WaveFileHeader(2, 32, 48000.0f, 0);
  std::vector<std::uint8_t> take(begun.begin(), begun.end());
  for (int k = 0; k < 10 * 8 + 3; ++k) take.push_back(static_cast<std::uint8_t>(k));
  const auto [kept, bytes] = repair(take);
  EXPECT_TRUE(kept);
  const auto whole = WaveFileHeader(2, 32, 48000.0f, 10);
  ASSERT_EQ(bytes.size(), 44u + 80u) << "the part frame is cut off";
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), bytes.begin()));
  EXPECT_TRUE(std::equal(take.begin() + 44, take.begin() + 124, bytes.begin() + 44));

  // A header of zeros (as written before the format went first) takes the recorder's format.
  std::vector<std::uint8_t> zeros(44 + 101, 0x11);
  std::fill_n(zeros.begin(), 44, 0);
  const auto [zerosKept, zerosAfter] = repair(zeros);
  EXPECT_TRUE(zerosKept);
  const auto mono = WaveFileHeader(1, 16, 44100.0f, 50);
  ASSERT_EQ(zerosAfter.size(), 44u + 100u);
  EXPECT_TRUE(std::equal(mono.begin(), mono.end(), zerosAfter.begin()));

  // A header alone, another format: nothing to keep, and nothing changed.
  std::vector<std::uint8_t> alone(begun.begin(), begun.end());
  std::vector<std::uint8_t> other = take;
  other[34] = 24;  // 24 bits: no recorder writes those
  for (const auto* bytes : {&alone, &other}) {
    const auto [kept, after] = repair(*bytes);
    EXPECT_FALSE(kept);
    EXPECT_EQ(after, *bytes);
  }
}

}  // namespace
}  // namespace quillon::test
