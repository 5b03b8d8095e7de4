#pragma once
// Bridges the GUI variable of an older-SDK GUI plug and the patch parameter that owns its value:
// typed input pins bound through the panel's patch automation, and an add-in on the plug's
// variable. Parameter -> pin -> variable (not echoed back to the add-in); variable -> add-in ->
// pin -> parameter. The metadata (enum list, file extension, range) follows both ways when the
// plug addresses the parameter's value field.
//
// One kind per plug datatype: enum (0), text (1), bool (4), float (6), int (8); others get none.
// Owned by nobody: a mapper deletes itself when its value pin loses its connection (the
// automation went), and nothing touches it after that. GUI thread only.

#include <cstdint>

#include "document/features/FeatureAddins.h"
#include "panel/mappers/control_mapper.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/HasGuiPins.h"

namespace quillon {

class GuiPatchAutomator;

// Binds a new mapper of the plug's datatype to `variable` and to field `field` of the parameter
// `handle`; the mapper answered lives on its own. Null when the datatype has no kind, the
// variable is not of the kind's type, or the value field binds nothing (nothing is left behind).
control_mapper* CreatePatchMemMapper(std::int32_t plugDatatype, generic_feature& variable,
                                     GuiPatchAutomator& automator, std::int32_t handle,
                                     std::int32_t field);

// T, M: the plug variable's value and metadata; V: the value pin's type; S: the second pin's.
template <class T, class M, class V, class S>
class control_mapper_sdk2_patchmem : public control_mapper, public HasGuiPins, public has_features {
 public:
  control_mapper_sdk2_patchmem();

  // Attaches the add-in, then binds the value pin, then (field 0 only) the metadata pins.
  bool Bind(generic_feature& variable, GuiPatchAutomator& automator, std::int32_t handle,
            std::int32_t field);

  void OnControlValueChanged(generic_control* control) override;
  void OnControlMetadataChanged(generic_control* control) override;
  // Pin 0: into the variable; 1 and 2: into its metadata.
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override;

 protected:
  virtual std::int32_t ValueField(std::int32_t field) const { return field; }
  virtual void BindMetadata(GuiPatchAutomator& automator, std::int32_t handle);
  virtual void MetadataToPins();
  virtual void PinsToMetadata();
  // The plug's variable, when it can take metadata edits.
  variable<T, M>* Variable() const { return dynamic_cast<variable<T, M>*>(addin_.Feature()); }

  GuiPinIn<V> value_;
  GuiPinIn<S> second_;
  control_addin<T, M> addin_{this};
};

class control_mapper_sdk2_patchmem_float final
    : public control_mapper_sdk2_patchmem<float, MetaData_ranged<float>, float, float> {
 public:
  control_mapper_sdk2_patchmem_float();

 protected:
  // The value pin always binds the value field.
  std::int32_t ValueField(std::int32_t) const override { return 0; }
  void BindMetadata(GuiPatchAutomator& automator, std::int32_t handle) override;
  void MetadataToPins() override;
  void PinsToMetadata() override;

 private:
  GuiPinIn<float> maximum_;
};

}  // namespace quillon
