#pragma once
// "QN Default Setter": the constant source of every unconnected input that has a default. Its
// plugs are outputs added while the graph is built (UPlug::SetDefault); it sends each once when
// the engine starts (audio as a one-off state) and then sleeps for good. An input fed only by it
// does not count as connected (DspFlag::defaultSetter).

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_default_setter : public ug_base {
 public:
  ug_default_setter();
  ug_base* Create() override { return new ug_default_setter; }
  std::int32_t Open() override;
  void AllocateBuffers() override { AllocateAllPlugBuffers(); }
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;
};

}  // namespace quillon
