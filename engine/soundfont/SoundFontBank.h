#pragma once
// One SoundFont 2 file held in memory: its sample data, its nine preset-data tables as stored, a
// bank and program selection for each of the 16 MIDI channels, and the zones the selected presets
// expand to. Only what playback needs is interpreted: presets, instruments, key and velocity
// ranges, instrument-level generators and sample headers.
//
// Load resolves everything once, in time linear in the file's size: every instrument's zones,
// every selectable preset's zone table (the first preset of each bank 0..255 and program
// 0..127), the preset states and which banks have RAM samples. Selecting a program then only
// points the channel at its prepared table, so a selection costs the same on the audio thread
// whatever the file holds.
//
// Damaged files: a missing table is empty; record counts are the chunk size / record size, at
// most kMaxRecords (16-bit indices reach no further); a bag, generator, instrument or sample
// index past its table counts as absent. Records own the spans [first, next first) in file
// order; a span that reaches back into an earlier record's span starts where that one ended, so
// each bag and generator belongs to one record at most. A preset's table holds at most
// kMaxZonesPerChannel zones and all tables together kMaxPreparedZones; zones past these limits
// are left out.
//
// Threads: Load on the GUI thread. Channel selections change on one thread at a time: the GUI
// thread while no DSP object uses the bank, else the DSP object's audio thread (SoundFontLink.h);
// FindZone runs on the thread that changes the selections. Neither allocates.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon {
namespace platform {
class RiffReader;
}

class SoundFontBank {
 public:
  static constexpr std::int32_t kChannels = 16;
  static constexpr std::int32_t kGenerators = 60;
  static constexpr std::int32_t kZoneWords = kGenerators + 1;  // word 0: the channel
  // Zones one preset may expand to; a damaged file claiming more gets the first ones.
  static constexpr std::int32_t kMaxZonesPerChannel = 4096;
  static constexpr std::size_t kMaxPreparedZones = std::size_t{1} << 20;
  static constexpr std::uint32_t kMaxRecords = 65536;
  // Larger files are refused: the whole file is held in memory.
  static constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;
  // Selectable presets: banks 0..255 (a channel's bank is a byte), programs 0..127.
  static constexpr std::int32_t kSelectableBanks = 256, kSelectablePrograms = 128;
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

  // GUI thread. True when the bytes are not a RIFF "sfbk" form or more than kMaxFileBytes;
  // otherwise whatever tables were found are kept (a bank is loaded once).
  bool Load(std::span<const std::uint8_t> bytes);
  // The same from the file at `path`, refused unread when it is larger. Only the chunks the bank
  // keeps are read, each table no further than kMaxRecords records and the sample data once,
  // straight into place: a bank costs what its chunks hold, never the file's size.
  bool LoadFile(const std::filesystem::path& path);

  // Selections (see the threads above). A program change points the channel at the preset's
  // prepared zones; a bank change does so only when the channel has a program.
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

  // The first zone of the channel's preset whose ranges hold key and velocity (word 0 holding
  // the channel), or nothing.
  std::optional<Zone> FindZone(std::int32_t channel, std::int32_t key, std::int32_t velocity) const;
  // The channel's zones in the order they were built.
  std::size_t ZoneCount(std::int32_t channel) const;
  Zone ZoneAt(std::int32_t channel, std::size_t index) const;
  // The amount of generator `op` (0..59); a larger operator answers generator 0's amount.
  static std::int16_t GetGenerator(const Zone& zone, std::int32_t op);
  static Zone DefaultZone();

  // The sample header of that index, or null past the table.
  const SampleHeader* GetSampleHeader(std::int32_t index) const;
  std::span<const std::int16_t> Samples() const { return {samples_.get(), sampleCount_}; }

  std::span<const PresetHeader> Presets() const { return presets_; }
  // Instrument generators whose amounts lay outside the standard's ranges and were held to them
  // at load: those the players read (volume envelope times and sustain, coarse, fine and scale
  // tuning, overriding root key), so a file cannot ask for gains above 1 or absurd pitches.
  std::size_t LimitedGenerators() const { return limitedGenerators_; }
  // Records and zones Load walked and made while resolving: linear in the file's size.
  std::size_t ResolveSteps() const { return resolveSteps_; }

 private:
  struct Span {
    std::uint32_t first = 0, end = 0;  // empty unless first < end
  };
  // A preset zone after its preset's ranges: an instrument zone and the intersected ranges.
  struct PreparedZone {
    std::uint32_t zone;  // into instrumentZones_
    std::int16_t keyRange, velRange;
  };

  // Bytes read at an offset of the source (fewer at its end).
  using ReadAt = std::function<std::int64_t(std::int64_t at, void* to, std::int64_t count)>;
  bool Read(platform::RiffReader& reader, std::uint32_t form, const ReadAt& readAt);
  void Resolve();
  void ResolveInstruments();
  void ResolvePresetStates();
  void PreparePreset(std::size_t preset);
  std::span<const PreparedZone> ChannelZones(std::int32_t channel) const;
  void PointChannel(std::int32_t channel);
  std::int32_t SelectableIndex(std::int32_t bank, std::int32_t preset) const;

  std::unique_ptr<std::int16_t[]> samples_;
  std::size_t sampleCount_ = 0;
  std::vector<PresetHeader> presets_;
  std::vector<std::uint16_t> presetBags_;  // first generator of each preset zone
  std::vector<GeneratorRecord> presetGenerators_;
  std::vector<Instrument> instruments_;
  std::vector<std::uint16_t> instrumentBags_;
  std::vector<GeneratorRecord> instrumentGenerators_;
  std::vector<SampleHeader> sampleHeaders_;
  std::uint32_t presetModulators_ = 0, instrumentModulators_ = 0;  // loaded, never used

  // Resolved at load.
  std::vector<Span> presetBagSpans_, presetGeneratorSpans_;  // of each preset, of each bag
  std::vector<Span> instrumentBagSpans_, instrumentGeneratorSpans_;
  std::vector<Zone> instrumentZones_;
  std::vector<Span> zonesOfInstrument_;  // into instrumentZones_
  std::vector<PresetState> instrumentStates_, presetStates_;
  std::vector<bool> bankHasRam_;          // by bank number
  std::vector<std::int32_t> selectable_;  // bank * 128 + program -> preset, or -1
  std::vector<PreparedZone> preparedZones_;
  std::vector<Span> preparedOfPreset_;  // into preparedZones_
  std::size_t resolveSteps_ = 0;
  std::size_t limitedGenerators_ = 0;

  std::array<ChannelSelection, kChannels> channels_{};
  std::array<Span, kChannels> channelZones_{};  // into preparedZones_
};

}  // namespace quillon
