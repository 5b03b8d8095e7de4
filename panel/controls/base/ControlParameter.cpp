/*
 * Reaches a module's patch parameter through its patch manager and turns raw field bytes into
 * floats and texts and back. A lookup runs from module to manager to parameter to GUI fields, and
 * each step passes a null on, so a control outside patch memory ends up with fallbacks and ignored
 * writes. Faces are bound by the parameter's handle, and ParameterFollower picks its notices out
 * of the host's stream by handle too, while registered with at most one host at a time.
 */
#include "panel/controls/base/ControlParameter.h"

#include "document/modules/CUG.h"
#include "document/patchlink/IPatchManager.h"
#include "document/patchlink/PatchFields.h"
#include "panel/patchauto/PatchAutomationDecorator_ui.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "registry/IPlug.h"

namespace quillon {

namespace {
constexpr std::int32_t kControlVoice = 0;
}  // namespace

IPatchParameter* FindModuleParameter(CUG& module, std::int32_t parameterId) {
  IPatchManager* manager = module.GetPatchManager();
  return manager ? manager->FindParameter(module, parameterId) : nullptr;
}

IGuiHostParameter* ControlParameterFields(CUG& module, IPlug* plug) {
  // Id 0 is a valid parameter, so only a negative id counts as naming none: a plug with id 3 gives
  // 3, one with -1 gives 0.
  const std::int32_t id = plug && plug->GetParameterId() >= 0 ? plug->GetParameterId() : 0;
  return GuiFieldsOf(FindModuleParameter(module, id));
}

float FloatField(IGuiHostParameter* parameter, std::int32_t field, std::int32_t patch,
                 float fallback) {
  const FieldBytes bytes =
      parameter ? parameter->GetField(field, kControlVoice, patch) : std::nullopt;
  // The size is the only check, so the caller must know that the field holds a float: a 4-byte
  // integer would pass and have its bits read as one.
  if (!bytes || bytes->size() != sizeof(float)) return fallback;
  float value;
  std::memcpy(&value, bytes->data(), sizeof value);
  return value;
}

std::u16string TextOfValue(IGuiHostParameter* parameter, std::int32_t patch) {
  const FieldBytes bytes =
      parameter ? parameter->GetField(patch_field::kValue, kControlVoice, patch) : std::nullopt;
  if (!bytes) return {};
  // Only whole code units count: 7 bytes give 3 characters and the odd byte is dropped.
  std::u16string text(bytes->size() / sizeof(char16_t), u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes->data(), text.size() * sizeof(char16_t));
  return text;
}

void SetValueField(IGuiHostParameter* parameter, std::int32_t patch, float value) {
  if (parameter)
    parameter->SetField(patch_field::kValue, &value, sizeof value, kControlVoice, patch);
}

void SetValueField(IGuiHostParameter* parameter, std::int32_t patch, std::int32_t value) {
  if (parameter)
    parameter->SetField(patch_field::kValue, &value, sizeof value, kControlVoice, patch);
}

// The length is passed in bytes and without a terminator: 3 characters are 6 bytes, an empty text
// is 0.
void SetValueField(IGuiHostParameter* parameter, std::int32_t patch, const std::u16string& text) {
  if (parameter)
    parameter->SetField(patch_field::kValue, text.data(),
                        static_cast<std::int32_t>(text.size() * sizeof(char16_t)), kControlVoice,
                        patch);
}

IGuiHostParameter* GuiFieldsOf(IPatchParameter* parameter) {
  return parameter ? parameter->GuiParameter() : nullptr;
}

bool BindToField(CVisualOb* panel, IGuiHostParameter* parameter, std::int32_t field, IGuiPin& pin,
                 bool polyphonic) {
  GuiPatchAutomator* automator = parameter ? FindPatchAutomator(panel) : nullptr;
  return automator && automator->AddPin(parameter->GetHandle(), field, pin, polyphonic);
}

void ParameterFollower::Follow(CUG& module, IGuiHostParameter* parameter) {
  IPatchManager* manager = parameter ? module.GetPatchManager() : nullptr;
  Register(manager ? manager->GuiHost() : nullptr, parameter);
}

void ParameterFollower::Register(IGuiHost* host, IGuiHostParameter* parameter) {
  if (!host) parameter = nullptr;
  // Set before the hosts are compared, so a move to another parameter of the same host needs no
  // new registration.
  handle_ = parameter ? parameter->GetHandle() : -1;
  if (host == host_) return;
  if (host_) host_->UnregisterGuiClient(this);
  host_ = host;
  if (host_) host_->RegisterGuiClient(this);
}

void ParameterFollower::OnParameterFieldChanged(std::int32_t handle, std::int32_t field,
                                                std::int32_t voice, const void*, std::int32_t) {
  // The test for a negative handle_ keeps a notice carrying -1 from matching while nothing is
  // followed. The callback gets no value and has to read the field itself.
  if (handle_ >= 0 && handle == handle_ && field == patch_field::kValue && voice == kControlVoice)
    changed_();
}

}  // namespace quillon
