#pragma once
// What the pitch-controlled filters share: the pitch law, the 514-entry coefficient tables read
// with linear interpolation at 512 x position, the shared-table opening with a private fallback,
// the reset of a state that has become non-finite, and the hold of a settled output before
// sleep. Units: a pitch h is volts / 10; frequencies in hertz.
//
// Tables are opened and filled when a module opens (GUI thread, engine stopped); everything else
// is plain arithmetic for the audio thread.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/master/SharedTable.h"
#include "modules/signal/FreqScale.h"

namespace quillon {

class PinList;
class ug_base;

// 2 pi and pi as the filters' coefficient formulas take them (single precision).
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;

// Notes texts the filters' pins share.
inline constexpr char16_t kSwitchablePitchNotes[] =
    u"Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable";
inline constexpr char16_t kOctavePitchNotes[] =
    u"Controls the Filter's 'Cutoff'. 1 Volt per Octave";
inline constexpr char16_t kEmphasisNotes[] = u"Emphasises the Cutoff frequency";

// The "Freq Scale" pin line, the same on every pitch-controlled filter.
void ListFreqScalePin(PinList& pins, std::int16_t* scale);

// Entries of a coefficient table: 513 points (pitch 0 to 10 V) and one spare.
inline constexpr std::int32_t kFilterTableSize = 514;

// 440 x 2^(10 h - 5) Hz at 1 V per octave, 10000 h Hz at 1 V per kHz.
float PitchToHz(float h, std::int16_t scale);
// The frequency of table entry i: pitch 10 i / 512 V at 1 V per octave.
float TableEntryHz(std::int32_t i);

// T(v) for 0 <= v <= 1 (callers clamp): p = 512 v, i = trunc(p), T[i] + (T[i+1] - T[i]) (p - i).
inline float InterpolateTable(const float* table, float v) {
  const float p = 512.0f * v;
  const auto i = static_cast<std::int32_t>(p);
  return table[i] + (table[i + 1] - table[i]) * (p - static_cast<float>(i));
}

// A coefficient table of kFilterTableSize floats shared by every instance of the process under a
// name, keyed by the sample rate when its values depend on it (SharedTable: filled once, never
// read unfilled, a private copy when no shared one can be had).
class FilterTable {
 public:
  using Fill = void (*)(float* entries, float sampleRate);
  // GUI thread, at Open.
  void Open(ug_base& module, const std::u16string& name, bool keyedByRate, Fill fill);
  const float* Data() const { return table_.Data(); }

 private:
  SharedTable table_;
};

// When any of `state` is NaN or infinite, all of it becomes 0 and the answer is true: a filter
// fed one non-finite sample recovers once its input is finite again.
template <typename... Floats>
bool ZeroIfNotFinite(Floats&... state) {
  if ((std::isfinite(state) && ...)) return false;
  ((state = 0.0f), ...);
  return true;
}

// A settled filter's hold, after it wrote `count` constant samples: the static countdown runs
// down; once it has run out the module sleeps and `outputs` are announced static at the end of
// the call. Audio thread.
void CountDownHold(ug_base& module, std::int32_t count,
                   std::initializer_list<std::int32_t> outputs);

}  // namespace quillon
