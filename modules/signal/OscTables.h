#pragma once
// What the table oscillators share: the pitch law that turns a pitch input (volts / 10) into a
// 32-bit phase increment (2^32 is one cycle per sample) through the table "osc pitch lookup", and
// the families of band-limited single-cycle wave tables.
//
// A wave table is kWaveTableWords words: a header of three raw phase increments (the low and high
// bound within which an oscillator keeps the table once chosen, and the threshold at or above
// which it is preferred to the next richer table), then 514 samples of one cycle, 512 and 513
// repeating 0 and 1 so the interpolating read never wraps. Samples and bounds are the same at
// every sample rate, so a family is built once per process and shared by every instance at every
// rate; only the families an oscillator may play are built.
//
// Tables are opened and filled when a module opens (GUI thread, engine stopped) through
// SharedTable; reads are for the audio thread.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/master/SharedTable.h"

namespace quillon {

class ug_base;

inline constexpr std::int32_t kPitchTableSize = 514;
inline constexpr std::int32_t kWaveHeader = 3;
inline constexpr std::int32_t kWaveSamples = 514;
inline constexpr std::int32_t kWaveTableWords = kWaveHeader + kWaveSamples;

enum WaveKind : std::int32_t { kWaveSine = 0, kWaveCosine = 1, kWaveSaw = 2, kWaveTriangle = 5 };

// "osc pitch lookup" at the module's rate, held by `table`: entry i is the increment of
// 8 + i / 512 V.
const float* OpenOscPitchTable(ug_base& module, SharedTable& table);
// Entry i of the pitch table formula (extended precision), kept to 32 bits.
std::uint32_t PitchTableEntry(std::int32_t i, float sampleRate);

// The pitch law: "Freq Scale" 0 is 1 V per octave (5 V = 440 Hz) through `table`, 1 is 1 V per
// kHz. NaN gives 0.
std::uint32_t PitchToIncrement(const float* table, float pitch, std::int16_t freqScale,
                               float sampleRate);

// The tables of one waveform, index 0 the richest, the last the fundamental alone, kept one after
// the other in one shared table (WaveFamilyName).
class WaveFamily {
 public:
  // GUI thread: finds the family, or builds it when this is its first user in the process.
  void Open(ug_base& module, std::int32_t kind, bool smooth);
  // 0 before Open.
  std::int32_t Count() const { return count_; }
  const float* Table(std::int32_t index) const { return tables_.Data() + index * kWaveTableWords; }

 private:
  SharedTable tables_;
  std::int32_t count_ = 0;
};

// "QnOsc2Wave{kind}G{smooth}".
std::u16string WaveFamilyName(std::int32_t kind, bool smooth);
// Top harmonic numbers of a kind's tables, from the sparsest group (fundamental) up.
std::vector<std::int32_t> WaveGroupTops(std::int32_t kind);

// "Osc-Silence", held by `table`: zeros, high bound 0xFFFFFFFF, low bound and threshold the sine
// table's high bound.
const float* OpenOscSilence(ug_base& module, SharedTable& table);

// Header words of the wave table at `t`.
inline std::uint32_t HeaderWord(const float* t, std::int32_t i) {
  std::uint32_t word;
  std::memcpy(&word, t + i, sizeof word);
  return word;
}
inline std::uint32_t LowBound(const float* t) { return HeaderWord(t, 0); }
inline std::uint32_t HighBound(const float* t) { return HeaderWord(t, 1); }
inline std::uint32_t Threshold(const float* t) { return HeaderWord(t, 2); }
inline const float* WaveSamples(const float* t) { return t + kWaveHeader; }

// The table of `family` for an increment, by threshold from the sparsest towards the richest;
// -1 ("Osc-Silence") above the sparsest table's high bound or for a family not opened.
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
