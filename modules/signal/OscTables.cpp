#include "modules/signal/OscTables.h"

#include <cmath>
#include <cstring>

#include "engine/module/ug_base.h"

namespace quillon {
namespace {

struct Harmonic {
  std::int32_t number;
  float amplitude;
};

std::vector<Harmonic> Harmonics(std::int32_t kind) {
  std::vector<Harmonic> list;
  switch (kind) {
    case kWaveSaw:
      for (std::int32_t k = 0; k < 256; ++k)
        list.push_back({k + 1, -1.0f / static_cast<float>(k + 1) * (0.64f / 2.0f)});
      break;
    case kWaveTriangle:
      for (std::int32_t k = 0; k < 128; ++k) {
        const auto n = static_cast<float>(2 * k + 1);
        const float a = 1.0f / (n * n);
        list.push_back({2 * k + 1, ((k & 1) ? -a : a) * (0.81f / 2.0f)});
      }
      break;
    default:  // sine and cosine
      list.push_back({1, 0.5f});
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

void SetWord(LookupTable& table, std::int32_t i, std::uint32_t word) {
  std::memcpy(table.FloatData() + i, &word, sizeof word);
}

// The high bound of a table whose top harmonic is `top`: two semitones below half the rate.
long double HighLimit(std::int32_t top) {
  return 2147483648.0L / top * std::exp2l(-2.0L / 12.0L);
}

void FillWaveTable(LookupTable& table, const std::vector<Harmonic>& h, std::int32_t s,
                   std::int32_t richerTop, std::int32_t kind, bool smooth) {
  SetWord(table, 1, static_cast<std::uint32_t>(HighLimit(h[s].number)));
  if (richerTop > 0) {
    const long double e = HighLimit(richerTop);
    SetWord(table, 2, static_cast<std::uint32_t>(e));
    SetWord(table, 0, static_cast<std::uint32_t>(e * std::exp2l(-1.0L / 12.0L)));
  } else {
    SetWord(table, 0, 0);
    SetWord(table, 2, 0);
  }
  std::vector<float> c(s + 1);
  const float inverse = 1.0f / static_cast<float>(s + 1);
  for (std::int32_t k = 0; k <= s; ++k) {
    c[k] = h[k].amplitude;
    if (smooth)
      c[k] *= 0.54f + 0.46f * std::cos(3.1415927f * static_cast<float>(h[k].number - 1) * inverse);
  }
  const double step = static_cast<double>(6.2831855f) / 512.0;
  for (std::int32_t j = 0; j < kWaveSamples; ++j) {
    long double sum = 0.0L;
    for (std::int32_t k = s; k >= 0; --k) {
      const long double angle = static_cast<long double>(h[k].number) * j * step;
      sum += c[k] * (kind == kWaveCosine ? std::cos(angle) : std::sin(angle));
    }
    table.SetValue(kWaveHeader + j, static_cast<float>(sum));
  }
}

}  // namespace

std::uint32_t PitchTableEntry(std::int32_t i, float sampleRate) {
  const long double volts =
      (static_cast<long double>(0.8f) + i * static_cast<long double>(0.1f) / 512.0L) * 10.0L - 5.0L;
  const long double inc = 440.0L * std::exp2l(volts) * 4294967296.0L *
                              static_cast<long double>(1.0f / sampleRate) +
                          0.5L;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(inc)));
}

const float* InitOscPitchTable(ug_base& module) {
  const float fs = module.SampleRate();
  LookupTable* table = module.AllocateSharedIntTable(u"osc pitch lookup", static_cast<std::int32_t>(fs),
                                                     kPitchTableSize, true, true);
  if (!table || table->GetSize() < kPitchTableSize) return nullptr;
  switch (table->ClaimOrWait()) {
    case LookupTable::kFill:
      for (std::int32_t i = 0; i < kPitchTableSize; ++i)
        SetWord(*table, i, PitchTableEntry(i, fs));
      table->SetInitialised();
      return table->FloatData();
    case LookupTable::kReadable:
      return table->FloatData();
    default:
      return nullptr;
  }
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
  const auto base = static_cast<std::uint32_t>(
      t0 + ((static_cast<std::int64_t>(f & 0x7FFFFF) * slope) >> 23));
  if (n <= 8) {
    const std::int64_t shift = 8 - n;
    return shift >= 32 ? 0u : base >> shift;
  }
  const std::int64_t shift = n - 8;
  if (shift > 8 || (base >> (32 - shift)) != 0) return 0xFFFFFFFFu;
  return base << shift;
}

std::u16string WaveTableName(std::int32_t kind, std::int32_t index, bool smooth) {
  std::u16string name = u"QnOsc2Wave";
  for (const char ch : std::to_string(kind) + "H" + std::to_string(index) + "G" + (smooth ? "1" : "0"))
    name += static_cast<char16_t>(ch);
  return name;
}

std::vector<std::int32_t> WaveGroupTops(std::int32_t kind) {
  const std::vector<Harmonic> h = Harmonics(kind);
  std::vector<std::int32_t> tops;
  for (const std::int32_t s : GroupStarts(h)) tops.push_back(h[s].number);
  return tops;
}

void BuildOscWaveTables(ug_base& module, std::int32_t rateKey, WaveFamily& family,
                        std::int32_t kind, bool smooth) {
  family.clear();
  constexpr std::int32_t kSize = SharedLookupRef::kEntries;
  if (module.AllocateSharedFloatTable(WaveTableName(kind, 0, smooth), rateKey, kSize, false, true)) {
    for (std::int32_t i = 0;; ++i) {
      LookupTable* t =
          module.AllocateSharedFloatTable(WaveTableName(kind, i, smooth), rateKey, kSize, false, true);
      if (!t) break;
      if (!t->WaitUntilInitialised()) {
        family.clear();
        return;
      }
      SharedLookupRef ref;
      ref.table = t;
      ref.rate = -1;
      family.push_back(ref);
    }
    return;
  }
  const std::vector<Harmonic> h = Harmonics(kind);
  const std::vector<std::int32_t> starts = GroupStarts(h);
  const auto n = static_cast<std::int32_t>(starts.size());
  family.resize(n);
  for (std::int32_t g = 0; g < n; ++g) {
    SharedLookupRef& ref = family[n - 1 - g];
    const bool first = ref.Allocate(module, WaveTableName(kind, n - 1 - g, smooth), rateKey);
    if (!ref.table || ref.table->GetSize() < kSize) {
      family.clear();
      return;
    }
    if (!first) continue;
    const std::int32_t richerTop = g + 1 < n ? h[starts[g + 1]].number : 0;
    FillWaveTable(*ref.table, h, starts[g], richerTop, kind, smooth);
    ref.table->SetInitialised();
  }
}

LookupTable* OscSilenceTable(ug_base& module) {
  SharedLookupRef ref;
  if (ref.Allocate(module, u"Osc-Silence", -1)) {
    LookupTable& t = *ref.table;
    for (std::int32_t j = 0; j < kWaveSamples; ++j) t.SetValue(kWaveHeader + j, 0.0f);
    const auto sineHigh = static_cast<std::uint32_t>(HighLimit(1));
    SetWord(t, 0, sineHigh);
    SetWord(t, 1, 0xFFFFFFFFu);
    SetWord(t, 2, sineHigh);
    t.SetInitialised();
  }
  return ref.table && ref.table->GetSize() >= SharedLookupRef::kEntries ? ref.table : nullptr;
}

std::int32_t ChooseWaveIndex(const WaveFamily& family, std::uint32_t increment) {
  if (family.empty() || increment > HighBound(*family.back().table)) return -1;
  auto i = static_cast<std::int32_t>(family.size()) - 1;
  while (i > 0 && Threshold(*family[i].table) > increment) --i;
  return i;
}

}  // namespace quillon
