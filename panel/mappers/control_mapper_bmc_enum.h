#pragma once
// Lets a bitmap control stand for an enumerated parameter: in mode 3 its position moves over the
// whole list (index / (count - 1)); with an item it stands for that one value (1.0 while the
// parameter holds it; a press selects it); otherwise a press steps to the next value (mode 1) or
// the previous one (any other mode), wrapping at the ends, a value not in the list counting as
// absent (next: the first; previous: the last). A release (position 0) changes nothing.
// The parameter may go away first: the mapper then does nothing. GUI thread only.

#include <cstdint>
#include <string>

#include "panel/controls/ParamWatcher.h"
#include "panel/mappers/control_mapper.h"

namespace quillon {

class control_mapper_bmc_enum final : public control_mapper_bmc, public ParamWatcher {
 public:
  static constexpr std::int32_t kWholeList = 3;
  static constexpr std::int32_t kStepForward = 1;

  control_mapper_bmc_enum(generic_parameter* parameter, std::int32_t mode, std::u16string item,
                          MappedControl* control = nullptr);

  void SetFromControl(float position) override;
  float GetForControl() override;
  std::u16string GetText() override;
  void OnParameterChanged() override;

 private:
  bool StandsForItem() const { return !item_.empty() && Control() != nullptr; }
  // The value a press steps to from the parameter's current one; false for a list without entries.
  bool SteppedValue(std::int32_t& out);

  std::int32_t mode_;
  std::u16string item_;
  float pending_ = -1.0f;  // the position of a mode-3 change under way
};

}  // namespace quillon
