#pragma once
// The fields the pattern sequencer documents add to a module record ("CPattSeq", "CDrumSeq",
// "CStepSeq2", and the older "CStepSeq"), in the order and for the file version the loader
// reads them. A ModuleRecord takes them as its classFields. Counts are written as given, so a
// test can store more entries than a document holds. One thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/projectwriter/ArchiveWriter.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::projectwriter {

struct PatternSongFields {
  float tempo = 120.0f;
  bool songMode = false;
  std::vector<std::int32_t> song = {1};
  std::int32_t currentPattern = 1;
};

struct MelodicStepFields {
  std::int32_t note = 48;
  std::int32_t velocity = 100;
  std::int32_t modulation = 0;
  std::int32_t extra = 1;
  bool tie = false;
};

// Per pattern its steps: a drum step is a bit set of rows.
using DrumPatterns = std::vector<std::vector<std::uint32_t>>;
using MelodicPatterns = std::vector<std::vector<MelodicStepFields>>;

// The pins a project stores for the "Step Sequencer" and "Drum Sequencer" types.
std::vector<PinLayout> SequencerPins();

// The 32 patterns of a new drum document: 16 steps of the basic beat each.
DrumPatterns DefaultDrumPatterns();

// The fields after CUG's for each class (the patterns as given: a document reads 32).
std::function<void(ArchiveObject&)> PattSeqFields(std::int32_t version, PatternSongFields song);
std::function<void(ArchiveObject&)> DrumSeqFields(std::int32_t version, PatternSongFields song,
                                                  DrumPatterns patterns);
std::function<void(ArchiveObject&)> StepSeq2Fields(std::int32_t version, PatternSongFields song,
                                                   MelodicPatterns patterns);
// Old documents: the panel rectangle, the pattern count and tempo, per pattern its steps (four
// int32: note, velocity, modulation, extra), song mode, then the song.
std::function<void(ArchiveObject&)> StepSeqFields(float tempo, MelodicPatterns patterns,
                                                  bool songMode, std::vector<std::int32_t> song);

}  // namespace quillon::projectwriter
