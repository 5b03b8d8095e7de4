/*
 * Converts between a parameter's value text, a 0..1 position and a display text, choosing the rule
 * by datatype. It stores nothing itself: each call asks the subclass for the text, datatype and
 * enum list it needs, and writes go back through SetValueText.
 */
#include "document/features/generic_parameter.h"

#include <algorithm>
#include <cmath>

#include "engine/module/PinDatatype.h"
#include "engine/text/EnumList.h"
#include "engine/text/NumberText.h"

namespace quillon {

namespace {
std::u16string boolText(bool on) { return on ? u"true" : u"false"; }

// A normalised position within 0..1; NaN counts as 0.
double clampedUnit(float x) {
  // NaN is tested first because clamp would let it through, and it cannot be converted to an
  // index.
  return std::isnan(x) ? 0.0 : std::clamp(static_cast<double>(x), 0.0, 1.0);
}

std::int32_t decimalValue(const std::u16string& text) { return StringToInt(text, 10); }
}  // namespace

// The subclass part is already gone here, so an observer told of this must not ask for the value
// text or datatype.
generic_parameter::~generic_parameter() { NotifySafely(kDestroyed, 0); }

float generic_parameter::GetNormalized() {
  switch (GetDatatype()) {
    case kDtEnum:
      return EnumValueToNormalized(GetListText(), decimalValue(GetValueText()));
    case kDtDouble:
      // The result is not clamped: "5" gives 0.5 and "12" gives 1.2.
      return static_cast<float>(StringToDouble(GetValueText()) * 0.1);
    case kDtBool:
      return GetValueText() == u"1" ? 1.0f : 0.0f;
    default:
      return 0.0f;
  }
}

void generic_parameter::SetNormalized(float x) {
  switch (GetDatatype()) {
    case kDtBool:
      SetValueText(x > 0.5f ? u"1" : u"0");
      return;
    case kDtEnum: {
      const std::u16string list = GetListText();
      EnumListCursor it(list);
      // The small subtraction keeps x = 1 inside the list: with 4 entries, 3.99999 is floored to
      // 3, the last index.
      const double index = std::floor((it.Size() - 0.00001) * clampedUnit(x));
      // Stores the entry's own value, not its index; when no entry is found the old text stays.
      if (it.FindIndex(static_cast<std::int32_t>(index))) SetValueText(IntToString(it.value()));
      return;
    }
    default:
      return;
  }
}

std::u16string generic_parameter::NormalizedToText(float x) {
  switch (GetDatatype()) {
    case kDtBool:
      return boolText(x > 0.5f);
    case kDtEnum: {
      const std::u16string list = GetListText();
      EnumListCursor it(list);
      const std::int32_t n = it.Size();
      // With 4 entries, x = 1 gives 4, which the cap brings down to 3.
      const auto index = static_cast<std::int32_t>(std::min<double>(n * clampedUnit(x), n - 1));
      return it.FindIndex(index) ? std::u16string(it.label()) : std::u16string();
    }
    default:
      return GetValueText();
  }
}

std::u16string generic_parameter::GetDisplayText() {
  switch (GetDatatype()) {
    case kDtEnum:
      return EnumValueToText(GetListText(), decimalValue(GetValueText()));
    case kDtBool:
      return boolText(GetValueText() == u"1");
    default:
      return GetValueText();
  }
}

std::int32_t generic_parameter::GetEnumFirstValue() { return EnumListFirstValue(GetListText()); }

std::int32_t generic_parameter::GetEnumLastValue() { return EnumListLastValue(GetListText()); }

}  // namespace quillon
