#pragma once
// The phase transfer of "Phase Dist Osc": a cycle position g in [0, 1) goes through a
// piecewise-linear curve of breakpoints (x, y, z) to a phase of the cosine table. For an ordinary
// wave a breakpoint sits at x + z x depth and maps to the cosine phase y, so the depth bends a
// plain cosine into saw, square or pulse shapes; a resonant wave reads the cosine at
// (10 x depth + 1) x g under a window that is linear between the breakpoints' z values.
//
// Two waves take turns, one cycle each (NextSlot on every phase wrap). A wave value outside the
// lists (and None) adds no slot; with no slot at all there is nothing to play (Empty).
//
// Plain data and arithmetic: built on the GUI or the audio thread, read on the audio thread; no
// allocation.

#include <cstdint>
#include <span>

#include "modules/signal/OscTables.h"

namespace quillon {

struct PdBreakpoint {
  float x, y, z;
};

enum PdWave : std::int16_t {
  kPdNone = -1,
  kPdSaw,
  kPdSquare,
  kPdPulse,
  kPdDblSine,
  kPdSawPulse,
  kPdReso1,
  kPdReso2,
  kPdReso3
};

// The breakpoints of a wave; empty for None and for values outside the list.
std::span<const PdBreakpoint> PdWaveBreakpoints(std::int16_t wave);
inline bool PdWaveIsResonant(std::int16_t wave) { return wave >= kPdReso1 && wave <= kPdReso3; }

// "Modulation Depth" as used: [0, 0.97], NaN and anything not above 0 giving 0.
inline float ClampPdDepth(float depth) {
  if (!(depth > 0.0f)) return 0.0f;
  return depth < 0.97f ? depth : 0.97f;
}

class PdShaper {
 public:
  static constexpr std::int32_t kMaxBreakpoints = 18;
  static constexpr std::int32_t kMaxSlots = 2;

  // Slots for `first` then `second`; play restarts at the first slot's first breakpoint.
  void Build(std::int16_t first, std::int16_t second);
  bool Empty() const { return slotCount_ == 0; }
  // The next wave's cycle begins.
  void NextSlot();

  // The sample (before DC removal) at `phase` for a clamped depth `f`, from the cosine table's
  // samples `cosine`. Keeps the breakpoint found for the next call. Not on an empty shaper.
  float Sample(std::uint32_t phase, float f, const float* cosine) {
    const float g = static_cast<float>(phase >> 9) * (1.0f / 8388608.0f);
    const Slot& slot = slots_[slot_];
    const std::int32_t last = slot.start + slot.count - 1;
    std::int32_t i = at_;
    // The ends sit at 0 and 1, so these stop inside the slot; the bounds guard the tables.
    while (i + 1 < last && g >= Position(i + 1, f)) ++i;
    while (i > slot.start && Position(i, f) > g) --i;
    at_ = i;
    const PdBreakpoint& a = points_[i];
    const PdBreakpoint& b = points_[i + 1];
    const float h = Position(i, f);
    const float along = (g - h) / (Position(i + 1, f) - h);
    if (!resonant_) {
      const float t = a.y + (b.y - a.y) * along;
      return ReadWave(cosine, TablePhase(t * 4294967296.0f));
    }
    const float w = a.z + (b.z - a.z) * along;
    const float wave = ReadWave(cosine, TablePhase((10.0f * f + 1.0f) * g * 4294967296.0f));
    return 0.5f - 0.5f * w + wave * w;
  }

 private:
  struct Slot {
    std::int32_t start = 0;
    std::int32_t count = 0;
    bool resonant = false;
  };

  float Position(std::int32_t j, float f) const {
    return resonant_ ? points_[j].x : points_[j].x + points_[j].z * f;
  }
  // Phases past one cycle (Dbl Sine, the resonant waves) wrap: through 64 bits, then modulo 2^32.
  static std::uint32_t TablePhase(float cycles) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(cycles));
  }

  PdBreakpoint points_[kMaxBreakpoints] = {};
  Slot slots_[kMaxSlots];
  std::int32_t slotCount_ = 0;
  std::int32_t slot_ = 0;
  std::int32_t at_ = 0;
  bool resonant_ = false;
};

}  // namespace quillon
