#pragma once
// The seam between a pattern sequencer's document and its DSP module. The document holds the
// patterns and the song and turns a pattern into a bar (PatternSource); the module plays bars at
// a tempo and reports where it is (PatternPlayer); the two meet through the link they share
// (PatternLink). Neither knows the other's class.

#include <cstdint>

#include "engine/module/ModuleLink.h"

namespace quillon {

class MidiBar;

// What the module reads of its document. Every operation may be called on the audio thread while
// the GUI thread edits: implementations keep each value a single atomic read and FillBar free of
// allocation and locks.
class PatternSource {
 public:
  static constexpr std::int32_t kSongLength = 100;

  virtual ~PatternSource() = default;
  virtual bool SongMode() const = 0;
  // The pattern of song entry `position` (0 to kSongLength - 1); negative ends the song.
  virtual std::int32_t SongEntry(std::int32_t position) const = 0;
  virtual std::int32_t CurrentPattern() const = 0;
  // Appends the pattern's events to the empty `bar` in playing order and sets its length in ticks;
  // a pattern that does not exist (negative or out of range) gives no events and 6 ticks.
  virtual void FillBar(std::int32_t pattern, MidiBar& bar) const = 0;
};

// What the document tells the module, from the GUI thread, while it plays.
class PatternPlayer {
 public:
  virtual ~PatternPlayer() = default;
  // Beats per minute, clamped to 1 to 300 (NaN gives 1). Any thread.
  virtual void SetTempo(float beatsPerMinute) = 0;
  // The next bar is filled again from the document even when its pattern is unchanged.
  virtual void RequestReload() = 0;
  // 100 during the first 12 ticks of each 48, else 0; the song entry playing. Read on "refr".
  virtual std::int32_t BeatIndicator() const = 0;
  virtual std::int32_t SongPosition() const = 0;
};

// What a sequencer's document shares with its module (ModuleLink): the source the module plays
// from, which the document owns and which outlives every module, and the module playing now,
// which the document steers and reads. GUI thread; the module attaches while the graph is built
// and detaches when it goes.
class PatternLink : public ModuleLink {
 public:
  explicit PatternLink(const PatternSource& source) : source_(source) {}
  const PatternSource& Source() const { return source_; }
  void Attach(PatternPlayer& player) { player_ = &player; }
  // Nothing when another module attached since.
  void Detach(const PatternPlayer& player) {
    if (player_ == &player) player_ = nullptr;
  }
  // Null while no module plays.
  PatternPlayer* Player() const { return player_; }

 private:
  const PatternSource& source_;
  PatternPlayer* player_ = nullptr;
};

}  // namespace quillon
