/*
 * Turns a SoundFont 2 image into flat tables and expands a channel's chosen preset into zones
 * ready for lookup by key and velocity. Load decodes the chunks and sizes the zone list once the
 * tables are in. Lookups then follow one chain: a preset or instrument gives a span of bags, a bag
 * gives a span of generators, and a preset's instrument generator leads on to the instrument side.
 * A changed program or bank rebuilds that channel's part of the one zone list the channels share,
 * which FindZone searches in order.
 */
#include "modules/samples/soundfont/SoundFontBank.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/files/LittleEndian.h"
#include "platform/files/RiffReader.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {

using platform::LoadLittleEndian;
using platform::RiffId;

// A chunk as read, before decoding: its id, the list it sits in and its raw records. For the
// modulator tables bytes stays empty and only count is filled.
struct RawTable {
  const char* id;
  const char* list;
  std::uint32_t recordSize;
  std::vector<std::uint8_t> bytes;
  std::uint32_t count = 0;
};

std::uint16_t U16(const std::uint8_t* p) { return LoadLittleEndian<std::uint16_t>(p); }
std::uint32_t U32(const std::uint8_t* p) { return LoadLittleEndian<std::uint32_t>(p); }

// Records of a table decoded field by field from the little-endian bytes.
template <typename Record, typename Decode>
std::vector<Record> Decoded(const RawTable& table, Decode decode) {
  std::vector<Record> records(table.count);
  for (std::uint32_t i = 0; i < table.count; ++i)
    decode(table.bytes.data() + std::size_t{i} * table.recordSize, records[i]);
  return records;
}

// The amount keeps its 16 bits whatever it holds: a signed value, two packed range bytes or an
// index. Code that reads an index casts it back to unsigned first.
std::vector<SoundFontBank::GeneratorRecord> Generators(const RawTable& table) {
  return Decoded<SoundFontBank::GeneratorRecord>(table, [](const std::uint8_t* p, auto& g) {
    g.op = U16(p);
    g.amount = static_cast<std::int16_t>(U16(p + 2));
  });
}

// Only the first word of each 4-byte record is kept; the second is skipped.
std::vector<std::uint16_t> Bags(const RawTable& table) {
  return Decoded<std::uint16_t>(table, [](const std::uint8_t* p, auto& b) { b = U16(p); });
}

// The low byte is the lowest value and the high byte the highest, both included, so 0x7F00 holds 0
// to 127. Masking after the shift drops the sign bits a negative range would bring in.
bool InRange(std::int16_t range, std::int32_t value) {
  const std::int32_t low = range & 0xFF;
  const std::int32_t high = (range >> 8) & 0xFF;
  return low <= value && value <= high;
}

// Takes the higher low end and the lower high end: 0x7F00 with 0x4824 gives 36 to 72, which is
// 0x4824 again. Ranges that don't meet give a low end above the high end, which InRange never
// matches, so such a zone stays in the list but is not found.
std::int16_t Intersect(std::int16_t zone, std::int16_t preset) {
  const std::int32_t low = std::max(zone & 0xFF, preset & 0xFF);
  const std::int32_t high = std::min((zone >> 8) & 0xFF, (preset >> 8) & 0xFF);
  return static_cast<std::int16_t>(low | (high << 8));
}

}  // namespace

bool SoundFontBank::Load(std::span<const std::uint8_t> bytes) {
  platform::RiffReader reader;
  std::uint32_t form = 0;
  if (reader.OpenMemory(bytes, form) || form != RiffId("sfbk")) return true;
  // The order is fixed: the decoding below picks the tables by position, 0 to 9. Each record size
  // must cover the offsets its decoder reads, as in "shdr", where the last field takes bytes 44
  // and 45 of 46.
  RawTable tables[] = {{"smpl", "sdta", 2, {}},  {"phdr", "pdta", 38, {}}, {"pbag", "pdta", 4, {}},
                       {"pmod", "pdta", 10, {}}, {"pgen", "pdta", 4, {}},  {"inst", "pdta", 22, {}},
                       {"ibag", "pdta", 4, {}},  {"imod", "pdta", 10, {}}, {"igen", "pdta", 4, {}},
                       {"shdr", "pdta", 46, {}}};
  for (RawTable& t : tables) {
    const bool modulators = std::string_view(t.id).ends_with("mod");
    // The reader is given the addresses of bytes and count, so the array has to stay in place
    // until ReadChunks has run.
    reader.AddChunk({u"", RiffId(t.list), RiffId(t.id), modulators ? nullptr : &t.bytes, &t.count,
                     t.recordSize, nullptr});
  }
  reader.ReadChunks();
  // The count never exceeds the records read.
  for (RawTable& t : tables)
    if (!std::string_view(t.id).ends_with("mod"))
      t.count = std::min<std::uint32_t>(t.count, t.bytes.size() / t.recordSize);

  samples_.resize(tables[0].count);
  for (std::size_t i = 0; i < samples_.size(); ++i)
    samples_[i] = static_cast<std::int16_t>(U16(tables[0].bytes.data() + 2 * i));
  // The 20 name bytes are copied as they are and may lack a closing zero, so a reader must bound
  // the length as GetPresetName does.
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
  // Comes last because it walks presets, bags, generators and instruments together. It leaves the
  // zone list empty; a later change of program or bank fills it.
  SizeZoneList();
  return false;
}

// ---- Spans of the tables (terminal records bound the last real record) ----

SoundFontBank::Span SoundFontBank::PresetBags(std::size_t preset) const {
  // The last record only closes the one before it, so it has no span of its own.
  if (preset + 1 >= presets_.size()) return {};
  // The last bag is a terminator too, hence the limit of size - 1: with 5 bag records the zones
  // are 0 to 3 and the end is at most 4. A damaged file can still give a first above the end,
  // which the callers' loops treat as empty.
  return {presets_[preset].firstZone,
          std::min<std::uint32_t>(presets_[preset + 1].firstZone,
                                  presetBags_.empty() ? 0 : presetBags_.size() - 1)};
}

SoundFontBank::Span SoundFontBank::InstrumentBags(std::uint32_t instrument) const {
  // Widened before adding one, since the largest 32-bit index would otherwise wrap to 0 and pass
  // the test.
  if (std::size_t{instrument} + 1 >= instruments_.size()) return {};
  return {instruments_[instrument].firstZone,
          std::min<std::uint32_t>(instruments_[instrument + 1].firstZone,
                                  instrumentBags_.empty() ? 0 : instrumentBags_.size() - 1)};
}

// A zone's generators run up to the first generator of the next bag. The end is exclusive, so it
// may equal the table size but not pass it.
SoundFontBank::Span SoundFontBank::PresetZoneGenerators(std::uint32_t bag) const {
  if (std::size_t{bag} + 1 >= presetBags_.size()) return {};
  return {presetBags_[bag],
          std::min<std::uint32_t>(presetBags_[bag + 1], presetGenerators_.size())};
}

SoundFontBank::Span SoundFontBank::InstrumentZoneGenerators(std::uint32_t bag) const {
  if (std::size_t{bag} + 1 >= instrumentBags_.size()) return {};
  return {instrumentBags_[bag],
          std::min<std::uint32_t>(instrumentBags_[bag + 1], instrumentGenerators_.size())};
}

// ---- Channel selections and zones ----

SoundFontBank::Zone SoundFontBank::DefaultZone() {
  Zone zone{};
  auto set = [&zone](std::int32_t op, std::int16_t value) { zone[op + 1] = value; };
  set(kFilterCutoff, 13500);
  // These are times in timecents, 2^(x/1200) seconds, so -12000 is 2^-10 s, about 1 ms.
  for (const std::int32_t op : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) set(op, -12000);
  set(kKeyRange, 0x7F00);
  set(kVelRange, 0x7F00);
  // -1 stands for "not set". For 58, the overriding root key, the oscillator then falls back to
  // the sample's own pitch.
  for (const std::int32_t op : {46, 47, 58}) set(op, -1);
  set(kScaleTuning, 100);
  return zone;
}

std::int16_t SoundFontBank::GetGenerator(const Zone& zone, std::int32_t op) {
  return zone[op >= 0 && op < kGenerators ? op + 1 : 1];
}

// A channel out of range answers the default selection: no program, bank 255, switched on.
SoundFontBank::ChannelSelection SoundFontBank::Channel(std::int32_t channel) const {
  return channel >= 0 && channel < kChannels ? channels_[channel] : ChannelSelection{};
}

// Changes the flag alone. The zones stay, and FindZone does not look at the flag.
void SoundFontBank::SetChannelOn(std::int32_t channel, bool on) {
  if (channel >= 0 && channel < kChannels) channels_[channel].on = on ? 1 : 0;
}

void SoundFontBank::SetChannelProgram(std::int32_t channel, std::int32_t program) {
  if (channel < 0 || channel >= kChannels) return;
  // Kept in eight signed bits: 200 becomes -56, which matches no preset and leaves the channel
  // without zones.
  const auto value = static_cast<std::int8_t>(program);
  if (channels_[channel].program == value) return;
  channels_[channel].program = value;
  RebuildChannel(channel);
}

void SoundFontBank::SetChannelBank(std::int32_t channel, std::int32_t bank) {
  if (channel < 0 || channel >= kChannels) return;
  const auto value = static_cast<std::uint8_t>(bank);
  if (channels_[channel].bank == value) return;
  channels_[channel].bank = value;
  // Without a program the bank is only remembered; the next program change builds with it.
  if (channels_[channel].program >= 0) RebuildChannel(channel);
}

std::size_t SoundFontBank::ZonesOfInstrument(std::uint32_t instrument) const {
  const Span bags = InstrumentBags(instrument);
  std::size_t zones = 0;
  for (std::uint32_t b = bags.first; b < bags.end; ++b) {
    const Span g = InstrumentZoneGenerators(b);
    // A zone counts only when its last generator names a sample, the same test by which
    // AddInstrumentZones adds one. The two must agree or the reserved capacity would not fit the
    // zones built. Testing for an empty span first keeps g.end - 1 inside the table.
    zones += g.first < g.end && instrumentGenerators_[g.end - 1].op == kSampleId;
  }
  return zones;
}

// The largest preset decides the capacity, so that rebuilding never reallocates the list.
void SoundFontBank::SizeZoneList() {
  // Counted once per instrument, as many preset zones can name the same one.
  std::vector<std::size_t> perInstrument(instruments_.size());
  for (std::uint32_t i = 0; i < perInstrument.size(); ++i) perInstrument[i] = ZonesOfInstrument(i);
  std::size_t largest = 0;
  for (std::size_t p = 0; p + 1 < presets_.size(); ++p) {
    std::size_t zones = 0;
    const Span bags = PresetBags(p);
    for (std::uint32_t b = bags.first; b < bags.end && zones < kMaxZonesPerChannel; ++b) {
      const Span g = PresetZoneGenerators(b);
      for (std::uint32_t k = g.first; k < g.end; ++k) {
        const GeneratorRecord& gen = presetGenerators_[k];
        if (gen.op == kInstrument &&
            static_cast<std::size_t>(static_cast<std::uint16_t>(gen.amount)) < perInstrument.size())
          zones += perInstrument[static_cast<std::uint16_t>(gen.amount)];
      }
    }
    largest = std::max(largest, std::min<std::size_t>(zones, kMaxZonesPerChannel));
  }
  // Room for the largest preset on all channels at once: 40 zones at most make a capacity of 640.
  zoneCapacity_ = largest * kChannels;
  zones_.clear();
  zones_.reserve(zoneCapacity_);
}

void SoundFontBank::RebuildChannel(std::int32_t channel) {
  // Closing the gap moves the zones of other channels too, so a pointer from FindZone does not
  // outlive a rebuild of any channel.
  std::erase_if(zones_, [channel](const Zone& z) { return z[0] == channel; });
  const ChannelSelection selection = channels_[channel];
  const PresetHeader* preset = FindPreset(selection.bank, selection.program);
  if (!preset) return;
  const Span bags = PresetBags(static_cast<std::size_t>(preset - presets_.data()));
  for (std::uint32_t b = bags.first; b < bags.end; ++b) {
    const Span g = PresetZoneGenerators(b);
    std::size_t start = zones_.size();
    // Walked backwards because the ranges stand before the instrument they limit. For key range,
    // velocity range, instrument, the instrument's zones are added first and then narrowed by both
    // ranges. A range behind the instrument is met while start is still the end of the list, so it
    // narrows nothing.
    for (std::uint32_t k = g.end; k-- > g.first;) {
      const GeneratorRecord& gen = presetGenerators_[k];
      if (gen.op == kInstrument) {
        start = zones_.size();
        AddInstrumentZones(channel, static_cast<std::uint16_t>(gen.amount));
      } else if (gen.op == kKeyRange || gen.op == kVelRange) {
        for (std::size_t z = start; z < zones_.size(); ++z)
          zones_[z][gen.op + 1] = Intersect(zones_[z][gen.op + 1], gen.amount);
      }
    }
  }
}

void SoundFontBank::AddInstrumentZones(std::int32_t channel, std::uint32_t instrument) {
  // Zones from the preset's earlier bags count too, since the limit is per channel and not per
  // instrument.
  std::size_t ofChannel = 0;
  for (const Zone& z : zones_) ofChannel += z[0] == channel;
  Zone base = DefaultZone();
  const Span bags = InstrumentBags(instrument);
  for (std::uint32_t b = bags.first; b < bags.end; ++b) {
    Zone zone = base;
    const Span g = InstrumentZoneGenerators(b);
    for (std::uint32_t k = g.first; k < g.end; ++k)
      if (instrumentGenerators_[k].op < kGenerators)
        zone[instrumentGenerators_[k].op + 1] = instrumentGenerators_[k].amount;
    if (g.first < g.end && instrumentGenerators_[g.end - 1].op == kSampleId) {
      // Stopping at the reserved capacity keeps push_back from allocating, which matters because a
      // rebuild can run on the audio thread.
      if (zones_.size() == zoneCapacity_ || ofChannel == kMaxZonesPerChannel) return;
      zone[0] = static_cast<std::int16_t>(channel);
      zones_.push_back(zone);
      ++ofChannel;
    } else {
      // A zone that does not end in a sample holds defaults for the zones after it, laid over
      // those already gathered. An empty zone leaves the base as it was.
      base = zone;
    }
  }
}

const SoundFontBank::Zone* SoundFontBank::FindZone(std::int32_t channel, std::int32_t key,
                                                   std::int32_t velocity) const {
  // Where zones overlap the earlier one wins, so the order in which RebuildChannel appends them
  // decides the sample heard.
  for (const Zone& z : zones_)
    if (z[0] == channel && InRange(z[kKeyRange + 1], key) && InRange(z[kVelRange + 1], velocity))
      return &z;
  return nullptr;
}

// ---- Presets ----

const SoundFontBank::PresetHeader* SoundFontBank::FindPreset(std::int32_t bank,
                                                             std::int32_t preset) const {
  // Written as p + 1 < size so that an empty table ends the loop at once, where size - 1 would
  // wrap.
  for (std::size_t p = 0; p + 1 < presets_.size(); ++p)
    if (presets_[p].preset == preset && presets_[p].bank == bank) return &presets_[p];
  return nullptr;
}

std::u16string SoundFontBank::GetPresetName(std::int32_t bank, std::int32_t preset) const {
  const PresetHeader* header = FindPreset(bank, preset);
  if (!header) return {};
  const std::string_view name(header->name, strnlen(header->name, sizeof header->name));
  return platform::Cp1252ToUtf16(name);
}

// The wide result keeps -1 apart from each 16-bit index, 65535 included.
std::int64_t SoundFontBank::ZoneInstrument(std::uint32_t bag) const {
  const Span g = PresetZoneGenerators(bag);
  std::int64_t instrument = -1;
  for (std::uint32_t k = g.first; k < g.end; ++k)
    if (presetGenerators_[k].op == kInstrument)
      instrument = static_cast<std::uint16_t>(presetGenerators_[k].amount);
  return instrument;
}

// One sample outside ROM is enough for playable, so the search ends there. Indexes past the sample
// table are skipped, and an instrument with no others stays empty.
SoundFontBank::PresetState SoundFontBank::InstrumentState(std::uint32_t instrument) const {
  PresetState state = PresetState::empty;
  const Span bags = InstrumentBags(instrument);
  for (std::uint32_t b = bags.first; b < bags.end; ++b) {
    const Span g = InstrumentZoneGenerators(b);
    for (std::uint32_t k = g.first; k < g.end; ++k) {
      if (instrumentGenerators_[k].op != kSampleId) continue;
      const SampleHeader* sample =
          GetSampleHeader(static_cast<std::uint16_t>(instrumentGenerators_[k].amount));
      if (!sample) continue;
      if (!(sample->type & kRomSample)) return PresetState::playable;
      state = PresetState::romOnly;
    }
  }
  return state;
}

SoundFontBank::PresetState SoundFontBank::GetPresetState(std::int32_t bank,
                                                         std::int32_t preset) const {
  const PresetHeader* header = FindPreset(bank, preset);
  if (!header) return PresetState::empty;
  const Span bags = PresetBags(static_cast<std::size_t>(header - presets_.data()));
  // The last zone that names an instrument decides the state alone; BankHasNoRamSamples, by
  // contrast, looks at each instrument generator.
  std::int64_t instrument = -1;
  for (std::uint32_t b = bags.first; b < bags.end; ++b)
    if (const std::int64_t i = ZoneInstrument(b); i >= 0) instrument = i;
  return instrument < 0 ? PresetState::empty
                        : InstrumentState(static_cast<std::uint32_t>(instrument));
}

// Also true for a bank number that has no presets.
bool SoundFontBank::BankHasNoRamSamples(std::int32_t bank) const {
  for (std::size_t p = 0; p + 1 < presets_.size(); ++p) {
    if (presets_[p].bank != bank) continue;
    const Span bags = PresetBags(p);
    for (std::uint32_t b = bags.first; b < bags.end; ++b) {
      const Span g = PresetZoneGenerators(b);
      for (std::uint32_t k = g.first; k < g.end; ++k)
        if (presetGenerators_[k].op == kInstrument &&
            InstrumentState(static_cast<std::uint16_t>(presetGenerators_[k].amount)) ==
                PresetState::playable)
          return false;
    }
  }
  return true;
}

const SoundFontBank::SampleHeader* SoundFontBank::GetSampleHeader(std::int32_t index) const {
  return index >= 0 && static_cast<std::size_t>(index) < sampleHeaders_.size()
             ? &sampleHeaders_[static_cast<std::size_t>(index)]
             : nullptr;
}

}  // namespace quillon
