#pragma once
// The least patch manager for document tests: parameters with handles from a counter, host
// controls answered from a table the test fills, programs and names kept in memory. Projects of
// the test writer carry no patch-manager record, so structures make theirs through the factory.
// Installed as the patch-manager factory while a PatchManagerStandInScope lives. Test thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "document/patchlink/IPatchManager.h"
#include "platform/archive/CObject.h"

namespace quillon::test {

class ParameterStandIn final : public IPatchParameter {
 public:
  ParameterStandIn(std::int32_t handle, std::int32_t value) : handle(handle), value(value) {}
  std::int32_t GetHandle() const override { return handle; }
  std::int32_t GetIntValue() override { return value; }
  void SetEnumList(const std::u16string& list) override { enumList = list; }

  std::int32_t handle;
  std::int32_t value;
  std::u16string enumList;
};

class PatchManagerStandIn final : public platform::CObject, public IPatchManager {
  QUILLON_DECLARE_DYNAMIC(PatchManagerStandIn)

 public:
  PatchManagerStandIn() = default;

  platform::CObject& AsObject() override { return *this; }
  void SetStructure(CContainer* s) override { structure = s; }
  IPatchParameter* GetOrCreateParameter(CUG& owner,
                                        const ParameterDescription& description) override;
  IPatchParameter* FindParameter(CUG& owner, std::int32_t parameterId) override;
  IPatchParameter* GetHostControlParameter(std::int32_t hostControl, bool create,
                                           CUG& owner) override;
  void ConnectPlugToAutomation(IPlug& plug) override { automated.push_back(&plug); }
  void RemoveModuleParameters(CUG& owner, std::int32_t parameterId) override;
  void RegisterHandles(HandleRegistry&, bool) override {}
  void BuildDspPatchManager(ug_container&) override { ++dspBuilds; }
  std::int32_t GetProgram() override { return program; }
  void SetProgram(std::int32_t p) override { program = p; }
  void TakeProgram(std::int32_t p, ChangeStamp) override { program = p; }
  void FollowDspProgram(std::int32_t p, ChangeStamp) override { program = p; }
  std::u16string GetProgramName(std::int32_t p) override { return names[p < 0 ? program : p]; }
  void SetProgramName(const std::u16string& name, std::int32_t p) override {
    names[p < 0 ? program : p] = name;
  }
  void CopyCurrentToPrograms(std::int32_t first, std::int32_t last) override {
    copied = {first, last};
  }
  // The memory is the current program, one int32.
  void SavePatchMemory(platform::CArchive& ar, bool) override;
  bool LoadPatchMemory(platform::CArchive& ar, bool) override;

  // Host-control values the settings read, by (host control, owner).
  void SetHostControl(std::int32_t hostControl, CUG* owner, std::int32_t value);

  CContainer* structure = nullptr;
  std::int32_t program = 0;
  std::map<std::int32_t, std::u16string> names;
  std::map<std::tuple<CUG*, std::int32_t>, std::unique_ptr<ParameterStandIn>> parameters;
  std::map<std::tuple<std::int32_t, CUG*>, std::unique_ptr<ParameterStandIn>> hostControls;
  std::vector<IPlug*> automated;
  std::int32_t dspBuilds = 0;
  std::pair<std::int32_t, std::int32_t> copied{-1, -1};
  std::int32_t nextHandle = 5000;
};

// Installs the stand-in's factory, and puts back the one it replaced (the wired one, if any).
class PatchManagerStandInScope {
 public:
  PatchManagerStandInScope();
  ~PatchManagerStandInScope();
  PatchManagerStandInScope(const PatchManagerStandInScope&) = delete;
  PatchManagerStandInScope& operator=(const PatchManagerStandInScope&) = delete;

 private:
  PatchManagerFactory previous_;
};

}  // namespace quillon::test
