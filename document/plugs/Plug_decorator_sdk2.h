#pragma once
// The GUI-side binding of a pin (rank 30): over every GUI-side pin of a built-in module type and
// every pin an older-SDK module declares at run time. It gives a wired auto-duplicating parameter
// output a parameter id of its own (-1 on the spare) and, when its parameter is connected, binds
// a parameter output to patch automation. It holds the pin's GUI value: the feature the owning
// module names for the pin (CUG::GetPinFeature), else one of the pin's datatype made and owned
// here (a value for an output, a control for an input, both telling the module). An owned value
// starts, unannounced, from the plug's default text, with the enum list of the description
// below (an enum) or the plug's file extension (a text) as its metadata. An input's
// control follows the value at the far end of its first wire, joined when the wire is added or
// the module connects its parameters, and left when the wire goes. An output's value starts from
// the plug's default text when the module connects its parameters, and follows later defaults.
//
// Persistent as "Plug_decorator_sdk2", schema 1: the decorator part, then from file version
// 111380 the int32 parameter id. GUI thread only.

#include <cstdint>
#include <memory>

#include "document/features/generic_feature.h"
#include "document/plugs/PlugDescriptionDecorator.h"

namespace quillon {

class Plug_decorator_sdk2 final : public PlugDescriptionDecorator {
  QUILLON_DECLARE_DYNAMIC(Plug_decorator_sdk2)

 public:
  Plug_decorator_sdk2() = default;
  void Serialize(platform::CArchive& ar) override;
  std::int32_t GetRank() override { return kRankSdk2; }

  // The description's id; for an auto-duplicating parameter pin the decorator's own.
  std::int32_t GetParameterId(IPlug& plug) override;
  // The pin's value (generic_feature*) or control (generic_control*); null when it has none.
  void* GetGuiVariable(IPlug& plug) override;
  void* GetGuiControl(IPlug& plug) override;
  // An output's value text and enum list come from its value (the list through the module's
  // GetEnumListText); anything else is forwarded.
  std::u16string GetValueText(IPlug& plug) override;
  std::u16string GetMetadata(IPlug& plug) override;
  // Binds the holder and forwards; on connect the output takes the plug's default; then a
  // parameter output that is not spare is bound to patch automation (so the parameter's value
  // wins over the default) and the input's control joins the value its wire leads from.
  void OnConnectParameter(IPlug& plug, bool flag) override;
  void OnLineAdded(IPlug& plug, ILine* line) override;
  void ConnectGuiLinks(IPlug& plug) override;
  void DetachGuiControl(IPlug& plug) override;
  // Forwards; an output's value then takes the new default.
  void SetDefault(IPlug& plug, const std::u16string& text) override;

  void SetOwnParameterId(std::int32_t id) { parameterId_ = id; }

 private:
  void Bind(IPlug& plug);
  void LeaveFollowed();

  std::int32_t parameterId_ = -1;
  bool bound_ = false;
  generic_feature* variable_ = nullptr;
  generic_control* control_ = nullptr;
  std::unique_ptr<generic_feature> ownVariable_;
  std::unique_ptr<generic_control> ownControl_;
};

}  // namespace quillon
