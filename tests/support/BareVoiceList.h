#pragma once
// A voice list whose structure does nothing: no clones, no wiring, no service modules. Tests and
// benchmarks derive from it to hold voices, overriding only what they exercise. Test thread only.

#include <cstdint>
#include <memory>

#include "engine/voices/VoiceList.h"

namespace quillon::test {

class BareVoiceList : public VoiceList {
 public:
  void ResolveProxyPlugs() override {}
  ug_base* GetParameterSetter() override { return nullptr; }
  ug_base* ExistingParameterSetter() override { return nullptr; }
  std::int64_t TranslateTime(IDspStructure*, std::int64_t time) override { return time; }

 protected:
  std::unique_ptr<ug_base> CloneModule(ug_base&, CloneMap&) override { return nullptr; }
  std::unique_ptr<ug_base> CloneModuleInto(ug_base&, CloneMap&) override { return nullptr; }
  void ConnectCloneLikeOriginal(ug_base&, ug_base&, CloneMap&) override {}
  void ConnectCloneOutputs(ug_base&, ug_base&, CloneMap&) override {}
  void ThrowOnPolyphonicPath(ug_base&) override {}
  void MarkModulePolyphonicUpstream(ug_base&) override {}
  void PropagateModuleVoiceUpstream(ug_base&, std::int32_t) override {}
  void InsertModuleVoiceMutes(ug_base&) override {}
  void ApplyModuleDescribedDefaults(ug_base&) override {}
  void RunModulePostSortStep(ug_base&) override {}
  IVoiceListener* ModulePatchManager(ug_base&) override { return nullptr; }
  bool IsDrumTrigger(ug_base&) override { return false; }
  void AssignDrumVoices(ug_base&) override {}
  bool IsPatchAutomator(ug_base&) override { return false; }
  ug_base* CreateVoiceMonitor(Voice&, ug_base&) override { return nullptr; }
};

}  // namespace quillon::test
