#pragma once
// The service hooks of a patch structure answered as a structure without the services would:
// no parameter watcher, no host controls, no MIDI automator output, no patch automator and no
// plug-in program. `Base` is IPatchStructure or one of its implementations; stand-ins derive from
// this and supply the rest.

#include <cstdint>
#include <string>

#include "engine/patch/IPatchStructure.h"

namespace quillon::test {

template <typename Base>
class QuietPatchServices : public Base {
 public:
  using Base::Base;

  void AddWatchPin(dsp_patch_parameter_base*, UPlug*) override {}
  bool RouteHostControl(std::int32_t, UPlug*) override { return false; }
  bool HasMidiAutomatorOutput() override { return false; }
  void SendControllerForParameter(float, std::int32_t, std::int32_t, const std::u16string&,
                                  std::int32_t, std::int32_t*) override {}
  void SendProgramChange(std::int32_t) override {}
  void RequestHostTimeInfo() override {}
  void SetPatchAutomatorChannel(std::int32_t) override {}
  void SetPluginProgram(std::int32_t, ChangeStamp) override {}
};

}  // namespace quillon::test
