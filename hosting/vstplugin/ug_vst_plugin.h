#pragma once
// "VST Plugin": runs a hosted VST 2 plug-in (VstPluginHost) inside the graph. Its audio inputs
// ("Signal in", one plug per plug-in input) feed the plug-in, the plug-in's outputs come out on
// "Signal Out" (one per output), MIDI on "MIDI In" that passes "Channel" reaches the plug-in at
// its frame, and the plug-in's MIDI leaves on "MIDI Out". With "MIDI Automation" on, controllers
// bound to plug-in parameters (VstControllerMap) set those parameters instead of reaching the
// plug-in as MIDI: a bound controller sets the high 7 bits of the parameter's 14-bit value, its
// fine partner the low 7, RPN and NRPN through data entry; the plug-in gets value / 16256. While
// a parameter waits to learn, the next controller (data entry after an RPN or NRPN selection
// learns that RPN or NRPN) binds to it: its value applies at once and the document hears the code
// ("lern"), which it publishes with the other bindings.
//
// Process variants: replacing, or accumulating into zeroed outputs when the plug-in cannot
// replace or "ProcessReplacing Fix" is on; with "Data Alignment Fix" the plug-in always runs
// 32 samples at a time on buffers of its own, with a delay below 32 samples that settles after a
// few blocks (none when blocks are multiples of 32); samples not produced yet are zero.
//
// Threads: the document object makes it and shares the host with it through a VstPluginLink
// (GUI thread, engine stopped); Open and Close on the GUI thread; the rest on the audio thread.
// The plug-in's MIDI and its time requests are served only on the thread that runs it: calls
// from any other thread are refused, so nothing here is touched by two threads.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/module/ModuleClass.h"
#include "engine/module/PlugConnection.h"
#include "engine/queue/TimedMidiFifo.h"
#include "hosting/vstplugin/HostedEventsBlock.h"
#include "platform/vst2/Records.h"

namespace quillon {

class ControllerMapSlot;
class VstPluginHost;
class VstPluginLink;
struct VstControllerMap;

class ug_vst_plugin : public ug_base {
 public:
  static constexpr std::int32_t kMidiRingBytes = 1024;
  static constexpr std::int32_t kAlignBlock = 32;
  // GUI notification: the controller bindings changed.
  static constexpr std::int32_t kNotifyControllerMap = 8;
  // Pin indexes.
  enum Pin : std::int32_t {
    kMidiIn,
    kChannel,
    kMidiOut,
    kSignalIn,
    kSignalOut,
    kReplacingFix,
    kAlignmentFix,
    kMidiAutomation,
    kControlsOnPanel,
    kPatchBarOnPanel
  };

  ug_vst_plugin();
  ~ug_vst_plugin() override;
  ug_base* Create() override { return new ug_vst_plugin; }
  void ListInterface(PinList& pins) override;
  // The document's VstPluginLink: the plug-in to run and where its controller bindings are
  // published; the module answers the plug-in's host calls through it until it goes.
  void OnDescription(const ModuleDescription& description) override;

  std::int32_t Open() override;
  void Close() override;
  void Process(std::int32_t offset, std::int32_t count) override;
  void HandleEvent(TimedEvent* event) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void OnGuiNotify(std::int32_t code, std::int32_t value) override;

  // The plug-in's host calls, answered only on the thread that is running it (audio thread).
  // False when called from elsewhere.
  bool SendPluginMidi(const vst2::VstEvents* events);
  const vst2::VstTimeInfo* TimeInfo(std::int32_t filter);
  std::intptr_t SetHostTime(vst2::VstTimeInfo* info);
  bool OnProcessingThread() const;

  // The parameter's 14-bit value as MIDI automation left it (tests).
  std::int32_t ParameterValue14(std::int32_t parameter) const;

 private:
  using Variant = void (ug_vst_plugin::*)(std::int32_t, std::int32_t);
  void ChooseProcessFunction();
  bool Aligned() const { return alignmentFix_; }
  // Takes the queued MIDI events before `end` into the ring (or into parameter changes).
  void TakeMidi(std::int64_t end);
  void TakeMidiEvent(const TimedEvent& event);
  bool AutomateController(std::int32_t controller, std::int32_t value);
  // The waiting parameter learns controller `c` (not a selector); false when it is no parameter.
  bool LearnController(std::int32_t controller, std::int32_t value);
  void SetValueBits(std::int32_t parameter, std::int32_t controller, std::int32_t key,
                    std::int32_t value);
  void BuildVstEvents(std::int64_t start, std::int32_t n);
  void RunPlugin(float** inputs, float** outputs, std::int32_t n, bool replacing);
  void RunSilentBlock(std::int32_t frames);
  void ProcessDirect(std::int32_t offset, std::int32_t n, bool replacing);
  void ProcessReplacing(std::int32_t offset, std::int32_t n) { ProcessDirect(offset, n, true); }
  void ProcessAccumulating(std::int32_t offset, std::int32_t n) { ProcessDirect(offset, n, false); }
  void ProcessAligned(std::int32_t offset, std::int32_t n, bool replacing);
  void ProcessReplacingAligned(std::int32_t offset, std::int32_t n) {
    ProcessAligned(offset, n, true);
  }
  void ProcessAccumulatingAligned(std::int32_t offset, std::int32_t n) {
    ProcessAligned(offset, n, false);
  }

  MidiOutputPin midiOut_;
  std::int16_t channel_ = -1;
  bool replacingFix_ = false;
  bool alignmentFix_ = false;
  bool midiAutomation_ = false;
  bool controlsOnPanel_ = false;
  bool patchBarOnPanel_ = true;

  VstPluginLink* link_ = nullptr;  // the base's link
  VstPluginHost* host_ = nullptr;
  const ControllerMapSlot* controllerSlot_ = nullptr;
  const VstControllerMap* controllers_ = nullptr;
  const VstControllerMap* learntIn_ = nullptr;  // the map whose learner has learnt
  HostedEventsBlock events_{kMidiRingBytes};
  TimedMidiFifo ring_{kMidiRingBytes};
  std::vector<UPlug*> audioIn_;
  std::vector<UPlug*> audioOut_;
  std::vector<float*> inputs_;
  std::vector<float*> outputs_;
  std::vector<std::array<float, 2 * kAlignBlock>> alignIn_;
  std::vector<std::array<float, 2 * kAlignBlock>> alignOut_;
  std::int32_t inFill_ = 0;
  std::int32_t outRead_ = kAlignBlock;
  std::int64_t alignedStart_ = 0;  // the time of the first sample in the input alignment buffers
  std::uint16_t rpn_ = 0xFFFF;
  std::uint16_t nrpn_ = 0xFFFF;
  std::vector<std::int32_t> values14_;
};

}  // namespace quillon
