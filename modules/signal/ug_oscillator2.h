#pragma once
// "Oscillator" (ug_oscillator2): sine, saw, ramp, triangle and pulse read from the shared
// band-limited tables (OscTables.h), white and pink noise; 1 V per octave or 1 V per kHz pitch,
// hard sync with a 4-sample crossfade, phase modulation, and a 20-sample crossfade whenever the
// table changes (waveform, smoothing or a pitch crossing a table's bounds). The output streams
// for the module's whole life.
//
// Open builds only the wave tables the oscillator can play: those of its waveform and smoothing
// when nothing but their defaults feeds those inputs, else every family.
//
// The process function is one of 16 table readers (waveform group x Pitch streaming x Phase Mod
// streaming), wrapped by the table crossfade and by the sync handler while either is needed.
// Each oscillator keeps its own noise generator: audio threads of several instances never share
// state; the generators of a process start from different seeds, so two oscillators differ.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>
#include <optional>

#include "engine/module/ModuleClass.h"
#include "modules/signal/OscTables.h"

namespace quillon {

class ug_oscillator2 : public ug_base {
 public:
  enum Waveform : std::int16_t { kSine, kSaw, kRamp, kTriangle, kPulse, kWhiteNoise, kPinkNoise };
  enum Pin : std::int32_t {
    kPitch,
    kPulseWidth,
    kWaveformPin,
    kOut,
    kSync,
    kPhaseMod,
    kFreqScale,
    kPmDepth,
    kSmooth,
    kSyncXfade
  };
  static constexpr std::int32_t kTableFade = 20;
  static constexpr std::int32_t kSyncFade = 4;

  ug_oscillator2();
  ug_base* Create() override { return new ug_oscillator2; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  void InitialPhase();

  // Readers: group 0 plain, 1 inverted (ramp), 2 pulse with static width, 3 pulse with streaming
  // width.
  template <int Group, bool PitchStreams, bool PmStreams>
  void Render(std::int32_t offset, std::int32_t count);
  void ProcessWhite(std::int32_t offset, std::int32_t count);
  void ProcessPink(std::int32_t offset, std::int32_t count);
  void ProcessTableCrossfade(std::int32_t offset, std::int32_t count);
  void ProcessSync(std::int32_t offset, std::int32_t count);

 private:
  std::uint32_t Increment(float pitch) const;
  std::uint32_t PmOffset(float pm, float depth) const;
  // Which family a waveform and smoothing read; none for the noises.
  struct FamilyChoice {
    WaveFamily ug_oscillator2::*family;
    std::int32_t kind;
    bool smooth;
  };
  static std::optional<FamilyChoice> ChooseFamily(std::int16_t waveform, bool smooth);
  const WaveFamily* Family() const;
  void OpenWaveFamilies();
  void SelectWaveTables(std::int32_t position);
  void SelectTable(std::uint32_t increment, std::int32_t position);
  void ChooseProcess(std::int32_t position);
  void ResetPhaseOnSync(std::uint32_t phase);
  void RenderSyncCrossfade(std::int32_t offset, std::int32_t count);
  void RunInner(std::int32_t offset, std::int32_t count) { (this->*inner_)(offset, count); }
  float NextWhite();

  // Tables.
  SharedTable pitchLookup_, silenceTable_;
  const float* pitchTable_ = nullptr;
  WaveFamily sine_, sawSmooth_, sawPlain_, triangle_;
  const float* silence_ = nullptr;
  const float* current_;
  const float* target_;
  std::uint32_t low_ = 1, high_ = 0;
  std::int32_t tableFade_ = 0;

  // Phase.
  std::uint32_t phase_ = 0;
  std::uint32_t increment_ = 0;
  std::uint32_t pm_ = 0;
  std::uint32_t pulseOffset_ = 0;

  // Sync.
  bool syncHigh_ = false;
  float lastSync_ = 0.0f;
  std::int32_t syncFade_ = 0;
  std::uint32_t syncJump_ = 0;

  // Noise.
  std::uint32_t noise_;
  float pink_[6] = {};

  ProcessFunction base_ = &ug_base::EmptyProcess;
  ProcessFunction inner_ = &ug_base::EmptyProcess;
  float fade_[kTableFade] = {};

  // Pins.
  float* pitch_ = nullptr;
  float* pulseWidth_ = nullptr;
  float* out_ = nullptr;
  float* sync_ = nullptr;
  float* phaseMod_ = nullptr;
  float* pmDepth_ = nullptr;
  std::int16_t waveform_ = kSaw;
  std::int16_t freqScale_ = 0;
  bool smooth_ = true;
  bool syncXfade_ = true;
};

}  // namespace quillon
