/*
 * Wires bound inputs to output plugs made here and hands each plug to whoever supplies its values:
 * the patch manager for parameters, the parent container for host controls. Binding happens while
 * the graph is built; Open then routes the two voice outputs, if used, and sends out what binding
 * marked as changed. After that the setter sleeps, apart from events. A clone repeats the
 * registrations, since each names a plug of one instance.
 */
#include "modules/control/ug_patch_param_setter.h"

#include "engine/container/ug_container.h"
#include "engine/module/HostControls.h"
#include "engine/module/IDspPatchManager.h"
#include "engine/patch/dsp_patch_parameter_base.h"
#include "engine/voices/VoiceList.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_patch_param_setter, u"QN Patch Parameter Setter", 146, 32829,
                        ModuleFlag::onStructure);

ug_patch_param_setter::ug_patch_param_setter() {
  AddFlags(DspFlag::neverSuspend);
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_patch_param_setter::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In");
  pins.MidiOut(u"MIDI Out");
  // The parameter code knows these two outputs by index, so they must stay right behind the two
  // MIDI pins.
  static_assert(dsp_patch_parameter_base::kSetterVoiceIdOutput == 2 &&
                dsp_patch_parameter_base::kSetterGateOutput == 3);
  pins.IntOut(u"Voice/VirtualVoiceId", &voiceId_);
  pins.FloatOut(u"Voice/Gate", &gate_);
}

void ug_patch_param_setter::Bind(std::int32_t id, UPlug* input) {
  if (!input) return;
  const bool hostControl = input->flags.Has(PlugFlag::hostControl);
  UPlug* source = nullptr;
  // Only host controls share a plug; a parameter gets a new output for each input. The plug's own
  // flag is tested too, because a parameter handle may equal a host control id.
  if (hostControl) {
    for (const Binding& b : bindings_) {
      UPlug* plug = Plug(static_cast<std::int32_t>(b.plug));
      if (b.id == id && plug && (plug->flags & PlugFlag::hostControl)) source = plug;
    }
  }
  if (!source) {
    auto made = std::make_unique<UPlug>(this, kDirOut, input->datatype);
    // Register chooses its route by the hostControl flag, so the flags must be set before it is
    // called.
    made->flags |= input->flags & (PlugFlag::parameter | PlugFlag::hostControl);
    made->AllocateBuffer();
    source = AddPlug(std::move(made));
    bindings_.push_back({id, Plugs().size() - 1});
    Register(id, source);
  }
  Connect(source, input);
  source->flags |= PlugFlag::changed;
}

void ug_patch_param_setter::Register(std::int32_t id, UPlug* plug) {
  if (plug->flags & PlugFlag::hostControl) {
    if (auto* structure = dynamic_cast<ug_container*>(Parent()))
      structure->RouteHostControl(id, plug);
  } else if (IDspPatchManager* manager = GetPatchManager()) {
    manager->ConnectPinByHandle(id, plug);
  }
}

// Only once something is wired to them, so that an unused output costs the voices nothing.
void ug_patch_param_setter::RouteVoiceOutputs() {
  // The flag is set before the parent is looked at, so a second Open neither registers the plugs
  // twice nor tries again.
  if (voiceOutputsRouted_) return;
  voiceOutputsRouted_ = true;
  auto* structure = dynamic_cast<ug_container*>(Parent());
  if (!structure) return;
  const std::pair<std::int32_t, std::int32_t> outputs[] = {
      {dsp_patch_parameter_base::kSetterVoiceIdOutput, kHcVoiceVirtualVoiceId},
      {dsp_patch_parameter_base::kSetterGateOutput, kHcVoiceGate}};
  for (const auto& [index, hostControl] : outputs) {
    UPlug* plug = Plug(index);
    if (plug && !plug->connections.empty()) structure->RouteHostControl(hostControl, plug);
  }
}

std::int32_t ug_patch_param_setter::Open() {
  RouteVoiceOutputs();
  ug_base::Open();
  SetProcessFunction(&ug_base::SleepProcess);
  ResendChangedOutputs();
  return 0;
}

void ug_patch_param_setter::HandleEvent(TimedEvent* event) {
  if (event->type != kEventPendingNoteOrState) {
    ug_base::HandleEvent(event);
    return;
  }
  if (auto* voices = dynamic_cast<VoiceList*>(Parent())) voices->StartPendingNote(event->time);
}

std::unique_ptr<ug_base> ug_patch_param_setter::Clone(CloneMap& map) {
  std::unique_ptr<ug_base> made = ug_base::Clone(map);
  auto* clone = dynamic_cast<ug_patch_param_setter*>(made.get());
  if (!clone) return made;
  clone->bindings_ = bindings_;
  // Bindings hold positions instead of pointers, so the copied list finds the clone's own plugs.
  for (const Binding& b : bindings_)
    if (UPlug* plug = clone->Plug(static_cast<std::int32_t>(b.plug))) clone->Register(b.id, plug);
  return made;
}

}  // namespace quillon
