#pragma once
// One SoundFont 2 file held in memory: its sample data, its nine preset-data tables as stored, a
// bank and program selection for each of the 16 MIDI channels, and the zones the selected presets
// expand to. Only what playback needs is interpreted: presets, instruments, key and velocity
// ranges, instrument-level generators and sample headers.
//
// Damaged files: a missing table is empty; record counts are the chunk size / record size; a bag,
// generator, instrument or sample index past its table, and a span whose end lies before its
// start, count as absent. The zone list is sized at load for the largest preset on every channel,
// so a rebuild never allocates.
//
// Threads: Load on the GUI thread. Channel selections change on one thread at a time: the GUI
// thread while no DSP object uses the bank, else the DSP object's audio thread (SoundFontLink.h);
// FindZone runs on the thread that changes the selections.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quillon {

class SoundFontBank {
 public:
  static constexpr std::int32_t kChannels = 16;
  static constexpr std::int32_t kGenerators = 60;
  static constexpr std::int32_t kZoneWords = kGenerators + 1;  // word 0: the channel
  // Zones one channel may expand to; a damaged file claiming more gets the first ones.
  static constexpr std::int32_t kMaxZonesPerChannel = 4096;
  static constexpr std::uint16_t kRomSample = 0x8000;

  enum Generator : std::int32_t {
    kStartOffset = 0,
    kEndOffset = 1,
    kLoopStartOffset = 2,
    kLoopEndOffset = 3,
    kStartCoarse = 4,
    kFilterCutoff = 8,
    kEndCoarse = 12,
    kAttackVolEnv = 34,
    kDecayVolEnv = 36,
    kSustainVolEnv = 37,
    kReleaseVolEnv = 38,
    kInstrument = 41,
    kKeyRange = 43,
    kVelRange = 44,
    kLoopStartCoarse = 45,
    kLoopEndCoarse = 50,
    kCoarseTune = 51,
    kFineTune = 52,
    kSampleId = 53,
    kSampleModes = 54,
    kScaleTuning = 56,
    kOverridingRootKey = 58,
  };
  enum SampleType : std::uint16_t { kMono = 1, kRight = 2, kLeft = 4, kLinked = 8 };
  enum class PresetState { playable = 0, empty = 1, romOnly = 2 };

  using Zone = std::array<std::int16_t, kZoneWords>;

  struct PresetHeader {
    char name[20];
    std::uint16_t preset, bank, firstZone;
  };
  struct Instrument {
    char name[20];
    std::uint16_t firstZone;
  };
  struct GeneratorRecord {
    std::uint16_t op;
    std::int16_t amount;
  };
  struct SampleHeader {
    char name[20];
    std::uint32_t start, end, loopStart, loopEnd, sampleRate;
    std::uint8_t originalPitch;
    std::int8_t pitchCorrection;
    std::uint16_t link, type;
  };
  struct ChannelSelection {
    std::int8_t program = -1;
    std::uint8_t bank = 255;
    std::uint8_t on = 1;
  };

  // GUI thread. True when the bytes are not a RIFF "sfbk" form; otherwise whatever tables were
  // found are kept (a bank is loaded once).
  bool Load(std::span<const std::uint8_t> bytes);

  // Selections (see the threads above). A program change rebuilds the channel's zones; a bank
  // change rebuilds them only when the channel has a program.
  void SetChannelProgram(std::int32_t channel, std::int32_t program);
  void SetChannelBank(std::int32_t channel, std::int32_t bank);
  void SetChannelOn(std::int32_t channel, bool on);
  ChannelSelection Channel(std::int32_t channel) const;
  bool ChannelOn(std::int32_t channel) const { return Channel(channel).on != 0; }

  // The first preset (file order, terminal record excluded) of that bank and number, or null.
  const PresetHeader* FindPreset(std::int32_t bank, std::int32_t preset) const;
  // The name up to its first zero byte (all 20 bytes without one), as Windows-1252; empty when
  // there is no such preset.
  std::u16string GetPresetName(std::int32_t bank, std::int32_t preset) const;
  PresetState GetPresetState(std::int32_t bank, std::int32_t preset) const;
  bool BankHasNoRamSamples(std::int32_t bank) const;

  // The first zone built for the channel whose ranges hold key and velocity, or null.
  const Zone* FindZone(std::int32_t channel, std::int32_t key, std::int32_t velocity) const;
  // The amount of generator `op` (0..59); a larger operator answers generator 0's amount.
  static std::int16_t GetGenerator(const Zone& zone, std::int32_t op);
  static Zone DefaultZone();

  // The sample header of that index, or null past the table.
  const SampleHeader* GetSampleHeader(std::int32_t index) const;
  std::span<const std::int16_t> Samples() const { return samples_; }

  std::span<const PresetHeader> Presets() const { return presets_; }
  std::span<const Zone> Zones() const { return zones_; }

 private:
  struct Span {
    std::uint32_t first = 0, end = 0;  // empty unless first < end
  };
  // Zones of preset bag record `bag` (its generator span) and of instrument `inst`.
  Span PresetZoneGenerators(std::uint32_t bag) const;
  Span InstrumentZoneGenerators(std::uint32_t bag) const;
  Span PresetBags(std::size_t preset) const;
  Span InstrumentBags(std::uint32_t instrument) const;
  void RebuildChannel(std::int32_t channel);
  void AddInstrumentZones(std::int32_t channel, std::uint32_t instrument);
  // The instrument named by the last instrument generator of a preset zone, or -1.
  std::int64_t ZoneInstrument(std::uint32_t bag) const;
  // 0 playable, 2 only ROM samples, 1 no sample at all.
  PresetState InstrumentState(std::uint32_t instrument) const;
  std::size_t ZonesOfInstrument(std::uint32_t instrument) const;
  void SizeZoneList();

  std::vector<std::int16_t> samples_;
  std::vector<PresetHeader> presets_;
  std::vector<std::uint16_t> presetBags_;  // first generator of each preset zone
  std::vector<GeneratorRecord> presetGenerators_;
  std::vector<Instrument> instruments_;
  std::vector<std::uint16_t> instrumentBags_;
  std::vector<GeneratorRecord> instrumentGenerators_;
  std::vector<SampleHeader> sampleHeaders_;
  std::uint32_t presetModulators_ = 0, instrumentModulators_ = 0;  // loaded, never used
  std::array<ChannelSelection, kChannels> channels_{};
  std::vector<Zone> zones_;
  std::size_t zoneCapacity_ = 0;
};

}  // namespace quillon
