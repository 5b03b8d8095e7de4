/*
 * Makes the functions a caller stores in ModuleRecord::classFields; FillModule runs them after the
 * common module fields. Each captures its arguments by value, so the song and patterns may go away
 * before the project is written. The version given here must be the document's own, as the
 * function cannot see it later. Three of the layouts begin with the same song block from
 * AppendSong, while StepSeqFields has its own.
 */
#include "tools/projectwriter/SequencerRecords.h"

namespace quillon::projectwriter {
namespace {

constexpr std::int32_t kFirstVersionWithRect = 111000;
constexpr std::size_t kPatterns = 32;

void AppendSong(ArchiveObject& o, std::int32_t version, const PatternSongFields& s) {
  o.Int32(0)
      .Float(s.tempo)
      .Int32(s.songMode ? 1 : 0)
      .Int32(static_cast<std::int32_t>(s.song.size()));
  for (std::int32_t entry : s.song) o.Int32(entry);
  o.Int32(s.currentPattern);
  if (version >= kFirstVersionWithRect) o.Rect(20, 20, 220, 120);
}

}  // namespace

std::vector<PinLayout> SequencerPins() {
  constexpr std::int32_t kEnum = 0, kMidi = 2, kBool = 4;
  return {{u"Channel", 0, kEnum, 0x3, u"-1"},
          {u"MIDI In", 0, kMidi, 0, u"0"},
          {u"Ignore Program Change", 0, kBool, 0x40000, u"0"},
          {u"MIDI Out", 1, kMidi, 0, u""},
          {u"Clock Sync", 0, kEnum, 0x40000, u"0"}};
}

DrumPatterns DefaultDrumPatterns() {
  // Sixteen steps, each a bit mask: 0x2 sets bit 1 on steps 0 and 8, 0x6 sets bits 1 and 2 on
  // steps 4 and 12, and 0x1000 sets bit 12 on steps 2, 6, 10 and 14. All 32 patterns get this
  // beat.
  const std::vector<std::uint32_t> beat = {0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0,
                                           0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0};
  return DrumPatterns(kPatterns, beat);
}

std::function<void(ArchiveObject&)> PattSeqFields(std::int32_t version, PatternSongFields song) {
  return [=](ArchiveObject& o) { AppendSong(o, version, song); };
}

std::function<void(ArchiveObject&)> DrumSeqFields(std::int32_t version, PatternSongFields song,
                                                  DrumPatterns patterns) {
  return [=](ArchiveObject& o) {
    AppendSong(o, version, song);
    // The number of patterns is not written, only the number of steps in each.
    for (const auto& steps : patterns) {
      o.Int32(static_cast<std::int32_t>(steps.size()));
      for (std::uint32_t rows : steps) o.UInt32(rows);
    }
  };
}

std::function<void(ArchiveObject&)> StepSeq2Fields(std::int32_t version, PatternSongFields song,
                                                   MelodicPatterns patterns) {
  return [=](ArchiveObject& o) {
    AppendSong(o, version, song);
    for (const auto& steps : patterns) {
      o.Int32(static_cast<std::int32_t>(steps.size()));
      for (const MelodicStepFields& s : steps)
        o.Int32(s.note).Int32(s.velocity).Int32(s.modulation).Int32(s.extra).Int32(s.tie ? 1 : 0);
    }
  };
}

std::function<void(ArchiveObject&)> StepSeqFields(float tempo, MelodicPatterns patterns,
                                                  bool songMode, std::vector<std::int32_t> song) {
  return [=](ArchiveObject& o) {
    // Here the pattern count is written, before the tempo, and the song comes after the patterns.
    // A step has four numbers: `tie` is not stored.
    o.Rect(10, 10, 100, 100).Int32(static_cast<std::int32_t>(patterns.size())).Float(tempo);
    for (const auto& steps : patterns) {
      o.Int32(static_cast<std::int32_t>(steps.size()));
      for (const MelodicStepFields& s : steps)
        o.Int32(s.note).Int32(s.velocity).Int32(s.modulation).Int32(s.extra);
    }
    o.Int32(songMode ? 1 : 0).Int32(static_cast<std::int32_t>(song.size()));
    for (std::int32_t entry : song) o.Int32(entry);
  };
}

}  // namespace quillon::projectwriter
