/*
 * Supplies the breakpoint curves of the eight waves and lines up one or two of them for playback.
 * Build copies the chosen curves end to end into the shaper's own points and records a slot for
 * each. NextSlot then moves round the slots, while Sample walks the points of the current one.
 */
#include "modules/signal/PhaseDistortion.h"

#include <algorithm>
#include <array>

namespace quillon {
namespace {

// y equals x except for Dbl Sine, whose cycle reads the cosine twice.
constexpr PdBreakpoint kSaw[] = {{0, 0, 0}, {0.5f, 0.5f, -0.5f}, {1, 1, 0}};
// At depth 0.97 the points lie at 0, 0.2425, 0.2575, 0.7425, 0.7575 and 1, so the phase rests at
// 0, sweeps quickly to 0.5, rests there, then sweeps to 1.
constexpr PdBreakpoint kSquare[] = {{0, 0, 0},           {0, 0, 0.25f},  {0.5f, 0.5f, -0.25f},
                                    {0.5f, 0.5f, 0.25f}, {1, 1, -0.25f}, {1, 1, 0}};
constexpr PdBreakpoint kPulse[] = {{0, 0, 0}, {0, 0, 0.5f}, {1, 1, -0.5f}, {1, 1, 0}};
constexpr PdBreakpoint kDblSine[] = {{0, 0, 0}, {0.5f, 1, -0.5f}, {1, 2, 0}};
constexpr PdBreakpoint kSawPulse[] = {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, -0.5f}, {1, 1, 0}};
// Resonant waves: z is the window's height at x.
constexpr PdBreakpoint kReso1[] = {{0, 0, 1}, {1, 1, 0}};
constexpr PdBreakpoint kReso2[] = {{0, 0, 0}, {0.5f, 0.5f, 1}, {1, 1, 0}};
constexpr PdBreakpoint kReso3[] = {{0, 0, 1}, {0.5f, 0.5f, 1}, {1, 1, 0}};

constexpr std::array<std::span<const PdBreakpoint>, 8> kWaves = {
    kSaw, kSquare, kPulse, kDblSine, kSawPulse, kReso1, kReso2, kReso3};

}  // namespace

std::span<const PdBreakpoint> PdWaveBreakpoints(std::int16_t wave) {
  if (wave < 0 || wave >= static_cast<std::int16_t>(kWaves.size())) return {};
  return kWaves[static_cast<std::size_t>(wave)];
}

void PdShaper::Build(std::int16_t first, std::int16_t second) {
  slotCount_ = 0;
  std::int32_t length = 0;
  for (const std::int16_t wave : {first, second}) {
    const std::span<const PdBreakpoint> points = PdWaveBreakpoints(wave);
    if (points.empty()) continue;
    const auto count = static_cast<std::int32_t>(points.size());
    std::copy(points.begin(), points.end(), points_ + length);
    slots_[slotCount_++] = {length, count, PdWaveIsResonant(wave)};
    length += count;
  }
  slot_ = 0;
  at_ = 0;
  resonant_ = slotCount_ > 0 && slots_[0].resonant;
}

void PdShaper::NextSlot() {
  if (slotCount_ == 0) return;
  slot_ = slot_ + 1 < slotCount_ ? slot_ + 1 : 0;
  // The breakpoint index counts across both curves, so it has to move to the new slot's start.
  at_ = slots_[slot_].start;
  resonant_ = slots_[slot_].resonant;
}

}  // namespace quillon
