/*
 * Turns a GUI plug into the typed value behind it and reads, writes or relabels that value. The
 * datatype picks a value type and metadata type, HolderOf finds the matching object by direction,
 * and Read or Write goes through it. A mismatch at any step leaves a null holder, which the
 * callers report as false.
 */
#include "document/plugs/GuiPlugValues.h"

#include <cstring>
#include <type_traits>

#include "document/features/GuiFeatureTypes.h"
#include "engine/module/PinDatatype.h"
#include "engine/text/NumberText.h"

namespace quillon {
namespace {

// Where a write goes and who must not hear of it.
template <class T, class M>
struct Holder {
  variable_base<T, M>* value = nullptr;
  // Stays null for an output, so a write there leaves out no control.
  generic_control* writer = nullptr;
};

template <class T, class M>
Holder<T, M> HolderOf(IPlug& plug) {
  if (plug.GetDirection() == kDirOut)
    return {
        // The void pointer is first cast back to its base class, and only then can dynamic_cast
        // check the value and metadata types; a null pointer or another type gives null.
        dynamic_cast<variable_base<T, M>*>(static_cast<generic_feature*>(plug.GetGuiVariable())),
        nullptr};
  auto* control =
      dynamic_cast<control_std<T, M>*>(static_cast<generic_control*>(plug.GetGuiControl()));
  // An unbound control gives an empty holder, so reads and writes through it answer false.
  if (!control || !control->IsConnected()) return {};
  return {control->Feature(), control};
}

template <class T, class M>
bool Read(IPlug& plug, void* out) {
  const Holder<T, M> h = HolderOf<T, M>(plug);
  if (!h.value) return false;
  if constexpr (std::is_same_v<T, float>) {
    const float value = h.value->GetValue();
    std::memcpy(out, &value, sizeof value);
  } else {
    // Smaller types widen to the full four bytes: an enum of -1 arrives as int32 -1, a bool true
    // as 1.
    const auto value = static_cast<std::int32_t>(h.value->GetValue());
    std::memcpy(out, &value, sizeof value);
  }
  return true;
}

template <class T, class M>
bool Write(IPlug& plug, const T& value) {
  const Holder<T, M> h = HolderOf<T, M>(plug);
  if (h.value) h.value->SetValue(value, h.writer);
  return h.value != nullptr;
}

}  // namespace

bool ReadGuiPlugNumber(IPlug& plug, void* out) {
  if (!out) return false;
  switch (plug.GetDatatype()) {
    case kDtEnum:
      // The type pair must be exactly the one the value was built with, or the cast in HolderOf
      // finds nothing.
      return Read<std::int16_t, MetaData_enum>(plug, out);
    case kDtBool:
      return Read<bool, MetaData_none>(plug, out);
    case kDtInt:
      return Read<std::int32_t, MetaData_none>(plug, out);
    case kDtFloat:
      return Read<float, MetaData_ranged<float>>(plug, out);
    default:
      return false;
  }
}

bool WriteGuiPlugNumber(IPlug& plug, std::int32_t integer, float number) {
  switch (plug.GetDatatype()) {
    case kDtEnum:
      // Only the low 16 bits are kept, so 65537 is written as 1.
      return Write<std::int16_t, MetaData_enum>(plug, static_cast<std::int16_t>(integer));
    case kDtBool:
      return Write<bool, MetaData_none>(plug, integer != 0);
    case kDtInt:
      return Write<std::int32_t, MetaData_none>(plug, integer);
    case kDtFloat:
      return Write<float, MetaData_ranged<float>>(plug, number);
    default:
      return false;
  }
}

bool ReadGuiPlugText(IPlug& plug, std::u16string& out) {
  // Text is tried first whatever the datatype says; numbers are the fallback.
  const Holder<std::u16string, MetaData_filename> text =
      HolderOf<std::u16string, MetaData_filename>(plug);
  if (text.value) {
    out = text.value->GetValue();
    return true;
  }
  std::int32_t number = 0;
  if (!ReadGuiPlugNumber(plug, &number)) return false;
  if (plug.GetDatatype() != kDtFloat) {
    out = IntToString(number);
    return true;
  }
  // For a float, number holds the raw bits rather than a count, so they are copied back into a
  // float before formatting: 0.5 travels as 0x3F000000.
  float value = 0.0f;
  std::memcpy(&value, &number, sizeof value);
  out = DoubleToString(value);
  return true;
}

bool WriteGuiPlugText(IPlug& plug, const std::u16string& text) {
  return plug.GetDatatype() == kDtText && Write<std::u16string, MetaData_filename>(plug, text);
}

bool WriteGuiPlugMetadata(IPlug& plug, const std::u16string& text) {
  if (plug.GetDatatype() == kDtEnum) {
    const Holder<std::int16_t, MetaData_enum> h = HolderOf<std::int16_t, MetaData_enum>(plug);
    // Metadata is edited on the concrete variable, not on the base that value access uses, hence
    // the second cast.
    auto* list = dynamic_cast<variable<std::int16_t, MetaData_enum>*>(h.value);
    if (list) list->EditMetaData([&](MetaData_enum& m) { return m.SetEnumList(text); });
    return list != nullptr;
  }
  if (plug.GetDatatype() != kDtText || plug.GetDirection() != kDirOut) return false;
  auto* file = dynamic_cast<variable<std::u16string, MetaData_filename>*>(
      static_cast<generic_feature*>(plug.GetGuiVariable()));
  if (file) file->EditMetaData([&](MetaData_filename& m) { return m.SetFileExtension(text); });
  return file != nullptr;
}

}  // namespace quillon
