/*
 * Carries values from module outputs back into patch parameters. Each watched output is wired to
 * an input plug added here, and Open marks the inputs whose source is a per-voice module. From
 * then on the plug callbacks do all the work, since the process function sleeps: a changed input
 * is written to its parameter, and a changed voice id repeats the per-voice ones.
 */
#include "modules/control/ug_patch_param_watcher.h"

#include "engine/container/ug_container.h"
#include "engine/module/PlugConnection.h"
#include "engine/patch/dsp_patch_parameter_base.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_patch_param_watcher, u"QN Patch Parameter Watcher", 153, 32829,
                        ModuleFlag::onStructure);

ug_patch_param_watcher::ug_patch_param_watcher() {
  AddFlags(DspFlag::neverSuspend);
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_patch_param_watcher::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In");
  pins.MidiOut(u"MIDI Out");
  pins.IntIn(u"Voice/VirtualVoiceId", &voiceId_)
      .Flags(PinFlag::hostConnected | PinFlag::polyphonic);
}

// The plug and the entry in watched_ must be added as a pair, as the parameter is found by plug
// position alone: the third watch is plug 5 and watched_[2]. Any other plug added after
// ListInterface would shift this pairing.
void ug_patch_param_watcher::AddWatchPin(dsp_patch_parameter_base* parameter, UPlug* output) {
  if (!parameter || !output) return;
  auto made = std::make_unique<UPlug>(this, kDirIn, output->datatype);
  made->AllocateBuffer();
  made->flags |= PlugFlag::nonLinear;
  UPlug* input = AddPlug(std::move(made));
  watched_.push_back(parameter);
  output->owner->Connect(output, input);
  ConnectToAutomatorOutput();
}

// No data flows: the wire only runs the watcher before the MIDI Automator Output.
void ug_patch_param_watcher::ConnectToAutomatorOutput() {
  UPlug* midiOut = Plug(1);
  // One wire is enough for the ordering, so later watches stop here.
  if (!midiOut || !midiOut->connections.empty()) return;
  auto* owner = dynamic_cast<ug_container*>(ParameterOwner());
  ug_base* automatorOutput = owner ? owner->MidiAutomatorOutput() : nullptr;
  if (UPlug* hidden = automatorOutput ? automatorOutput->GetPlugByName(u"Hidden Input") : nullptr)
    Connect(midiOut, hidden);
}

std::int32_t ug_patch_param_watcher::Open() {
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    UPlug* input = Plug(kFirstWatch + static_cast<std::int32_t>(i));
    if (!input || input->connections.empty()) continue;
    // The first connection decides, being the one AddWatchPin made.
    if (input->connections.front()->from->owner->Flags() & DspFlag::perVoice)
      input->flags |= PlugFlag::perVoiceWatch;
  }
  ug_base::Open();
  SetProcessFunction(&ug_base::SleepProcess);
  return 0;
}

void ug_patch_param_watcher::Write(std::size_t watch) {
  UPlug* input = Plug(kFirstWatch + static_cast<std::int32_t>(watch));
  if (!input || !input->valueHolder) return;
  const bool perVoice = input->flags.Has(PlugFlag::perVoiceWatch);
  // Outputs of modules that are not per voice are written under voice 0.
  watched_[watch]->SetValueFromDsp(perVoice ? voiceId_ : 0, input->valueHolder);
}

void ug_patch_param_watcher::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t) {
  if (plug == Plug(kVoiceIdPin)) {
    for (std::size_t i = 0; i < watched_.size(); ++i)
      if (Plug(kFirstWatch + static_cast<std::int32_t>(i))->flags.Has(PlugFlag::perVoiceWatch))
        Write(i);
    return;
  }
  for (std::size_t i = 0; i < watched_.size(); ++i)
    if (plug == Plug(kFirstWatch + static_cast<std::int32_t>(i))) Write(i);
}

std::unique_ptr<ug_base> ug_patch_param_watcher::Clone(CloneMap& map) {
  std::unique_ptr<ug_base> made = ug_base::Clone(map);
  // The clone writes into the same parameter objects; the pointers are not owned.
  if (auto* clone = dynamic_cast<ug_patch_param_watcher*>(made.get())) clone->watched_ = watched_;
  return made;
}

}  // namespace quillon
