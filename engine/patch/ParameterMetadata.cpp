/*
 * Holds a parameter's text metadata and answers raw reads and writes for its one field id,
 * refusing other ids; enum limits come from that text.
 */
#include "engine/patch/ParameterMetadata.h"

#include "engine/patch/PatchValue.h"
#include "engine/text/EnumList.h"

namespace quillon {

bool TextMetadata::SetText(const std::u16string& text) {
  // Equal text leaves the string untouched, and false lets WriteFieldRaw report no change.
  if (text == text_) return false;
  text_ = text;
  return true;
}

std::int32_t TextMetadata::FieldDatatype(std::int32_t field) const {
  return field == field_ ? kDtText : kNoField;
}

bool TextMetadata::WriteFieldRaw(std::int32_t field, const void* data, std::int32_t size) {
  if (field != field_) return false;
  return SetText(WstringFromRaw(data, size));
}

const void* TextMetadata::FieldData(std::int32_t field) const {
  return field == field_ ? RawDataOfWstring(text_) : nullptr;
}

std::int32_t TextMetadata::FieldSize(std::int32_t field) const {
  return field == field_ ? RawSizeOfWstring(text_) : 0;
}

// Worked out from the list on each call, so a new list takes effect at once.
std::int32_t MetaData_enum::FirstValue() const { return EnumListFirstValue(GetEnumList()); }
std::int32_t MetaData_enum::LastValue() const { return EnumListLastValue(GetEnumList()); }

}  // namespace quillon
