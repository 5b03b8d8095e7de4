#pragma once
// How a panel control reaches the patch parameter behind one of its plugs, and how its faces show
// it. The module's patch manager finds the parameter (IPatchManager::FindParameter) and hands out
// its GUI side: numbered fields (patch_field in document/patchlink/PatchFields.h) read and written
// as bytes. A face's pin follows a field through the patch automator of the panel that shows it
// (BindToField); document code that must hear every change of the value, shown or not, keeps a
// ParameterFollower. Parameters come and go with the patch memory, so a control looks its
// parameter up afresh each time and keeps none. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "patches/IGuiHost.h"

namespace quillon {

class CUG;
class CVisualOb;
class IGuiPin;
class IPatchParameter;
class IPlug;

// The parameter of `module` with that id; null for a negative id, for none, and outside a
// structure with patch memory.
IPatchParameter* FindModuleParameter(CUG& module, std::int32_t parameterId);
// The fields of the parameter that `plug` of `module` names: parameter 0 when the plug is null or
// names none. Null without one.
IGuiHostParameter* ControlParameterFields(CUG& module, IPlug* plug);

// Reads and writes of voice 0; patch -1 is the current one. A missing parameter reads as the
// fallback, nothing or 0, and takes no write.
// A 4-byte float field; the fallback when the field holds no float.
float FloatField(IGuiHostParameter* parameter, std::int32_t field, std::int32_t patch,
                 float fallback);
// The value (field 0) as text: its UTF-16 code units, empty when it holds none.
std::u16string TextOfValue(IGuiHostParameter* parameter, std::int32_t patch);
// The value (field 0): a float, an int32 (an enum's item value) or a text, in its raw form.
void SetValueField(IGuiHostParameter* parameter, std::int32_t patch, float value);
void SetValueField(IGuiHostParameter* parameter, std::int32_t patch, std::int32_t value);
void SetValueField(IGuiHostParameter* parameter, std::int32_t patch, const std::u16string& text);

// The GUI fields of a parameter the patch manager found; null for none.
IGuiHostParameter* GuiFieldsOf(IPatchParameter* parameter);

// Binds a face's input `pin` to the field of `parameter` through the patch automator of the panel
// holding `panel` (`polyphonic`: a pin with a value per voice); false, the pin left unbound,
// without either (a panel without patch memory).
bool BindToField(CVisualOb* panel, IGuiHostParameter* parameter, std::int32_t field, IGuiPin& pin,
                 bool polyphonic = false);

// Calls its function on every change of one parameter's value (field 0, voice 0) from anywhere:
// a face, the host, a program change, the DSP side. Registered with the manager while it follows
// something; the manager belongs to the follower's structure or one around it, which outlives
// the structure's controls.
class ParameterFollower final : public IGuiHostClient {
 public:
  explicit ParameterFollower(std::function<void()> changed) : changed_(std::move(changed)) {}
  ~ParameterFollower() override { StopFollowing(); }
  ParameterFollower(const ParameterFollower&) = delete;
  ParameterFollower& operator=(const ParameterFollower&) = delete;

  // Follows `parameter` of `module`'s patch manager from now on; null follows nothing.
  void Follow(CUG& module, IGuiHostParameter* parameter);
  void StopFollowing() { Register(nullptr, nullptr); }

  void OnParameterFieldChanged(std::int32_t handle, std::int32_t field, std::int32_t voice,
                               const void* data, std::int32_t size) override;

 private:
  void Register(IGuiHost* host, IGuiHostParameter* parameter);

  std::function<void()> changed_;
  IGuiHost* host_ = nullptr;
  std::int32_t handle_ = -1;
};

}  // namespace quillon
