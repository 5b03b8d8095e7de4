#pragma once
// The metadata half of a typed patch parameter: the value range of ranged int and float
// parameters, the enum list of enum parameters, the file extension of file-name parameters, and
// nothing for bool and blob parameters. Each class answers which parameter fields it holds (the
// field ids of ParameterFields.h) and reads and writes its text fields as raw UTF-16 code units.
//
// Owned by one parameter and used on that parameter's thread. Nothing here allocates except
// assigning a new text.

#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/module/PinDatatype.h"

namespace quillon {

// Parameter fields the metadata holds.
inline constexpr std::int32_t kFieldEnumList = 7;
inline constexpr std::int32_t kFieldFileExtension = 8;
// Datatype answer of FieldDatatype for a field the metadata does not hold.
inline constexpr std::int32_t kNoField = -1;

// Range of a ranged int or float parameter: 0 to 10 unless set.
template <typename T>
class MetaData_ranged {
 public:
  static constexpr std::int32_t kDatatype = std::is_floating_point_v<T> ? kDtFloat : kDtInt;

  T Minimum() const { return minimum_; }
  T Maximum() const { return maximum_; }
  void SetMinimum(T value) { minimum_ = value; }
  void SetMaximum(T value) { maximum_ = value; }
  // Every field of a ranged parameter is of its value's datatype.
  std::int32_t FieldDatatype(std::int32_t) const { return kDatatype; }

 private:
  T maximum_ = T(10);
  T minimum_ = T(0);
};

// Metadata held as one text field (enum list, file extension).
class TextMetadata {
 public:
  explicit TextMetadata(std::int32_t field) : field_(field) {}

  const std::u16string& Text() const { return text_; }
  // True when the text differed and was replaced.
  bool SetText(const std::u16string& text);
  // Text fields are of datatype 1 (text).
  std::int32_t FieldDatatype(std::int32_t field) const;
  // Raw field access as UTF-16 code units; other fields give no data and refuse writes. A write
  // of an odd byte count drops the last byte. True when the text changed.
  bool WriteFieldRaw(std::int32_t field, const void* data, std::int32_t size);
  const void* FieldData(std::int32_t field) const;
  std::int32_t FieldSize(std::int32_t field) const;

 private:
  std::int32_t field_;
  std::u16string text_;
};

class MetaData_enum : public TextMetadata {
 public:
  MetaData_enum() : TextMetadata(kFieldEnumList) {}
  const std::u16string& GetEnumList() const { return Text(); }
  bool SetEnumList(const std::u16string& list) { return SetText(list); }
  // The lowest and highest values of the list.
  std::int32_t FirstValue() const;
  std::int32_t LastValue() const;
};

class MetaData_filename : public TextMetadata {
 public:
  MetaData_filename() : TextMetadata(kFieldFileExtension) {}
  const std::u16string& GetFileExtension() const { return Text(); }
  bool SetFileExtension(const std::u16string& extension) { return SetText(extension); }
  // Every field answers text, as the extension field does.
  std::int32_t FieldDatatype(std::int32_t) const { return 1; }
};

// Bool and blob parameters: no fields.
class MetaData_none {
 public:
  std::int32_t FieldDatatype(std::int32_t) const { return kNoField; }
  bool WriteFieldRaw(std::int32_t, const void*, std::int32_t) { return false; }
  const void* FieldData(std::int32_t) const { return nullptr; }
  std::int32_t FieldSize(std::int32_t) const { return 0; }
};

}  // namespace quillon
