/*
 * Parameters are made on first request and host controls when a test sets them; both live in maps
 * and draw handles from one rising counter. Saving and loading move a single int32, the current
 * program. The scope installs its factory on construction and puts the previous one back on
 * destruction, so nested scopes must end in reverse order.
 */
#include "tests/document/PatchManagerStandIn.h"

#include "engine/module/ParameterDescription.h"
#include "platform/archive/CArchive.h"

namespace quillon::test {

QUILLON_IMPLEMENT_SERIAL(PatchManagerStandIn, platform::CObject, 1)

IPatchParameter* PatchManagerStandIn::GetOrCreateParameter(
    CUG& owner, const ParameterDescription& description) {
  // Indexing inserts an empty slot for a new key, so a repeated request returns the same object
  // and uses up no handle.
  auto& slot = parameters[{&owner, description.id}];
  if (!slot) slot = std::make_unique<ParameterStandIn>(nextHandle++, 0);
  return slot.get();
}

IPatchParameter* PatchManagerStandIn::FindParameter(CUG& owner, std::int32_t parameterId) {
  const auto it = parameters.find({&owner, parameterId});
  return it == parameters.end() ? nullptr : it->second.get();
}

IPatchParameter* PatchManagerStandIn::GetHostControlParameter(std::int32_t hostControl, bool,
                                                              CUG& owner) {
  // The create flag is ignored: a pair the test has not set gives null.
  const auto it = hostControls.find({hostControl, &owner});
  return it == hostControls.end() ? nullptr : it->second.get();
}

// A negative id matches every parameter of the owner.
void PatchManagerStandIn::RemoveModuleParameters(CUG& owner, std::int32_t parameterId) {
  std::erase_if(parameters, [&](const auto& entry) {
    return std::get<0>(entry.first) == &owner &&
           (parameterId < 0 || std::get<1>(entry.first) == parameterId);
  });
}

// Setting a pair again destroys the earlier object, so pointers fetched before are no longer
// valid.
void PatchManagerStandIn::SetHostControl(std::int32_t hostControl, CUG* owner, std::int32_t value) {
  hostControls[{hostControl, owner}] = std::make_unique<ParameterStandIn>(nextHandle++, value);
}

void PatchManagerStandIn::SavePatchMemory(platform::CArchive& ar, bool) { ar << program; }

bool PatchManagerStandIn::LoadPatchMemory(platform::CArchive& ar, bool) {
  std::int32_t read = 0;
  ar >> read;
  program = read;
  return true;
}

PatchManagerStandInScope::PatchManagerStandInScope()
    : previous_(InstallPatchManagerFactory(
          [](CContainer&) -> IPatchManager* { return new PatchManagerStandIn; })) {}

PatchManagerStandInScope::~PatchManagerStandInScope() { InstallPatchManagerFactory(previous_); }

}  // namespace quillon::test
