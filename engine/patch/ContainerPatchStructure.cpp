/*
 * Answers the requests of a patch manager and its parameters by passing them to the container they
 * belong to. The container hands out its helper modules as general modules, so each request casts
 * to the interface it needs and does nothing when the module is absent or does not implement it.
 * AttachDspPatchManager joins the two sides: the manager owns this adapter, and the container is
 * given the manager.
 */
#include "engine/patch/ContainerPatchStructure.h"

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/container/ServiceModules.h"
#include "engine/container/ug_container.h"
#include "engine/patch/PatchServiceModules.h"

namespace quillon {

ContainerPatchStructure::ContainerPatchStructure(ug_container& container)
    : VoiceListPatchStructure(container, &container), container_(container) {}

IQnAudioMaster* ContainerPatchStructure::AudioMaster() { return container_.AudioMaster(); }

std::int32_t ContainerPatchStructure::Handle() { return container_.Handle(); }

ug_base* ContainerPatchStructure::GetParameterSetter() { return container_.GetParameterSetter(); }

void ContainerPatchStructure::AddWatchPin(dsp_patch_parameter_base* parameter, UPlug* pin) {
  if (auto* watcher = dynamic_cast<IParameterWatcher*>(container_.GetParameterWatcher()))
    watcher->AddWatchPin(parameter, pin);
}

bool ContainerPatchStructure::RouteHostControl(std::int32_t hostControl, UPlug* pin) {
  return container_.RouteHostControl(hostControl, pin);
}

bool ContainerPatchStructure::HasMidiAutomatorOutput() {
  // The same cast as in the two send methods below, so true means that what they are given reaches
  // a module.
  return dynamic_cast<IParameterMidiOutput*>(container_.MidiAutomatorOutput()) != nullptr;
}

void ContainerPatchStructure::SendControllerForParameter(
    float normalised, std::int32_t voiceOrController, std::int32_t code,
    const std::u16string& sysex, std::int32_t noAutomation, std::int32_t* lastSent) {
  if (auto* output = dynamic_cast<IParameterMidiOutput*>(container_.MidiAutomatorOutput()))
    output->SendControllerForParameter(normalised, voiceOrController, code, sysex, noAutomation,
                                       lastSent);
}

void ContainerPatchStructure::SendProgramChange(std::int32_t program) {
  if (auto* output = dynamic_cast<IParameterMidiOutput*>(container_.MidiAutomatorOutput()))
    output->SendProgramChange(program);
}

void ContainerPatchStructure::RequestHostTimeInfo() {
  // The automator is searched for from voice 0 here, whereas SetPatchAutomatorChannel asks the
  // container for it.
  ug_base* automator = container_.GetVoice(0).FindPatchAutomator();
  if (auto* requester = dynamic_cast<IHostTimeRequester*>(automator))
    requester->RequestHostTimeInfo();
}

void ContainerPatchStructure::SetPatchAutomatorChannel(std::int32_t channel) {
  if (auto* automator = dynamic_cast<IPatchAutomator*>(container_.PatchAutomator()))
    automator->SetMidiChannel(channel);
}

void ContainerPatchStructure::SetPluginProgram(std::int32_t program, ChangeStamp stamp) {
  IQnAudioMaster* engine = container_.AudioMaster();
  // Without an engine the cast gets a null pointer and yields null, so the program change is
  // dropped.
  if (auto* plugin = dynamic_cast<IPluginProgram*>(engine ? engine->Shell() : nullptr))
    plugin->SetCurrentProgram(container_.Handle(), program, stamp);
}

DspPatchManager& AttachDspPatchManager(ug_container& container) {
  auto manager =
      std::make_unique<DspPatchManager>(std::make_unique<ContainerPatchStructure>(container));
  // Taken before the move, which leaves the local pointer empty; the manager itself stays at the
  // same address.
  DspPatchManager& made = *manager;
  container.SetPatchManager(std::move(manager));
  return made;
}

}  // namespace quillon
