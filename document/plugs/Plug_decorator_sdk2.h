#pragma once
// The GUI-side binding of a pin (rank 30): over every GUI-side pin of a built-in module type and
// every pin an older-SDK module declares at run time. It gives a wired auto-duplicating parameter
// output a parameter id of its own (-1 on the spare) and, when its parameter is connected, binds
// a parameter output to patch automation. The GUI value holders (variable or control) are made by
// the panel layer, which does not exist here: both stay null.
//
// Persistent as "Plug_decorator_sdk2", schema 1: the decorator part, then from file version
// 111380 the int32 parameter id. GUI thread only.

#include <cstdint>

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
  void* GetGuiVariable(IPlug&) override { return nullptr; }
  void* GetGuiControl(IPlug&) override { return nullptr; }
  // Forwards, then binds a parameter output that is not spare to patch automation.
  void OnConnectParameter(IPlug& plug, bool flag) override;

  void SetOwnParameterId(std::int32_t id) { parameterId_ = id; }

 private:
  std::int32_t parameterId_ = -1;
};

}  // namespace quillon
