#include "modules/signal/OscTables.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/module/ug_base.h"

namespace quillon {
namespace {

constexpr std::int32_t kCycle = 512;  // samples per cycle

struct Harmonic {
  std::int32_t number;
  double amplitude;
};

std::vector<Harmonic> Harmonics(std::int32_t kind) {
  std::vector<Harmonic> list;
  switch (kind) {
    case kWaveSaw:
      for (std::int32_t n = 1; n <= 256; ++n) list.push_back({n, -1.0 / n * (0.64 / 2.0)});
      break;
    case kWaveTriangle:
      for (std::int32_t k = 0; k < 128; ++k) {
        const double n = 2 * k + 1;
        list.push_back({2 * k + 1, ((k & 1) ? -1.0 : 1.0) / (n * n) * (0.81 / 2.0)});
      }
      break;
    default:  // sine and cosine
      list.push_back({1, 0.5});
  }
  return list;
}

// Group starts: each next start is the first harmonic at or above sqrt(2) times the current one,
// else the last harmonic; a group starting at the last harmonic ends the list.
std::vector<std::int32_t> GroupStarts(const std::vector<Harmonic>& h) {
  const auto last = static_cast<std::int32_t>(h.size()) - 1;
  std::vector<std::int32_t> starts{0};
  for (std::int32_t s = 0; s != last;) {
    std::int32_t i = s + 1;
    while (i < last && h[i].number < h[s].number * std::sqrt(2.0)) ++i;
    starts.push_back(s = i);
  }
  return starts;
}

// The high bound of a table whose top harmonic is `top`: two semitones below half the rate.
long double HighLimit(std::int32_t top) { return 2147483648.0L / top * std::exp2l(-2.0L / 12.0L); }

void SetWord(LookupTable& t, std::int32_t i, std::uint32_t word) {
  t.SetRawValue(i, static_cast<std::int32_t>(word));
}

// One cycle of the sine at kCycle points: every harmonic's sample is an exact entry of it, so a
// table costs one multiply-add per harmonic and sample, and sample 512 repeats sample 0 exactly.
std::vector<double> SineCycle() {
  std::vector<double> sine(kCycle);
  for (std::int32_t i = 0; i < kCycle; ++i)
    sine[i] = static_cast<double>(std::sin(2.0L * std::numbers::pi_v<long double> * i / kCycle));
  return sine;
}

// The table of the group starting at harmonic `s`, at `base` in `t`.
void FillWaveTable(LookupTable& t, std::int32_t base, const std::vector<Harmonic>& h,
                   std::int32_t s, std::int32_t richerTop, std::int32_t kind, bool smooth,
                   const std::vector<double>& sine) {
  SetWord(t, base + 1, static_cast<std::uint32_t>(HighLimit(h[s].number)));
  if (richerTop > 0) {
    const long double e = HighLimit(richerTop);
    SetWord(t, base + 2, static_cast<std::uint32_t>(e));
    SetWord(t, base, static_cast<std::uint32_t>(e * std::exp2l(-1.0L / 12.0L)));
  } else {
    SetWord(t, base, 0);
    SetWord(t, base + 2, 0);
  }
  // Smoothing rolls the upper harmonics off towards 0.08 of their amplitude (Gibbs ripple).
  std::vector<double> c(s + 1);
  for (std::int32_t k = 0; k <= s; ++k) {
    c[k] = h[k].amplitude;
    if (smooth) c[k] *= 0.54 + 0.46 * std::cos(std::numbers::pi * (h[k].number - 1) / (s + 1));
  }
  const std::int32_t quarter = kind == kWaveCosine ? kCycle / 4 : 0;
  for (std::int32_t j = 0; j < kWaveSamples; ++j) {
    double sum = 0.0;
    for (std::int32_t k = s; k >= 0; --k)
      sum += c[k] * sine[(h[k].number * j + quarter) & (kCycle - 1)];
    t.SetValue(base + kWaveHeader + j, static_cast<float>(sum));
  }
}

// Every table of a family, group g at index n - 1 - g; the richest keeps threshold and low bound 0.
void FillWaveFamily(LookupTable& t, std::int32_t kind, bool smooth) {
  const std::vector<Harmonic> h = Harmonics(kind);
  const std::vector<std::int32_t> starts = GroupStarts(h);
  const std::vector<double> sine = SineCycle();
  const auto n = static_cast<std::int32_t>(starts.size());
  for (std::int32_t g = 0; g < n; ++g) {
    const std::int32_t richerTop = g + 1 < n ? h[starts[g + 1]].number : 0;
    FillWaveTable(t, (n - 1 - g) * kWaveTableWords, h, starts[g], richerTop, kind, smooth, sine);
  }
}

}  // namespace

std::uint32_t PitchTableEntry(std::int32_t i, float sampleRate) {
  const long double volts =
      (static_cast<long double>(0.8f) + i * static_cast<long double>(0.1f) / 512.0L) * 10.0L - 5.0L;
  const long double inc =
      440.0L * std::exp2l(volts) * 4294967296.0L * static_cast<long double>(1.0f / sampleRate) +
      0.5L;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(inc)));
}

const float* OpenOscPitchTable(ug_base& module, SharedTable& table) {
  const float fs = module.SampleRate();
  const TableKey key{u"osc pitch lookup", static_cast<std::int32_t>(fs), kPitchTableSize,
                     TableValues::integers};
  table.Open(module, key, [fs](LookupTable& t) {
    for (std::int32_t i = 0; i < kPitchTableSize; ++i) SetWord(t, i, PitchTableEntry(i, fs));
  });
  return table.Data();
}

std::uint32_t PitchToIncrement(const float* table, float pitch, std::int16_t freqScale,
                               float sampleRate) {
  if (freqScale == 1) {
    float f = 10000.0f * pitch;
    if (!(f > 0.0f)) return 0;
    if (f >= sampleRate * 0.5f) f = sampleRate * 0.5f;
    const double inc = std::floor(static_cast<double>(f) * 4294967296.0 / sampleRate + 0.5);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(inc));
  }
  const float volts = 10.0f * pitch;
  if (!(volts > -1e5f)) return 0;  // NaN and far below hearing
  if (volts > 1e5f) return 0xFFFFFFFFu;
  const double v = static_cast<double>(volts) + 1572864.0;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // v lies in [2^20, 2^21): the mantissa holds v - 2^20 with 32 fraction bits.
  const std::uint64_t mantissa = bits & 0xFFFFFFFFFFFFFull;
  const std::int64_t n = static_cast<std::int64_t>(mantissa >> 32) - 0x80000;
  const auto f = static_cast<std::uint32_t>(mantissa);
  const std::uint32_t idx = f >> 23;
  std::uint32_t t0, t1;
  std::memcpy(&t0, table + idx, sizeof t0);
  std::memcpy(&t1, table + idx + 1, sizeof t1);
  const std::int64_t slope = static_cast<std::int64_t>(t1) - static_cast<std::int64_t>(t0);
  const auto base =
      static_cast<std::uint32_t>(t0 + ((static_cast<std::int64_t>(f & 0x7FFFFF) * slope) >> 23));
  if (n <= 8) {
    const std::int64_t shift = 8 - n;
    return shift >= 32 ? 0u : base >> shift;
  }
  const std::int64_t shift = n - 8;
  if (shift > 8 || (base >> (32 - shift)) != 0) return 0xFFFFFFFFu;
  return base << shift;
}

std::u16string WaveFamilyName(std::int32_t kind, bool smooth) {
  std::u16string name = u"QnOsc2Wave";
  for (const char ch : std::to_string(kind) + "G" + (smooth ? "1" : "0"))
    name += static_cast<char16_t>(ch);
  return name;
}

std::vector<std::int32_t> WaveGroupTops(std::int32_t kind) {
  const std::vector<Harmonic> h = Harmonics(kind);
  std::vector<std::int32_t> tops;
  for (const std::int32_t s : GroupStarts(h)) tops.push_back(h[s].number);
  return tops;
}

void WaveFamily::Open(ug_base& module, std::int32_t kind, bool smooth) {
  const auto count = static_cast<std::int32_t>(WaveGroupTops(kind).size());
  tables_.Open(module, {WaveFamilyName(kind, smooth), kAnyRate, count * kWaveTableWords},
               [kind, smooth](LookupTable& t) { FillWaveFamily(t, kind, smooth); });
  count_ = count;
}

const float* OpenOscSilence(ug_base& module, SharedTable& table) {
  table.Open(module, {u"Osc-Silence", kAnyRate, kWaveTableWords}, [](LookupTable& t) {
    for (std::int32_t j = 0; j < kWaveSamples; ++j) t.SetValue(kWaveHeader + j, 0.0f);
    const auto sineHigh = static_cast<std::uint32_t>(HighLimit(1));
    SetWord(t, 0, sineHigh);
    SetWord(t, 1, 0xFFFFFFFFu);
    SetWord(t, 2, sineHigh);
  });
  return table.Data();
}

std::int32_t ChooseWaveIndex(const WaveFamily& family, std::uint32_t increment) {
  auto i = family.Count() - 1;
  if (i < 0 || increment > HighBound(family.Table(i))) return -1;
  while (i > 0 && Threshold(family.Table(i)) > increment) --i;
  return i;
}

}  // namespace quillon
