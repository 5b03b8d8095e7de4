/*
 * Passes the host's questions and changes on to the wrapped parameter. Reads of a value are fixed
 * to voice 0, and the patch is either the current one or the number the caller gives. No value is
 * kept here, so an answer is as fresh as the parameter itself.
 */
#include "plugin/project/PatchParameterSource.h"

#include "engine/module/HostControls.h"
#include "patches/PatchParameter_base.h"

namespace quillon {

namespace {
constexpr std::int32_t kCurrentPatch = -1;
}  // namespace

std::int32_t PatchParameterSource::HandleOf(const PatchParameter_base& parameter) {
  // The cast to the base needs the full type of PatchParameter_base, which the header only
  // declares, so this body belongs here.
  return static_cast<const UniqueSnowflake&>(parameter).GetHandle();
}

std::u16string PatchParameterSource::GetName() const { return parameter_.Name(); }

std::u16string PatchParameterSource::ValueText() const { return parameter_.ValueText(); }

float PatchParameterSource::GetNormalized() const {
  return parameter_.GetNormalized(kCurrentPatch, 0);
}

void PatchParameterSource::SetNormalized(float value) { parameter_.SetNormalized(value); }

void PatchParameterSource::SetNormalizedIn(std::int32_t patch, float value, bool toDsp) {
  parameter_.SetNormalizedIn(patch, value, toDsp);
}

void PatchParameterSource::SetNormalizedNumbered(std::int32_t patch, float value, bool toDsp,
                                                 ChangeStamp stamp) {
  // Hands the change number on with the value; the inherited version would drop it.
  parameter_.SetNormalizedIn(patch, value, toDsp, stamp);
}

float PatchParameterSource::GetNormalizedIn(std::int32_t patch) const {
  return parameter_.GetNormalized(patch, 0);
}

ChangeStamp PatchParameterSource::StampOf(std::int32_t patch) const {
  return parameter_.StampOf(patch);
}

std::int32_t PatchParameterSource::PatchFor(std::int32_t program) const {
  return parameter_.PatchOf(program);
}

bool PatchParameterSource::IsProgram() const { return parameter_.HostControl() == kHcProgram; }

bool PatchParameterSource::IsPersistent() const { return parameter_.IsPersistent(); }

bool PatchParameterSource::IsPrivate() const { return parameter_.IsPrivate(); }

bool PatchParameterSource::IsHostAutomatable() const { return parameter_.IsHostAutomatable(); }

// Any value but zero counts as set, so 2 answers true just as 1 does.
bool PatchParameterSource::NoAutomation() const { return parameter_.NoAutomation() != 0; }

void PatchParameterSource::SetHostIndex(std::int32_t index) {
  parameter_.SetHostParameterIndex(index);
}

}  // namespace quillon
