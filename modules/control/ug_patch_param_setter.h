#pragma once
// "QN Patch Parameter Setter": the source of every module input fed by a patch parameter or by a
// host control in its structure. Each bound input gets one output plug here (inputs fed by the
// same host control share one); the parameter or host control sends its values through that plug.
// Plugs 2 and 3 are fixed: the structure's virtual voice id and gate, for parameters automated by
// them.
//
// Threads: binding while the graph is built; Open and events on the audio thread.

#include <cstdint>
#include <vector>

#include "engine/container/ServiceModules.h"
#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_patch_param_setter : public ug_base, public IParameterSetter {
 public:
  ug_patch_param_setter();
  ug_base* Create() override { return new ug_patch_param_setter; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void HandleEvent(TimedEvent* event) override;
  void AllocateBuffers() override { AllocateAllPlugBuffers(); }
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;

  // `input` gets its source plug here, registered with the host control or the parameter of
  // handle `id`; the plug's value goes out when the setter opens.
  void ConnectHostControl(std::int32_t id, UPlug* input) override { Bind(id, input); }
  void ConnectParameter(std::int32_t id, UPlug* input) { Bind(id, input); }

 private:
  struct Binding {
    std::int32_t id;
    std::size_t plug;  // position in Plugs(), the same in every clone
  };
  void Bind(std::int32_t id, UPlug* input);
  void Register(std::int32_t id, UPlug* plug);
  void RouteVoiceOutputs();

  std::int32_t voiceId_ = 0;
  float gate_ = 0.0f;
  bool voiceOutputsRouted_ = false;
  std::vector<Binding> bindings_;
};

}  // namespace quillon
