/*
 * Ties a plug variable to patch memory through pins held by a GUI automator. Bind attaches the
 * variable and adds the pins; from then on a change of the variable goes to the pins, and a pin
 * update goes back to the variable or its metadata. The template covers enum, text, bool and
 * integer values, and the float mapper adds a third pin for its range. A mapper owns itself once
 * bound and ends when its value pin disconnects.
 */
#include "panel/mappers/control_mapper_sdk2_patchmem.h"

#include <memory>
#include <string>

#include "document/patchlink/PatchFields.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "panel/pins/GuiPinDelegates.h"

namespace quillon {

namespace {
// Each number is given to a pin and its update delegate, and returns as the index in
// OnGuiPinUpdate.
constexpr std::int32_t kValuePin = 0, kSecondPin = 1, kThirdPin = 2;

using EnumMapper =
    control_mapper_sdk2_patchmem<std::int16_t, MetaData_enum, std::int32_t, std::u16string>;
using TextMapper =
    control_mapper_sdk2_patchmem<std::u16string, MetaData_filename, std::u16string, std::u16string>;
using BoolMapper = control_mapper_sdk2_patchmem<bool, MetaData_none, bool, std::int32_t>;
using IntMapper =
    control_mapper_sdk2_patchmem<std::int32_t, MetaData_none, std::int32_t, std::int32_t>;

template <class Mapper>
control_mapper* Make(generic_feature& variable, GuiPatchAutomator& automator, std::int32_t handle,
                     std::int32_t field) {
  auto mapper = std::make_unique<Mapper>();
  // A failed Bind destroys the mapper through the unique_ptr, so the caller gets null and nothing
  // to clean up.
  if (!mapper->Bind(variable, automator, handle, field)) return nullptr;
  return mapper.release();  // from now on it deletes itself
}
}  // namespace

// The returned pointer is not the caller's to delete, because the mapper deletes itself. A
// datatype without a case gives null before anything is made.
control_mapper* CreatePatchMemMapper(std::int32_t plugDatatype, generic_feature& variable,
                                     GuiPatchAutomator& automator, std::int32_t handle,
                                     std::int32_t field) {
  switch (plugDatatype) {
    case 0:
      return Make<EnumMapper>(variable, automator, handle, field);
    case 1:
      return Make<TextMapper>(variable, automator, handle, field);
    case 4:
      return Make<BoolMapper>(variable, automator, handle, field);
    case 6:
      return Make<control_mapper_sdk2_patchmem_float>(variable, automator, handle, field);
    case 8:
      return Make<IntMapper>(variable, automator, handle, field);
    default:
      return nullptr;
  }
}

template <class T, class M, class V, class S>
control_mapper_sdk2_patchmem<T, M, V, S>::control_mapper_sdk2_patchmem() {
  value_.Connect(*this, kValuePin, new GuiPinUpdateDelegate_C(*this, kValuePin));
  second_.Connect(*this, kSecondPin, new GuiPinUpdateDelegate_C(*this, kSecondPin));
  // Runs inside the pin's Detach, which touches nothing after a delegate answers true.
  value_.AddDelegate(new GuiPinDisconnectDelegate([this] {
    delete this;
    // Touches no captured state, since the mapper is already gone here.
    return true;
  }));
}

template <class T, class M, class V, class S>
bool control_mapper_sdk2_patchmem<T, M, V, S>::Bind(generic_feature& variable,
                                                    GuiPatchAutomator& automator,
                                                    std::int32_t handle, std::int32_t field) {
  // The variable comes first, so that an update arriving while pins are added has somewhere to go.
  if (!addin_.Attach(&variable)) return false;
  if (!automator.AddPin(handle, ValueField(field), value_, false)) return false;
  // Only the mapper of field 0 carries metadata; those of other fields exchange the value alone. A
  // metadata pin that cannot be added does not make Bind fail.
  if (field == 0) BindMetadata(automator, handle);
  return true;
}

template <class T, class M, class V, class S>
void control_mapper_sdk2_patchmem<T, M, V, S>::BindMetadata(GuiPatchAutomator& automator,
                                                            std::int32_t handle) {
  // Chosen at compile time, because second_ has a different type per mapper. Bool and integer
  // mappers match neither branch and add no metadata pin.
  if constexpr (std::is_same_v<M, MetaData_enum>)
    automator.AddPin(handle, patch_field::kEnumList, second_, false);
  else if constexpr (std::is_same_v<M, MetaData_filename>)
    automator.AddPin(handle, patch_field::kFileExtension, second_, false);
}

template <class T, class M, class V, class S>
void control_mapper_sdk2_patchmem<T, M, V, S>::OnControlValueChanged(generic_control*) {
  // An enum is held in 16 bits but crosses the pin in 32, so this direction keeps every value; the
  // way back keeps only -32768 to 32767.
  value_.SetValue(static_cast<V>(addin_.GetValue()));
}

template <class T, class M, class V, class S>
void control_mapper_sdk2_patchmem<T, M, V, S>::OnControlMetadataChanged(generic_control*) {
  MetadataToPins();
}

// Bool and integer mappers just reset their second pin to 0, which BindMetadata never gave to the
// automator.
template <class T, class M, class V, class S>
void control_mapper_sdk2_patchmem<T, M, V, S>::MetadataToPins() {
  if constexpr (std::is_same_v<M, MetaData_enum>)
    second_.SetValue(addin_.GetMetaData().GetEnumList());
  else if constexpr (std::is_same_v<M, MetaData_filename>)
    second_.SetValue(addin_.GetMetaData().GetFileExtension());
  else
    second_.SetValue(S{});
}

template <class T, class M, class V, class S>
void control_mapper_sdk2_patchmem<T, M, V, S>::PinsToMetadata() {
  variable<T, M>* plug = Variable();
  // The variable can be absent; the pin values are then left where they are.
  if (plug == nullptr) return;
  if constexpr (std::is_same_v<M, MetaData_enum>)
    plug->EditMetaData([&](M& m) { return m.SetEnumList(second_.GetValue()); });
  else if constexpr (std::is_same_v<M, MetaData_filename>)
    plug->EditMetaData([&](M& m) { return m.SetFileExtension(second_.GetValue()); });
}

template <class T, class M, class V, class S>
void control_mapper_sdk2_patchmem<T, M, V, S>::OnGuiPinUpdate(std::int32_t index, std::int32_t) {
  // Any index but the value pin's means metadata, so the float mapper's minimum and maximum pins
  // both end in PinsToMetadata.
  if (index == kValuePin)
    addin_.SetValue(static_cast<T>(value_.GetValue()));  // the add-in is not told of its write
  else
    PinsToMetadata();
}

control_mapper_sdk2_patchmem_float::control_mapper_sdk2_patchmem_float() {
  // Connected after the base constructor has set up the value and second pins; here the second pin
  // holds the minimum.
  maximum_.Connect(*this, kThirdPin, new GuiPinUpdateDelegate_C(*this, kThirdPin));
}

// Uses two pins, one per end of the range, where the other mappers use at most one.
void control_mapper_sdk2_patchmem_float::BindMetadata(GuiPatchAutomator& automator,
                                                      std::int32_t handle) {
  automator.AddPin(handle, patch_field::kRangeMaximum, maximum_, false);
  automator.AddPin(handle, patch_field::kRangeMinimum, second_, false);
}

void control_mapper_sdk2_patchmem_float::MetadataToPins() {
  second_.SetValue(addin_.GetMetaData().Minimum());
  maximum_.SetValue(addin_.GetMetaData().Maximum());
}

void control_mapper_sdk2_patchmem_float::PinsToMetadata() {
  if (auto* plug = Variable())
    plug->EditMetaData([&](MetaData_ranged<float>& m) {
      // Both ends are compared and written together, whichever pin reported. With a range of 0 to
      // 1 and a maximum pin now at 10, the minimum is written again as 0 and the maximum becomes
      // 10. Equal ends answer false without writing, which stops a range just sent by
      // MetadataToPins from being written back.
      if (m.Minimum() == second_.GetValue() && m.Maximum() == maximum_.GetValue()) return false;
      m.SetMinimum(second_.GetValue());
      m.SetMaximum(maximum_.GetValue());
      return true;
    });
}

// The member templates are defined in this .cpp, so code elsewhere that uses a specialisation
// links against these instantiations. They must match the type lists of the aliases above.
template class control_mapper_sdk2_patchmem<std::int16_t, MetaData_enum, std::int32_t,
                                            std::u16string>;
template class control_mapper_sdk2_patchmem<std::u16string, MetaData_filename, std::u16string,
                                            std::u16string>;
template class control_mapper_sdk2_patchmem<bool, MetaData_none, bool, std::int32_t>;
template class control_mapper_sdk2_patchmem<std::int32_t, MetaData_none, std::int32_t,
                                            std::int32_t>;
// This one is the base of the float mapper, which has no alias above.
template class control_mapper_sdk2_patchmem<float, MetaData_ranged<float>, float, float>;

}  // namespace quillon
