#pragma once
// "Soundfont Oscillator": one voice of the bank its document loaded (SoundFontLink.h). A rising
// "Gate" plays the zone of MIDI channel 0 for the key nearest "Pitch" (1 V an octave, 5 V is key
// 69) and for "Velocity" (10 V is 127), with the zone's tuning and the sample's loop; "Pitch"
// keeps bending the rate while the note sounds. A mono sample plays on both outputs, a stereo
// pair on "Left (mono)" and "Right". "Bank" and "Patch" select channel 0's preset and restart the
// sounding note. The document's notification 1 applies its channel table, 9 takes its new bank.
// Steps of 2^31 samples and more play at 2^31 - 1; no zone or a ROM sample plays silence (the
// latter reported to the document).
//
// Threads: construction, Open and destruction on the GUI thread with the engine stopped; the rest
// on the audio thread.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/master/SharedTable.h"
#include "engine/module/ModuleClass.h"
#include "modules/samples/soundfont/ug_soundfont_user.h"

namespace quillon {

class ug_osc_sf : public ug_base, public ug_soundfont_user {
 public:
  ug_osc_sf();
  ~ug_osc_sf() override;
  ug_base* Create() override { return new ug_osc_sf; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void OnGuiNotify(std::int32_t code, std::int32_t value) override;

  // Key and velocity of the input values: key 69 at 0.5, velocity 127 at 1.0.
  static std::int32_t KeyOf(float pitch);
  static std::int32_t VelocityOf(float velocity);

  // Process functions.
  void ProcessSilence(std::int32_t offset, std::int32_t count);
  void ProcessGateSplit(std::int32_t offset, std::int32_t count);
  template <bool Stereo, bool PitchStreams>
  void ProcessNote(std::int32_t offset, std::int32_t count);

 private:
  void StartNoteAt(std::int64_t time, float pitch, float velocity);
  void EndNote(std::int64_t time);
  void RestartNote(std::int64_t time);
  void ChooseProcess();
  void SelectionChanged(std::int64_t time);
  void SetRomFlag(bool rom);
  std::uint32_t StepFor(float pitch) const;
  void TransmitOutputs(std::int64_t time, std::int32_t state);

  float* gate_ = nullptr;
  float* pitch_ = nullptr;
  float* velocity_ = nullptr;
  float* left_ = nullptr;
  float* right_ = nullptr;
  std::u16string fileName_;
  std::int16_t bank_ = 0;
  std::int16_t patch_ = 0;
  bool ignoreProgramChange_ = true;
  bool gateHigh_ = false;
  bool playing_ = false;
  float reference_ = 0.5f;
  float scale_ = 10.0f;
  double rateRatio_ = 1.0;  // the sample's rate / the output rate
  ProcessFunction saved_ = static_cast<ProcessFunction>(&ug_osc_sf::ProcessSilence);
  SharedTable sincTable_;
  SoundFontLink* link_ = nullptr;  // the base's link, taken in Open
};

}  // namespace quillon
