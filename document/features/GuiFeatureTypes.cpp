/*
 * Makes the typed feature or control that a pin's datatype calls for, and moves values between
 * such features and pin text. With only a generic_feature pointer in hand, the text functions find
 * the type by trying one cast per value and metadata pair until one fits. New objects go back to
 * the caller as plain pointers; nothing here keeps or deletes them.
 */
#include "document/features/GuiFeatureTypes.h"

#include "engine/module/PinDatatype.h"
#include "engine/text/NumberText.h"

namespace quillon {

generic_feature* MakeGuiVariable(std::int32_t datatype, has_features* owner) {
  switch (datatype) {
    case kDtEnum:
      return new EnumVariable(owner);
    case kDtText:
      return new TextVariable(owner);
    case kDtBool:
      return new BoolVariable(owner);
    case kDtFloat:
      return new FloatVariable(owner);
    case kDtInt:
      return new IntVariable(owner);
    default:
      return nullptr;
  }
}

// A control made here follows the null feature until Attach is called, so its value can be read at
// once and is the type's default.
generic_control* MakeGuiControl(std::int32_t datatype, has_features* owner) {
  switch (datatype) {
    case kDtEnum:
      return new EnumControl(owner);
    case kDtText:
      return new TextControl(owner);
    case kDtBool:
      return new BoolControl(owner);
    case kDtFloat:
      return new FloatControl(owner);
    case kDtInt:
      return new IntControl(owner);
    default:
      return nullptr;
  }
}

namespace {
// The cast goes to variable_base, so any feature with this value and metadata type fits, not just
// the owner-notifying kind. True means the type fitted, even when the value was equal and nobody
// was told. A null feature fits no type.
template <class T, class M>
bool SetIf(generic_feature* feature, const T& value) {
  auto* typed = dynamic_cast<variable_base<T, M>*>(feature);
  if (typed) typed->SetValue(value, nullptr);
  return typed != nullptr;
}
}  // namespace

bool SetGuiValueFromText(generic_feature* feature, const std::u16string& text) {
  const std::int32_t number = StringToInt(text, 10);
  // The chain stops at the first type that fits, so at most one SetValue runs. The enum cast keeps
  // the low 16 bits: 70000 is stored as 4464.
  return SetIf<std::int16_t, MetaData_enum>(feature, static_cast<std::int16_t>(number)) ||
         SetIf<std::u16string, MetaData_filename>(feature, text) ||
         SetIf<bool, MetaData_none>(feature, number != 0) ||
         SetIf<float, MetaData_ranged<float>>(feature, StringToFloat(text)) ||
         SetIf<std::int32_t, MetaData_none>(feature, number);
}

namespace {
// Answers a pointer so that a stored 0 or false still differs from a wrong type, which gives null.
// It points into the feature, so use it before the feature changes or goes.
template <class T, class M>
const T* ValueOf(const generic_feature* feature) {
  auto* typed = dynamic_cast<const variable_base<T, M>*>(feature);
  return typed ? &typed->GetValue() : nullptr;
}
}  // namespace

bool GuiValueText(const generic_feature* feature, std::u16string& out) {
  if (auto* v = ValueOf<std::int16_t, MetaData_enum>(feature)) {
    out = IntToString(*v);
  } else if (auto* t = ValueOf<std::u16string, MetaData_filename>(feature)) {
    out = *t;
  } else if (auto* b = ValueOf<bool, MetaData_none>(feature)) {
    out = IntToString(*b ? 1 : 0);
  } else if (auto* f = ValueOf<float, MetaData_ranged<float>>(feature)) {
    out = DoubleToString(*f);
  } else if (auto* i = ValueOf<std::int32_t, MetaData_none>(feature)) {
    out = IntToString(*i);
  } else {
    return false;
  }
  return true;
}

generic_feature* MakeGuiVariableWith(std::int32_t datatype, has_features* owner,
                                     const std::u16string& defaultText,
                                     const std::u16string& metadata) {
  // For a datatype without a feature this is null; every cast below then fails and null is
  // returned.
  generic_feature* made = MakeGuiVariable(datatype, owner);
  const std::int32_t number = StringToInt(defaultText, 10);
  if (auto* e = dynamic_cast<EnumVariable*>(made)) {
    e->SetValueSilently(static_cast<std::int16_t>(number));
    // The casts name the concrete types because EditMetaData belongs to variable, not to
    // variable_base. It would update observers, but a feature just made has none.
    e->EditMetaData([&](MetaData_enum& m) { return m.SetEnumList(metadata); });
  } else if (auto* t = dynamic_cast<TextVariable*>(made)) {
    t->SetValueSilently(defaultText);
    t->EditMetaData([&](MetaData_filename& m) { return m.SetFileExtension(metadata); });
  } else if (auto* b = dynamic_cast<BoolVariable*>(made)) {
    b->SetValueSilently(number != 0);
  } else if (auto* f = dynamic_cast<FloatVariable*>(made)) {
    f->SetValueSilently(StringToFloat(defaultText));
  } else if (auto* i = dynamic_cast<IntVariable*>(made)) {
    i->SetValueSilently(number);
  }
  return made;
}

std::u16string EnumListOf(const generic_feature* feature) {
  const auto* typed = dynamic_cast<const variable_base<std::int16_t, MetaData_enum>*>(feature);
  return typed ? typed->GetMetaData().GetEnumList() : std::u16string();
}

}  // namespace quillon
