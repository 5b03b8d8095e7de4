#pragma once
// The volt meter's face: a black text label showing its control's value text. The DSP side writes
// the value into a patch parameter, so the label listens to the patch manager for that parameter's
// value field and re-reads the control's text on each change. It registers for its own lifetime;
// the panel (and with it this face) goes before the document and its patch manager.
// GUI thread only.

#include <cstdint>

#include "panel/controls/labels/CMyTextLabel.h"
#include "patches/IGuiHost.h"

namespace quillon {

class CPatchManager;
class PatchParameter_base;

class VoltMeterLabel final : public CMyTextLabel, public IGuiHostClient {
 public:
  // Null `manager`: the label shows the value only when told through its watcher.
  explicit VoltMeterLabel(CPatchManager* manager);
  ~VoltMeterLabel() override;
  VoltMeterLabel(const VoltMeterLabel&) = delete;
  VoltMeterLabel& operator=(const VoltMeterLabel&) = delete;

  // The parameter whose value changes refresh the text; null follows nothing.
  void FollowParameter(PatchParameter_base* parameter);

  void OnParameterFieldChanged(std::int32_t handle, std::int32_t field, std::int32_t voice,
                               const void* data, std::int32_t size) override;

 private:
  CPatchManager* manager_;
  std::int32_t handle_ = -1;
};

}  // namespace quillon
