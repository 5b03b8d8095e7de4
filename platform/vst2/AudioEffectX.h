#pragma once
// The second-generation plug-in base: events, pin properties, category, names, canDo, speaker
// arrangements, and the host calls for MIDI, time info and display updates. Threads and
// exception handling as AudioEffect; processEvents comes from the audio thread before the block
// whose events it holds, and the events are valid only until that block ends.

#include "platform/vst2/AudioEffect.h"
#include "platform/vst2/Records.h"

#include <cstdint>
#include <string>

namespace quillon::vst2 {

// What a plug-in tells about one of its pins; the dispatcher copies it into the host's record,
// the labels cut to the record's fields.
struct PinProperties {
  std::string label;
  std::int32_t flags = 0;  // VstPinPropertiesFlags
  std::int32_t arrangementType = 0;
  std::string shortLabel;
};

class AudioEffectX : public AudioEffect {
 public:
  using AudioEffect::AudioEffect;

  std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                           float opt) override;

  // Audio thread; called only with a record.
  virtual std::int32_t processEvents(VstEvents* events) { return 0; }

  // Operations the host reaches through the dispatcher (GUI thread).
  virtual bool canParameterBeAutomated(std::int32_t index) {
    return index >= 0 && index < numParams;
  }
  virtual bool getProgramNameIndexed(std::int32_t category, std::int32_t index, std::string& text) {
    return false;
  }
  virtual bool copyProgram(std::int32_t destination) { return false; }
  virtual bool getInputProperties(std::int32_t index, PinProperties& properties) { return false; }
  virtual bool getOutputProperties(std::int32_t index, PinProperties& properties) { return false; }
  virtual VstPlugCategory getPlugCategory();
  // Called only with both arrangements.
  virtual bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    return false;
  }
  // Called with both pointers set to null beforehand.
  virtual bool getSpeakerArrangement(VstSpeakerArrangement** input,
                                     VstSpeakerArrangement** output) {
    return false;
  }
  virtual bool getEffectName(std::string& name) { return false; }
  virtual bool getVendorString(std::string& text) { return false; }
  virtual bool getProductString(std::string& text) { return false; }
  virtual std::int32_t getVendorVersion() { return 0; }
  // Answers 1 (yes), -1 (no) or 0 (don't know).
  virtual std::int32_t canDo(const char* text) { return 0; }
  virtual std::int32_t getVstVersion() { return 2300; }
  virtual std::int32_t fxIdle() { return 0; }
  virtual bool beginSetProgram() { return false; }
  virtual bool endSetProgram() { return false; }

  // Setup of the record.
  void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }

  // Host calls (any thread unless noted).
  void wantEvents(std::int32_t filter = 1);
  // The host's time info for the fields in `filter` (VstTimeInfoFlags), or null. Audio thread.
  VstTimeInfo* getTimeInfo(std::int32_t filter);
  // Audio thread; the events must stay valid until the block ends.
  bool sendVstEventsToHost(VstEvents* events);
  bool ioChanged();
  bool updateDisplay();
  // Asks the host for effIdle calls (GUI thread).
  bool needIdle();

  // Speaker arrangements of `channels` speakers, zeroed, allocated longer than the declaration
  // for more than eight. An arrangement held in `*arrangement` is freed first. False when the
  // channel count is negative or memory runs out; `*arrangement` is then null.
  static bool allocateArrangement(VstSpeakerArrangement** arrangement, std::int32_t channels);
  static bool deallocateArrangement(VstSpeakerArrangement** arrangement);
  // Re-allocates `*to` for the channels of `from` and copies type and speakers.
  static bool matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from);
};

}  // namespace quillon::vst2
