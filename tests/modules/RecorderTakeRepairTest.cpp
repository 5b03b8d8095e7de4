// The recorders' repairs of a take a crash cut short: the whole events of a MIDI track cut at
// any byte, and a wave take whose header tells its format, with a part frame at its end; a file
// that does not begin with the header the recorders write first is not theirs and is left as it
// is.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>
#include <iterator>
#include <vector>

#include "modules/control/MidiTakeRepair.h"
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
    // A repair that changes the file gives it the whole mark first.
    const std::filesystem::path after = leftover.Path();
    leftover.Close();
    std::ifstream in(after, std::ios::binary);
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

// A take under the mark of a whole file: its recorder, or a repair, was stopped between its final
// header and its name. It is the recorder's as it is when its headers, as the recorder writes
// them, count exactly what it holds; anything else under that mark stays as it is. A take
// repaired from under the partial mark takes the whole mark first, so a repair a crash stopped
// after its header is found again, whole.
TEST(RecorderTakeRepair, ATakeUnderTheWholeMarkIsWholeWhenItsHeadersCountIt) {
  const TempFolder folder;
  using platform::LeftoverRepair;
  using Repair = LeftoverRepair (*)(platform::File&);
  // The verdict, the file's name and bytes afterwards.
  auto repair = [&](const std::string& name, const std::vector<std::uint8_t>& bytes, Repair how) {
    WriteFileBytes(folder / name, bytes);
    platform::File leftover;
    EXPECT_TRUE(leftover.Open(folder / name, platform::FileMode::update));
    const LeftoverRepair verdict = how(leftover);
    const std::filesystem::path after = leftover.Path();
    leftover.Close();
    std::ifstream in(after, std::ios::binary);
    return std::make_tuple(verdict, after.filename().string(),
                           std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}});
  };
  const auto finishedHeader = WaveFileHeader(1, 16, 44100.0f, 4);
  std::vector<std::uint8_t> wave(finishedHeader.begin(), finishedHeader.end());
  for (std::uint8_t b : {1, 0, 2, 0, 3, 0, 4, 0}) wave.push_back(b);
  std::vector<std::uint8_t> track;
  for (std::uint8_t b : {0x00, 0x90, 60, 100, 0x0A, 0x80, 60, 0}) track.push_back(b);
  auto midi = [&](std::uint32_t length, const std::vector<std::uint8_t>& events) {
    const auto headers = SmfHeaders(length);
    std::vector<std::uint8_t> file(headers.begin(), headers.end());
    file.insert(file.end(), events.begin(), events.end());
    return file;
  };
  std::vector<std::uint8_t> ended = track;
  ended.insert(ended.end(), kSmfEndOfTrack.begin(), kSmfEndOfTrack.end());
  const std::vector<std::uint8_t> finishedMidi = midi(12, ended);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    Repair how;
    LeftoverRepair verdict;
  };
  std::vector<std::uint8_t> waveLonger = wave, midiLonger = finishedMidi;
  waveLonger.push_back(9);
  midiLonger.insert(midiLonger.end(), {0x00, 0x90, 61, 1});
  std::vector<std::uint8_t> waveCountsFewer = wave;
  waveCountsFewer[40] = 6;
  const std::vector<Case> cases = {
      {"finished wave", wave, RepairWaveTake, LeftoverRepair::whole},
      {"finished MIDI", finishedMidi, RepairMidiTake, LeftoverRepair::whole},
      {"wave with a byte more", waveLonger, RepairWaveTake, LeftoverRepair::notOurs},
      {"wave counting fewer frames", waveCountsFewer, RepairWaveTake, LeftoverRepair::notOurs},
      {"MIDI with an event after its end", midiLonger, RepairMidiTake, LeftoverRepair::notOurs},
      {"MIDI counting fewer bytes", midi(8, ended), RepairMidiTake, LeftoverRepair::notOurs},
      {"MIDI track without its end", midi(8, track), RepairMidiTake, LeftoverRepair::notOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = ".take.quillon-whole-Aaaaa1";
    const auto [verdict, after, bytes] = repair(name, c.bytes, c.how);
    EXPECT_EQ(verdict, c.verdict);
    EXPECT_EQ(after, name);
    EXPECT_EQ(bytes, c.bytes);
    std::filesystem::remove(folder / name);
  }

  // Cut short under the partial mark: repaired under the whole mark, then found whole again.
  const auto [verdict, after, bytes] =
      repair(".take.quillon-partial-Bbbbb2", midi(0, track), RepairMidiTake);
  EXPECT_EQ(verdict, LeftoverRepair::whole);
  EXPECT_EQ(after, ".take.quillon-whole-Bbbbb2");
  EXPECT_EQ(bytes, finishedMidi);
  const auto [again, sameName, same] = repair(after, bytes, RepairMidiTake);
  EXPECT_EQ(again, LeftoverRepair::whole);
  EXPECT_EQ(sameName, after);
  EXPECT_EQ(same, finishedMidi);
}

}  // namespace
}  // namespace quillon::test
