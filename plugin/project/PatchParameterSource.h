/*
 * Wraps one parameter by reference for the adapter's whole life without owning it, so the
 * parameter must outlive the adapter. Names, values and most flags are asked of the parameter on
 * each call, while the handle is read once.
 */
#pragma once
// One editor-side patch parameter as the host sees it (HostParameterSource over
// PatchParameter_base). GUI thread; Handle from any thread.

#include "plugin/project/HostStructure.h"

namespace quillon {

class PatchParameter_base;

class PatchParameterSource final : public HostParameterSource {
 public:
  explicit PatchParameterSource(PatchParameter_base& parameter) : parameter_(parameter) {}

  std::u16string GetName() const override;
  std::u16string ValueText() const override;
  float GetNormalized() const override;
  void SetNormalized(float value) override;
  void SetNormalizedIn(std::int32_t patch, float value, bool toDsp) override;
  void SetNormalizedNumbered(std::int32_t patch, float value, bool toDsp,
                             ChangeStamp stamp) override;
  float GetNormalizedIn(std::int32_t patch) const override;
  ChangeStamp StampOf(std::int32_t patch) const override;
  // True because StampOf is overridden to give the parameter's own numbers.
  bool NumbersChanges() const override { return true; }
  bool IsProgram() const override;
  std::int32_t PatchFor(std::int32_t program) const override;
  bool IsPersistent() const override;
  bool IsPrivate() const override;
  bool IsHostAutomatable() const override;
  bool EchoesHostChanges() const override { return false; }
  bool NoAutomation() const override;
  void SetHostIndex(std::int32_t index) override;
  std::int32_t Handle() const override { return handle_; }

 private:
  PatchParameter_base& parameter_;
  // Must stay declared after parameter_: members are initialised in that order, and HandleOf reads
  // through the reference. Being a constant copy, it lets Handle answer without touching the
  // parameter.
  const std::int32_t handle_ = HandleOf(parameter_);
  static std::int32_t HandleOf(const PatchParameter_base& parameter);
};

}  // namespace quillon
