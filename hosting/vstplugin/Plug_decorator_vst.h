#pragma once
// Names the audio plug of a hosted plug-in ("VST Plugin"): the label the plug-in gives the input
// or output (effGetInputProperties / effGetOutputProperties), else "Input" or "Output".
//
// Persistent as "Plug_decorator_vst", schema 1: the base decorator's record. GUI thread only.

#include <cstdint>

#include "document/plugs/PlugDescriptionDecorator.h"

namespace quillon {

class Plug_decorator_vst final : public PlugDescriptionDecorator {
  QUILLON_DECLARE_DYNAMIC(Plug_decorator_vst)

 public:
  Plug_decorator_vst() = default;
  std::int32_t GetRank() override { return kRankNamable; }
  std::u16string GetName(IPlug& plug) override;
};

}  // namespace quillon
