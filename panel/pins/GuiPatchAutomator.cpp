/*
 * Keeps each bound output pin in two places: the inherited map owns it under a running index,
 * while outputs_ finds it by (handle, field) and deletes nothing. AddPin makes the output on first
 * demand and joins the input to it. From then on WriteBack carries values to the host and
 * OnParameterFieldChanged brings them in, each looking the pin up by key again.
 */
#include "panel/pins/GuiPatchAutomator.h"

#include <cstdlib>
#include <memory>

#include "panel/pins/FollowPin.h"
#include "panel/pins/GuiArrayPin.h"
#include "panel/pins/GuiPinDelegates.h"
#include "panel/pins/GuiPinFactory.h"

namespace quillon {

GuiPatchAutomator::GuiPatchAutomator(IGuiHost& host) : host_(host) {
  host_.RegisterGuiClient(this);
}

// Unregistering comes first because outputs_ and then the base's owned pins are destroyed after
// this body; a field change arriving later would reach dead pins.
GuiPatchAutomator::~GuiPatchAutomator() { host_.UnregisterGuiClient(this); }

IGuiPin* GuiPatchAutomator::OutputOf(std::int32_t handle, std::int32_t field) const {
  const auto it = outputs_.find({handle, field});
  return it == outputs_.end() ? nullptr : it->second.pin;
}

bool GuiPatchAutomator::AddPin(std::int32_t handle, std::int32_t field, IGuiPin& pin,
                               bool perVoice) {
  // An output that exists already keeps the kind it was made with: perVoice counts only for the
  // first bind of a field.
  IGuiPin* output = OutputOf(handle, field);
  if (output == nullptr) {
    IGuiHostParameter* parameter = host_.GetGuiParameter(handle);
    if (parameter == nullptr) return false;
    output = MakeOutput(*parameter, field, perVoice);
    if (output == nullptr) return false;
  }
  return FollowPin(pin, *output);
}

IGuiPin* GuiPatchAutomator::MakeOutput(IGuiHostParameter& parameter, std::int32_t field,
                                       bool perVoice) {
  const ClassFactory* factory = GuiPinFactoryTable(parameter.GetFieldDatatype(field));
  if (factory == nullptr) return nullptr;
  std::unique_ptr<IGuiPin> made = factory->CreatePin(kGuiPinOut, perVoice);
  auto* output = static_cast<GuiPin*>(made.get());
  const std::int32_t handle = parameter.GetHandle();
  const std::int32_t voices = parameter.IsPolyphonic() ? kGuiPinVoices : 1;
  for (std::int32_t voice = 0; voice < voices; ++voice) {
    const FieldBytes bytes = parameter.GetField(field, voice, -1);
    if (bytes) output->SetFromRaw(bytes->data(), static_cast<std::int32_t>(bytes->size()), voice);
  }
  // The delegates run only for changes made on the GUI side (a raw write from the parameter
  // notifies the inputs, not the output's own delegates).
  if (perVoice)
    output->AddDelegate(new GuiPinUpdateDelegate_D(
        [this](std::int32_t h, std::int32_t f, std::int32_t v) { WriteBack(h, f, v); }, handle,
        field));
  else
    output->AddDelegate(new GuiPinUpdateDelegate_B(
        [this](std::int32_t h, std::int32_t f) { WriteBack(h, f, 0); }, handle, field));
  // The index must be new, which the rising counter provides: on a taken one the map would refuse
  // the pin after release() had given it up, and nothing would delete it.
  HasGuiPins::AddPin(nextIndex_++, made.release(), true);
  outputs_[{handle, field}] = Output{output, perVoice};
  return output;
}

void GuiPatchAutomator::WriteBack(std::int32_t handle, std::int32_t field, std::int32_t voice) {
  IGuiPin* output = OutputOf(handle, field);
  IGuiHostParameter* parameter = host_.GetGuiParameter(handle);
  if (output == nullptr || parameter == nullptr) return;
  void* data = nullptr;
  std::int32_t size = 0;
  // An empty text or blob comes out as null and 0 and is still passed to SetField; free accepts
  // the null.
  output->GetRaw(&data, &size, voice);
  // If the host reports this change back before SetField returns, a GuiPinOut is still inside its
  // own SetValue and drops the nested set.
  parameter->SetField(field, data, size, voice, -1);
  std::free(data);
}

void GuiPatchAutomator::OnParameterFieldChanged(std::int32_t handle, std::int32_t field,
                                                std::int32_t voice, const void* data,
                                                std::int32_t size) {
  const auto it = outputs_.find({handle, field});
  if (it == outputs_.end()) return;
  // A single-value pin shows voice 0; other voices of a polyphonic parameter are not its own.
  if (it->second.perVoice || voice == 0) it->second.pin->SetFromRaw(data, size, voice);
}

}  // namespace quillon
