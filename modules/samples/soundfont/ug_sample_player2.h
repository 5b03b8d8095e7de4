#pragma once
// "Soundfont Player": a polyphonic MIDI instrument over the bank its document loaded
// (SoundFontLink.h). The structure runs one clone per voice; each plays the zone of MIDI channel
// 0's preset for its note (the other channels only pass or block notes with their on flags) with
// the zone's tuning, the channel's pitch bend and a linear volume envelope from the zone's attack,
// decay, sustain and release generators (2^(timecents / 1200) seconds, at least one sample and at
// most kLongestSegment). A sample that ends, or a sustain level of 0, frees the voice. "Bank" and
// "Patch" select the document's selected channel, notification 1 applies the whole channel
// table, 9 takes the new bank; no bank drops the MIDI.
//
// Threads: construction, Open and destruction on the GUI thread with the engine stopped; the rest
// on the audio thread.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "engine/master/SharedTable.h"
#include "modules/control/ug_notesource.h"
#include "modules/samples/soundfont/ug_soundfont_user.h"

namespace quillon {

class ug_sample_player2 : public ug_notesource, public ug_soundfont_user {
 public:
  enum Stage : std::int32_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3, kIdle = 4 };
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  // About 13 hours at 44.1 kHz: longer segments from a file are cut here.
  static constexpr double kLongestSegment = 2147483647.0;

  ug_sample_player2();
  ~ug_sample_player2() override;
  ug_base* Create() override { return new ug_sample_player2; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void OnGuiNotify(std::int32_t code, std::int32_t value) override;
  void HandleEvent(TimedEvent* event) override;

  void OnNoteOn(std::int16_t key, std::int16_t velocity, std::int32_t tuning) override;
  void OnNoteOff(std::int16_t key, std::int16_t velocity) override;
  void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) override;
  void OnPitchBend(float bend) override;

  // A segment of `timecents` at `sampleRate`, in samples: at least 1, at most kLongestSegment.
  static double SegmentSamples(float volts, float sampleRate);

  Stage GetStage() const { return stage_; }
  float Gain() const { return gain_; }

  // Process functions.
  template <bool Stereo>
  void ProcessVoice(std::int32_t offset, std::int32_t count);
  void ProcessFinishing(std::int32_t offset, std::int32_t count);
  void ProcessIdle(std::int32_t offset, std::int32_t count);

 private:
  void AdvanceEnvelope();
  void StartSegment(float target, float time);
  void FinishVoice();
  std::uint32_t ComputeStep() const;
  void SetRomFlag(bool rom);
  void ApplyChannel(std::int32_t channel);
  void TransmitOutputs(std::int64_t time, std::int32_t state);

  float* left_ = nullptr;
  float* right_ = nullptr;
  std::int16_t bank_ = 0;
  std::int16_t patch_ = 0;
  std::int32_t polyphony_ = 6;
  std::int32_t reserve_ = 3;
  std::int16_t key_ = 60;
  std::int64_t nextEvent_ = kNever;
  float gain_ = 0.0f;
  float increment_ = 0.0f;
  float attack_ = 0.0f, decay_ = 0.0f, sustain_ = 10.0f, release_ = 0.0f;  // 0 to 10 V scale
  Stage stage_ = kIdle;
  float bend_ = 0.0f;
  SharedTable sincTable_;
  SoundFontLink* link_ = nullptr;  // the base's link, taken in Open
};

}  // namespace quillon
