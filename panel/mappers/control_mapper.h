#pragma once
// Control mappers: between a skinned bitmap control (its position, 0..1) and a patch parameter.
// control_mapper_bmc serves one control (or none) through the face interface below.
// GUI thread only.

#include <string>

namespace quillon {

// What a mapper needs of the control it serves.
class MappedControl {
 public:
  virtual ~MappedControl() = default;
  virtual void SetPosition(float position) = 0;
};

class control_mapper {
 public:
  virtual ~control_mapper() = default;
};

class control_mapper_bmc : public control_mapper {
 public:
  explicit control_mapper_bmc(MappedControl* control = nullptr) : control_(control) {}
  // The control moved to `position`.
  virtual void SetFromControl(float position) = 0;
  // The position the control should show.
  virtual float GetForControl() { return 0.0f; }
  virtual std::u16string GetText() { return {}; }
  MappedControl* Control() const { return control_; }
  void SetControl(MappedControl* control) { control_ = control; }

 private:
  MappedControl* control_;
};

}  // namespace quillon
