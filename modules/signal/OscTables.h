#pragma once
// What the table oscillators share: the pitch law that turns a pitch input (volts / 10) into a
// 32-bit phase increment (2^32 is one cycle per sample) through the table "osc pitch lookup", and
// the families of band-limited single-cycle wave tables, shared by every instance of the process.
//
// A wave table holds 517 words: a header of three raw phase increments (the low and high bound
// within which an oscillator keeps the table once chosen, and the threshold at or above which it
// is preferred to the next richer table), then 514 samples of one cycle, 512 and 513 repeating 0
// and 1 so the interpolating read never wraps.
//
// Tables are obtained and filled when a module opens (GUI thread, engine stopped), each by its one
// claimant while later users wait for it (LookupTable::ClaimOrWait); reads are for the audio
// thread.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/master/LookupTable.h"

namespace quillon {

class ug_base;

inline constexpr std::int32_t kPitchTableSize = 514;
inline constexpr std::int32_t kWaveHeader = 3;
inline constexpr std::int32_t kWaveSamples = 514;

enum WaveKind : std::int32_t { kWaveSine = 0, kWaveCosine = 1, kWaveSaw = 2, kWaveTriangle = 5 };

// References to the tables of one waveform, index 0 the richest, the last the fundamental alone.
using WaveFamily = std::vector<SharedLookupRef>;

// "osc pitch lookup" at the module's rate, filled by its first user: entry i is the increment of
// 8 + i / 512 V. Null when no table could be had.
const float* InitOscPitchTable(ug_base& module);
// Entry i of the pitch table formula (extended precision), kept to 32 bits.
std::uint32_t PitchTableEntry(std::int32_t i, float sampleRate);

// The pitch law: "Freq Scale" 0 is 1 V per octave (5 V = 440 Hz) through `table`, 1 is 1 V per
// kHz. NaN gives 0.
std::uint32_t PitchToIncrement(const float* table, float pitch, std::int16_t freqScale,
                               float sampleRate);

// Fills `family` with the tables of `kind` at `rateKey`, found by name when another user built
// them (then appended with rate key -1) and built otherwise. A family with a missing table comes
// back empty.
void BuildOscWaveTables(ug_base& module, std::int32_t rateKey, WaveFamily& family,
                        std::int32_t kind, bool smooth);
// "QnOsc2Wave{kind}H{index}G{smooth}".
std::u16string WaveTableName(std::int32_t kind, std::int32_t index, bool smooth);
// Top harmonic numbers of a kind's tables, from the sparsest group (fundamental) up.
std::vector<std::int32_t> WaveGroupTops(std::int32_t kind);

// "Osc-Silence": zeros, high bound 0xFFFFFFFF, low bound and threshold the sine table's high bound.
LookupTable* OscSilenceTable(ug_base& module);

// Header words.
inline std::uint32_t HeaderWord(const LookupTable& table, std::int32_t i) {
  std::uint32_t word;
  std::memcpy(&word, table.FloatData() + i, sizeof word);
  return word;
}
inline std::uint32_t LowBound(const LookupTable& t) { return HeaderWord(t, 0); }
inline std::uint32_t HighBound(const LookupTable& t) { return HeaderWord(t, 1); }
inline std::uint32_t Threshold(const LookupTable& t) { return HeaderWord(t, 2); }
inline const float* WaveSamples(const LookupTable& t) { return t.FloatData() + kWaveHeader; }

// The table of `family` for an increment, by threshold from the sparsest towards the richest;
// -1 ("Osc-Silence") above the sparsest table's high bound or for an empty family.
std::int32_t ChooseWaveIndex(const WaveFamily& family, std::uint32_t increment);

// Interpolated read at phase p: i = p >> 23, the fraction from the low 23 bits as a mantissa.
inline float ReadWave(const float* s, std::uint32_t p) {
  const std::uint32_t i = p >> 23;
  const std::uint32_t bits = (p & 0x7FFFFFu) | 0x3F800000u;
  float r;
  std::memcpy(&r, &bits, sizeof r);
  r -= 1.0f;
  return s[i] + (s[i + 1] - s[i]) * r;
}

}  // namespace quillon
