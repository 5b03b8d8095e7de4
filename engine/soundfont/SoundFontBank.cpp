/*
 * Turns a RIFF SoundFont image into tables that a note lookup can scan without touching the raw
 * records. Both loaders end in Read, which finds the chunks, decodes their packed records into
 * vectors and then calls Resolve. Resolve builds record spans first, then instrument zones and
 * states, then preset states and prepared zones, since each stage reads what the one before left.
 * Channel setters afterwards only swap a span into the shared prepared zones, and FindZone walks
 * that span. Loaders return true on failure, and lookups outside the tables answer with empty or
 * default values.
 */
#include "engine/soundfont/SoundFontBank.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "platform/files/Files.h"
#include "platform/files/LittleEndian.h"
#include "platform/files/RiffReader.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {

using platform::LoadLittleEndian;
using platform::RiffId;

// One chunk to load: the first three fields say what to look for, the others are filled by the
// walk and the read. A count of 0 makes a table act as missing in every later step.
struct RawTable {
  const char* id;
  const char* list;
  std::uint32_t recordSize;
  std::vector<std::uint8_t> bytes;
  std::uint32_t count = 0;
  std::uint32_t chunkBytes = 0;  // as the walk found the chunk
  // Stays -1 when the walk does not find the chunk.
  std::int64_t position = -1;
};

std::uint16_t U16(const std::uint8_t* p) { return LoadLittleEndian<std::uint16_t>(p); }
std::uint32_t U32(const std::uint8_t* p) { return LoadLittleEndian<std::uint32_t>(p); }

// Records of a table decoded field by field from the little-endian bytes.
template <typename Record, typename Decode>
std::vector<Record> Decoded(const RawTable& table, Decode decode) {
  // With a count of 0 the result is empty and decode never runs, so a dropped table needs no
  // special case.
  std::vector<Record> records(table.count);
  for (std::uint32_t i = 0; i < table.count; ++i)
    decode(table.bytes.data() + std::size_t{i} * table.recordSize, records[i]);
  return records;
}

std::vector<SoundFontBank::GeneratorRecord> Generators(const RawTable& table) {
  return Decoded<SoundFontBank::GeneratorRecord>(table, [](const std::uint8_t* p, auto& g) {
    g.op = U16(p);
    // Keeps the 16 bits and changes only the sign reading: 0xFFFF becomes -1. Key and velocity
    // ranges pass through here too and are later split back into two bytes.
    g.amount = static_cast<std::int16_t>(U16(p + 2));
  });
}

std::vector<std::uint16_t> Bags(const RawTable& table) {
  return Decoded<std::uint16_t>(table, [](const std::uint8_t* p, auto& b) { b = U16(p); });
}

// The spans [first(i), first(i + 1)) of records 0..count - 2 (the last record is the terminal
// one), cut at `limit`; a span that reaches back into an earlier one starts where that one ended,
// so each element belongs to one span at most and walking every span is linear.
template <typename Span, typename First>
std::vector<Span> OwnedSpans(std::size_t count, std::uint32_t limit, First first) {
  // The spans start out as empty {0, 0}, so a record skipped below owns nothing. A table with only
  // its terminal record, or none, gives no spans.
  std::vector<Span> spans(count > 0 ? count - 1 : 0);
  std::uint32_t claimed = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // With first indices 0, 5, 3, 8 and limit 10 the spans are [0, 5), empty and [5, 8): the
    // second would run from 5 to 3, and the third starts at 5 because elements 3 and 4 are already
    // claimed.
    const std::uint32_t begin = std::max<std::uint32_t>(first(i), claimed);
    const std::uint32_t end = std::min<std::uint32_t>(first(i + 1), limit);
    // Skipping leaves claimed as it was, so an empty or backward record takes nothing from the
    // records after it.
    if (begin >= end) continue;
    spans[i] = {begin, end};
    claimed = end;
  }
  return spans;
}

// The standard's ranges of the generators the players read; amounts outside are held to them.
struct GeneratorRange {
  std::int32_t op;
  std::int16_t low, high;
};
// Envelope times are in timecents, 1200 to a doubling: -12000 is about 1 ms and 8000 about 100 s.
// Sustain is an attenuation, so its lower bound of 0 rules out a boost.
constexpr GeneratorRange kPlayedRanges[] = {
    {SoundFontBank::kAttackVolEnv, -12000, 8000}, {SoundFontBank::kDecayVolEnv, -12000, 8000},
    {SoundFontBank::kSustainVolEnv, 0, 1440},     {SoundFontBank::kReleaseVolEnv, -12000, 8000},
    {SoundFontBank::kCoarseTune, -120, 120},      {SoundFontBank::kFineTune, -99, 99},
    {SoundFontBank::kScaleTuning, 0, 1200},       {SoundFontBank::kOverridingRootKey, -1, 127}};

// Operators without an entry pass unchanged, which key ranges and sample indices rely on. A fine
// tune of 150 comes back as 99.
std::int16_t InPlayedRange(std::uint16_t op, std::int16_t amount) {
  for (const GeneratorRange& range : kPlayedRanges)
    if (range.op == op) return std::clamp(amount, range.low, range.high);
  return amount;
}

// The low byte is the lowest value and the high byte the highest. This is the neutral element of
// Intersect: narrowing by it changes nothing.
constexpr std::int16_t kFullRange = static_cast<std::int16_t>(0xFF00);  // 0..255

// The masks undo the sign extension of the 16-bit word. For example 0x483C holds 60 to 72, both
// ends included.
bool InRange(std::int16_t range, std::int32_t value) {
  const std::int32_t low = range & 0xFF;
  const std::int32_t high = (range >> 8) & 0xFF;
  return low <= value && value <= high;
}

// 60..72 with 64..127 gives 64..72, or 0x4840. Disjoint ranges give low above high, which InRange
// never matches, and further narrowing cannot make such a range match again.
std::int16_t Intersect(std::int16_t zone, std::int16_t preset) {
  const std::int32_t low = std::max(zone & 0xFF, preset & 0xFF);
  const std::int32_t high = std::min((zone >> 8) & 0xFF, (preset >> 8) & 0xFF);
  return static_cast<std::int16_t>(low | (high << 8));
}

}  // namespace

bool SoundFontBank::Load(std::span<const std::uint8_t> bytes) {
  platform::RiffReader reader;
  std::uint32_t form = 0;
  // The size is tested first, so an oversized image is never opened.
  if (std::ssize(bytes) > kMaxFileBytes || reader.OpenMemory(bytes, form)) return true;
  return Read(reader, form, [bytes](std::int64_t at, void* to, std::int64_t count) {
    // An offset past the end gives a negative remainder, clamped to 0. Read compares the returned
    // count with what it asked for and drops the table when they differ.
    count = std::clamp<std::int64_t>(std::ssize(bytes) - at, 0, count);
    if (count > 0) std::memcpy(to, bytes.data() + at, static_cast<std::size_t>(count));
    return count;
  });
}

bool SoundFontBank::LoadFile(const std::filesystem::path& path) {
  platform::File file;
  // The file is opened here for the data reads, while the reader below opens the same path to find
  // the chunks.
  if (!file.Open(path, platform::FileMode::read) || file.Size() > kMaxFileBytes) return true;
  platform::RiffReader reader;
  std::uint32_t form = 0;
  if (reader.OpenFile(path, form)) return true;
  return Read(reader, form, [&file](std::int64_t at, void* to, std::int64_t count) {
    return file.ReadAt(at, to, count);
  });
}

// Returns true only for a wrong form, before any member changes. Missing or short tables are not
// failures; they just stay empty.
bool SoundFontBank::Read(platform::RiffReader& reader, std::uint32_t form, const ReadAt& readAt) {
  if (form != RiffId("sfbk")) return true;
  // The order matters: the code below picks tables by position, 0 for the samples up to 9 for the
  // sample headers.
  RawTable tables[] = {{"smpl", "sdta", 2, {}},  {"phdr", "pdta", 38, {}}, {"pbag", "pdta", 4, {}},
                       {"pmod", "pdta", 10, {}}, {"pgen", "pdta", 4, {}},  {"inst", "pdta", 22, {}},
                       {"ibag", "pdta", 4, {}},  {"imod", "pdta", 10, {}}, {"igen", "pdta", 4, {}},
                       {"shdr", "pdta", 46, {}}};
  // The walk only finds the chunks; their data are read below, no more than a table can use.
  for (RawTable& t : tables)
    reader.AddChunk({u"", RiffId(t.list), RiffId(t.id), nullptr, &t.chunkBytes, 1, &t.position});
  // The positions and sizes are filled through the pointers handed over above, so the array must
  // stay in place until this returns.
  reader.ReadChunks();
  for (RawTable& t : tables) {
    // The division drops an incomplete last record: 100 bytes of 46-byte sample headers count as
    // 2.
    t.count = t.chunkBytes / t.recordSize;
    // Past kMaxRecords no 16-bit index reaches a record.
    if (t.recordSize > 2) t.count = std::min(t.count, kMaxRecords);
    // Modulators are kept only as a count, and the samples, the one table with 2-byte records, are
    // read separately below, so neither needs a byte buffer.
    if (t.position < 0 || std::string_view(t.id).ends_with("mod") || t.recordSize == 2) continue;
    t.bytes.resize(std::size_t{t.count} * t.recordSize);
    if (readAt(t.position, t.bytes.data(), std::ssize(t.bytes)) != std::ssize(t.bytes))
      t.count = 0;  // read short: as if the table were not there
  }
  // The sample data go straight into place: the bank holds them once.
  sampleCount_ = tables[0].position < 0 ? 0 : tables[0].count;
  // Left uninitialised, since the read overwrites it. If that read falls short the count becomes
  // 0, so Samples() never exposes unwritten values.
  samples_ = std::make_unique_for_overwrite<std::int16_t[]>(sampleCount_);
  const auto sampleBytes = static_cast<std::int64_t>(sampleCount_) * 2;
  if (sampleBytes > 0 && readAt(tables[0].position, samples_.get(), sampleBytes) != sampleBytes)
    sampleCount_ = 0;
  // The samples were copied as little-endian bytes, so other hosts convert them in place; on
  // little-endian hosts this block is compiled out.
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < sampleCount_; ++i)
      samples_[i] =
          static_cast<std::int16_t>(U16(reinterpret_cast<const std::uint8_t*>(samples_.get() + i)));
  }
  // Offsets follow the packed 38-byte record, not the layout of PresetHeader. The name may fill
  // all 20 bytes without a closing zero, so it must not be used as a C string.
  presets_ = Decoded<PresetHeader>(tables[1], [](const std::uint8_t* p, PresetHeader& h) {
    std::memcpy(h.name, p, 20);
    h.preset = U16(p + 20);
    h.bank = U16(p + 22);
    h.firstZone = U16(p + 24);
  });
  presetBags_ = Bags(tables[2]);
  presetModulators_ = tables[3].count;
  presetGenerators_ = Generators(tables[4]);
  instruments_ = Decoded<Instrument>(tables[5], [](const std::uint8_t* p, Instrument& i) {
    std::memcpy(i.name, p, 20);
    i.firstZone = U16(p + 20);
  });
  instrumentBags_ = Bags(tables[6]);
  instrumentModulators_ = tables[7].count;
  instrumentGenerators_ = Generators(tables[8]);
  sampleHeaders_ = Decoded<SampleHeader>(tables[9], [](const std::uint8_t* p, SampleHeader& s) {
    std::memcpy(s.name, p, 20);
    s.start = U32(p + 20);
    s.end = U32(p + 24);
    s.loopStart = U32(p + 28);
    s.loopEnd = U32(p + 32);
    s.sampleRate = U32(p + 36);
    s.originalPitch = p[40];
    s.pitchCorrection = static_cast<std::int8_t>(p[41]);
    s.link = U16(p + 42);
    s.type = U16(p + 44);
  });
  Resolve();
  return false;
}

// ---- Resolving at load ----

void SoundFontBank::Resolve() {
  // The last bag only marks where the previous one's generators end. With 5 bags the limit is 4,
  // so a zone index from a bag span is also a valid index into the generator spans, which have one
  // entry fewer than the bags.
  const auto bagLimit = [](const std::vector<std::uint16_t>& bags) {
    return static_cast<std::uint32_t>(bags.empty() ? 0 : bags.size() - 1);
  };
  presetBagSpans_ = OwnedSpans<Span>(presets_.size(), bagLimit(presetBags_),
                                     [this](std::size_t i) { return presets_[i].firstZone; });
  presetGeneratorSpans_ =
      OwnedSpans<Span>(presetBags_.size(), static_cast<std::uint32_t>(presetGenerators_.size()),
                       [this](std::size_t i) { return presetBags_[i]; });
  instrumentBagSpans_ =
      OwnedSpans<Span>(instruments_.size(), bagLimit(instrumentBags_),
                       [this](std::size_t i) { return instruments_[i].firstZone; });
  instrumentGeneratorSpans_ = OwnedSpans<Span>(
      instrumentBags_.size(), static_cast<std::uint32_t>(instrumentGenerators_.size()),
      [this](std::size_t i) { return instrumentBags_[i]; });
  resolveSteps_ =
      presets_.size() + presetBags_.size() + instruments_.size() + instrumentBags_.size();
  instrumentZones_.clear();
  preparedZones_.clear();
  limitedGenerators_ = 0;
  // Must come before the preset steps: they look up instrument states and copy indices and ranges
  // from the instrument zones.
  ResolveInstruments();
  ResolvePresetStates();
  selectable_.assign(std::size_t{kSelectableBanks} * kSelectablePrograms, -1);
  preparedOfPreset_.assign(presetBagSpans_.size(), {});
  for (std::size_t p = 0; p < presetBagSpans_.size(); ++p) {
    const std::int32_t index = SelectableIndex(presets_[p].bank, presets_[p].preset);
    // Going in file order, the first preset with a bank and program takes the slot. Later
    // duplicates and presets outside the selectable range keep an empty prepared span.
    if (index < 0 || selectable_[static_cast<std::size_t>(index)] >= 0) continue;
    selectable_[static_cast<std::size_t>(index)] = static_cast<std::int32_t>(p);
    PreparePreset(p);
  }
  // Selections made before loading were stored but pointed at nothing, so they are applied now
  // that the tables exist.
  for (std::int32_t channel = 0; channel < kChannels; ++channel) PointChannel(channel);
}

// Each instrument's zones from the standard's defaults, a global zone being the base of the
// zones after it; and whether it names a RAM sample, only ROM samples or none.
void SoundFontBank::ResolveInstruments() {
  zonesOfInstrument_.assign(instrumentBagSpans_.size(), {});
  instrumentStates_.assign(instrumentBagSpans_.size(), PresetState::empty);
  for (std::size_t i = 0; i < instrumentBagSpans_.size(); ++i) {
    // The base starts afresh for each instrument, so no global settings leak from one instrument
    // into the next.
    Zone base = DefaultZone();
    PresetState state = PresetState::empty;
    zonesOfInstrument_[i].first = static_cast<std::uint32_t>(instrumentZones_.size());
    for (std::uint32_t b = instrumentBagSpans_[i].first; b < instrumentBagSpans_[i].end; ++b) {
      Zone zone = base;
      const Span g = instrumentGeneratorSpans_[b];
      for (std::uint32_t k = g.first; k < g.end; ++k) {
        const GeneratorRecord& gen = instrumentGenerators_[k];
        const std::int16_t amount = InPlayedRange(gen.op, gen.amount);
        limitedGenerators_ += amount != gen.amount;
        // Generator 0 sits in word 1 because word 0 is for the channel. Operators of 60 and above
        // have no word and are ignored.
        if (gen.op < kGenerators) zone[gen.op + 1] = amount;
        // Once a RAM sample is found the state is final. A ROM-only state can still be raised to
        // playable by a later generator, and an index past the sample headers changes nothing.
        if (gen.op != kSampleId || state == PresetState::playable) continue;
        if (const SampleHeader* sample = GetSampleHeader(static_cast<std::uint16_t>(gen.amount)))
          state = sample->type & kRomSample ? PresetState::romOnly : PresetState::playable;
      }
      resolveSteps_ += g.end - g.first;
      // Only a bag whose last generator is the sample index becomes a zone. Any other bag turns
      // into the base, on top of the previous base; an empty bag leaves the base unchanged.
      if (g.first < g.end && instrumentGenerators_[g.end - 1].op == kSampleId)
        instrumentZones_.push_back(zone);
      else
        base = zone;
    }
    zonesOfInstrument_[i].end = static_cast<std::uint32_t>(instrumentZones_.size());
    instrumentStates_[i] = state;
  }
}

// A preset's state is that of the instrument of its last zone that names one; a bank has RAM
// samples when any instrument any of its presets names has one.
void SoundFontBank::ResolvePresetStates() {
  auto stateOf = [this](std::uint32_t instrument) {
    return instrument < instrumentStates_.size() ? instrumentStates_[instrument]
                                                 : PresetState::empty;
  };
  presetStates_.assign(presetBagSpans_.size(), PresetState::empty);
  // One flag for each 16-bit bank number, so the bank of any preset record indexes it without a
  // check.
  bankHasRam_.assign(std::size_t{1} << 16, false);
  for (std::size_t p = 0; p < presetBagSpans_.size(); ++p) {
    std::int64_t last = -1;
    for (std::uint32_t b = presetBagSpans_[p].first; b < presetBagSpans_[p].end; ++b) {
      const Span g = presetGeneratorSpans_[b];
      resolveSteps_ += g.end - g.first;
      for (std::uint32_t k = g.first; k < g.end; ++k) {
        if (presetGenerators_[k].op != kInstrument) continue;
        const auto instrument = static_cast<std::uint16_t>(presetGenerators_[k].amount);
        // Overwritten by each instrument generator, so the final one decides the preset's state
        // even when its index is past the table, which then gives empty. The RAM flag below
        // instead counts every instrument.
        last = instrument;
        if (stateOf(instrument) == PresetState::playable) bankHasRam_[presets_[p].bank] = true;
      }
    }
    if (last >= 0) presetStates_[p] = stateOf(static_cast<std::uint32_t>(last));
  }
}

// Each preset zone's generators from the last to the first: an instrument generator adds that
// instrument's zones, and the key and velocity ranges before it (in file order) narrow exactly
// those zones; ranges after the last instrument narrow nothing.
void SoundFontBank::PreparePreset(std::size_t preset) {
  Span& prepared = preparedOfPreset_[preset];
  prepared.first = prepared.end = static_cast<std::uint32_t>(preparedZones_.size());
  for (std::uint32_t b = presetBagSpans_[preset].first; b < presetBagSpans_[preset].end; ++b) {
    const Span g = presetGeneratorSpans_[b];
    // Zones from here to the end of the table belong to the instrument added last and still wait
    // for their ranges.
    std::size_t start = preparedZones_.size();
    std::int16_t keys = kFullRange, velocities = kFullRange;
    auto narrow = [&] {
      for (std::size_t z = start; z < preparedZones_.size(); ++z) {
        preparedZones_[z].keyRange = Intersect(preparedZones_[z].keyRange, keys);
        preparedZones_[z].velRange = Intersect(preparedZones_[z].velRange, velocities);
      }
      resolveSteps_ += preparedZones_.size() - start;
    };
    // Backwards because ranges stand before their instrument. For "keys 0..60, A, keys 61..127, B"
    // the walk adds B's zones, collects 61..127, applies it on reaching A, adds A's zones and
    // applies 0..60 after the loop. B's zones thus come before A's in the table, and FindZone
    // meets them first. The condition tests before it decrements, so the unsigned index never
    // wraps below the first generator.
    for (std::uint32_t k = g.end; k-- > g.first;) {
      const GeneratorRecord& gen = presetGenerators_[k];
      if (gen.op == kKeyRange) keys = Intersect(keys, gen.amount);
      if (gen.op == kVelRange) velocities = Intersect(velocities, gen.amount);
      if (gen.op != kInstrument) continue;
      // Closes the instrument added before, using the ranges met since. This must precede the
      // reset of the ranges and the move of start, or they would be lost or hit the wrong zones.
      narrow();
      start = preparedZones_.size();
      keys = velocities = kFullRange;
      const auto instrument = static_cast<std::uint16_t>(gen.amount);
      if (instrument >= zonesOfInstrument_.size()) continue;
      const Span zones = zonesOfInstrument_[instrument];
      for (std::uint32_t z = zones.first; z < zones.end; ++z) {
        // The first test counts this preset's zones across all its bags, the second those of all
        // presets. The break leaves only this loop, but later instruments stop here at once.
        if (preparedZones_.size() - prepared.first == std::size_t{kMaxZonesPerChannel} ||
            preparedZones_.size() == kMaxPreparedZones)
          break;
        const Zone& zone = instrumentZones_[z];
        // Stores an index instead of copying the 61-word zone; only the two ranges differ from
        // preset to preset, and ZoneAt puts them back.
        preparedZones_.push_back({z, zone[kKeyRange + 1], zone[kVelRange + 1]});
      }
    }
    resolveSteps_ += g.end - g.first;
    // The first instrument of the bag has no earlier one to trigger this, so its ranges are
    // applied here.
    narrow();
  }
  prepared.end = static_cast<std::uint32_t>(preparedZones_.size());
}

// ---- Channel selections and zones ----

SoundFontBank::Zone SoundFontBank::DefaultZone() {
  // Generators not set below start at 0.
  Zone zone{};
  auto set = [&zone](std::int32_t op, std::int16_t value) { zone[op + 1] = value; };
  set(kFilterCutoff, 13500);
  for (const std::int32_t op : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) set(op, -12000);
  set(kKeyRange, 0x7F00);
  set(kVelRange, 0x7F00);
  // 0 would be a real key number, so -1 marks an absent override.
  for (const std::int32_t op : {46, 47, 58}) set(op, -1);
  set(kScaleTuning, 100);
  return zone;
}

std::int16_t SoundFontBank::GetGenerator(const Zone& zone, std::int32_t op) {
  return zone[op >= 0 && op < kGenerators ? op + 1 : 1];
}

// A channel outside 0..15 gets the default selection, with no program but switched on, so
// ChannelOn answers true for it.
SoundFontBank::ChannelSelection SoundFontBank::Channel(std::int32_t channel) const {
  return channel >= 0 && channel < kChannels ? channels_[channel] : ChannelSelection{};
}

void SoundFontBank::SetChannelOn(std::int32_t channel, bool on) {
  if (channel >= 0 && channel < kChannels) channels_[channel].on = on ? 1 : 0;
}

// An unchanged program returns early, because the channel already points at the right zones.
void SoundFontBank::SetChannelProgram(std::int32_t channel, std::int32_t program) {
  if (channel < 0 || channel >= kChannels) return;
  const auto value = static_cast<std::int8_t>(program);
  if (channels_[channel].program == value) return;
  channels_[channel].program = value;
  PointChannel(channel);
}

void SoundFontBank::SetChannelBank(std::int32_t channel, std::int32_t bank) {
  if (channel < 0 || channel >= kChannels) return;
  // Only the low byte is kept, so bank 256 selects bank 0. The comparison uses the narrowed value,
  // the one that is stored.
  const auto value = static_cast<std::uint8_t>(bank);
  if (channels_[channel].bank == value) return;
  channels_[channel].bank = value;
  if (channels_[channel].program >= 0) PointChannel(channel);
}

// The channel must be in range; callers check it. An unknown preset gives an empty span, so the
// channel finds no zones instead of keeping those of its former preset.
void SoundFontBank::PointChannel(std::int32_t channel) {
  const std::int32_t index = SelectableIndex(channels_[channel].bank, channels_[channel].program);
  const std::int32_t preset = index < 0 ? -1 : selectable_[static_cast<std::size_t>(index)];
  channelZones_[channel] =
      preset < 0 ? Span{} : preparedOfPreset_[static_cast<std::size_t>(preset)];
}

// Bank 1, program 5 gives 133. Before loading the table is empty and every pair gives -1, which
// keeps callers from indexing it.
std::int32_t SoundFontBank::SelectableIndex(std::int32_t bank, std::int32_t preset) const {
  if (selectable_.empty() || bank < 0 || bank >= kSelectableBanks || preset < 0 ||
      preset >= kSelectablePrograms)
    return -1;
  return bank * kSelectablePrograms + preset;
}

std::span<const SoundFontBank::PreparedZone> SoundFontBank::ChannelZones(
    std::int32_t channel) const {
  if (channel < 0 || channel >= kChannels) return {};
  const Span s = channelZones_[channel];
  return std::span(preparedZones_).subspan(s.first, s.end - s.first);
}

std::optional<SoundFontBank::Zone> SoundFontBank::FindZone(std::int32_t channel, std::int32_t key,
                                                           std::int32_t velocity) const {
  const std::span<const PreparedZone> zones = ChannelZones(channel);
  // Linear, and the first match wins, so where zones overlap the table order decides. The full
  // zone is copied only for the match.
  for (std::size_t i = 0; i < zones.size(); ++i)
    if (InRange(zones[i].keyRange, key) && InRange(zones[i].velRange, velocity))
      return ZoneAt(channel, i);
  return std::nullopt;
}

std::size_t SoundFontBank::ZoneCount(std::int32_t channel) const {
  return ChannelZones(channel).size();
}

// The index must be below ZoneCount; it is not checked here.
SoundFontBank::Zone SoundFontBank::ZoneAt(std::int32_t channel, std::size_t index) const {
  const PreparedZone& prepared = ChannelZones(channel)[index];
  Zone zone = instrumentZones_[prepared.zone];
  zone[0] = static_cast<std::int16_t>(channel);
  zone[kKeyRange + 1] = prepared.keyRange;
  zone[kVelRange + 1] = prepared.velRange;
  return zone;
}

// ---- Presets ----

const SoundFontBank::PresetHeader* SoundFontBank::FindPreset(std::int32_t bank,
                                                             std::int32_t preset) const {
  const std::int32_t index = SelectableIndex(bank, preset);
  const std::int32_t p = index < 0 ? -1 : selectable_[static_cast<std::size_t>(index)];
  return p < 0 ? nullptr : &presets_[static_cast<std::size_t>(p)];
}

std::u16string SoundFontBank::GetPresetName(std::int32_t bank, std::int32_t preset) const {
  const PresetHeader* header = FindPreset(bank, preset);
  if (!header) return {};
  const std::string_view name(header->name, strnlen(header->name, sizeof header->name));
  return platform::Cp1252ToUtf16(name);
}

SoundFontBank::PresetState SoundFontBank::GetPresetState(std::int32_t bank,
                                                         std::int32_t preset) const {
  const PresetHeader* header = FindPreset(bank, preset);
  // The header points into the preset vector, so its distance from the start is the preset's
  // index, which the state table shares.
  return header ? presetStates_[static_cast<std::size_t>(header - presets_.data())]
                : PresetState::empty;
}

// Also true for a negative bank, one past the 16-bit range, or before loading.
bool SoundFontBank::BankHasNoRamSamples(std::int32_t bank) const {
  return bank < 0 || static_cast<std::size_t>(bank) >= bankHasRam_.size() ||
         !bankHasRam_[static_cast<std::size_t>(bank)];
}

const SoundFontBank::SampleHeader* SoundFontBank::GetSampleHeader(std::int32_t index) const {
  return index >= 0 && static_cast<std::size_t>(index) < sampleHeaders_.size()
             ? &sampleHeaders_[static_cast<std::size_t>(index)]
             : nullptr;
}

}  // namespace quillon
