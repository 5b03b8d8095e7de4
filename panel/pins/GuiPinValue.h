#pragma once
// The six value types of GUI pins: their datatype code, default, text form and raw form.
//   int32 8 (4 bytes), float 6 (4 bytes), double 3 (8 bytes), bool 4 (1 byte),
//   text 1 (UTF-16 code units without terminator), blob 10 (its bytes).
// Text is parsed as a pin's default text is: numbers by their leading digits (0 when nothing
// converts), bool as a base-10 integer that is true when not 0 (so "true" reads false), text
// unchanged, and a blob not at all (it stays empty).
//
// Raw forms from outside (external module GUIs) are checked: a fixed-size type needs at least its
// size, a negative size or missing bytes with a positive size are refused, and text and blob
// take exactly the bytes given (text: size / 2 code units, empty when the size is not positive).
// Raw copies handed out are allocated with `malloc`; the receiver frees them with `free`.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/module/MpBlob.h"
#include "engine/text/NumberText.h"

namespace quillon {

template <class T>
struct GuiPinValue;

template <class T>
struct GuiPinFixedValue {
  static bool FromRaw(const void* data, std::int32_t size, T& out) {
    if (data == nullptr || size < static_cast<std::int32_t>(sizeof(T))) return false;
    std::memcpy(&out, data, sizeof(T));
    return true;
  }
  static const void* RawData(const T& value) { return &value; }
  static std::int32_t RawSize(const T&) { return sizeof(T); }
};

template <>
struct GuiPinValue<std::int32_t> : GuiPinFixedValue<std::int32_t> {
  static constexpr std::int32_t kDatatype = 8;
  static std::int32_t Parse(const std::u16string& text) { return StringToInt(text, 10); }
};

template <>
struct GuiPinValue<float> : GuiPinFixedValue<float> {
  static constexpr std::int32_t kDatatype = 6;
  static float Parse(const std::u16string& text) {
    return static_cast<float>(StringToDouble(text));
  }
};

template <>
struct GuiPinValue<double> : GuiPinFixedValue<double> {
  static constexpr std::int32_t kDatatype = 3;
  static double Parse(const std::u16string& text) { return StringToDouble(text); }
};

template <>
struct GuiPinValue<bool> {
  static constexpr std::int32_t kDatatype = 4;
  static bool Parse(const std::u16string& text) { return StringToInt(text, 10) != 0; }
  static bool FromRaw(const void* data, std::int32_t size, bool& out) {
    if (data == nullptr || size < 1) return false;
    out = *static_cast<const std::uint8_t*>(data) != 0;
    return true;
  }
  static const void* RawData(const bool& value) { return &value; }
  static std::int32_t RawSize(const bool&) { return 1; }
};

template <>
struct GuiPinValue<std::u16string> {
  static constexpr std::int32_t kDatatype = 1;
  static std::u16string Parse(const std::u16string& text) { return text; }
  static bool FromRaw(const void* data, std::int32_t size, std::u16string& out) {
    if (size <= 0) {
      out.clear();
      return true;
    }
    if (data == nullptr) return false;
    out.resize(static_cast<std::size_t>(size / 2));
    std::memcpy(out.data(), data, out.size() * sizeof(char16_t));
    return true;
  }
  static const void* RawData(const std::u16string& value) { return value.data(); }
  static std::int32_t RawSize(const std::u16string& value) {
    return static_cast<std::int32_t>(value.size() * sizeof(char16_t));
  }
};

template <>
struct GuiPinValue<MpBlob> {
  static constexpr std::int32_t kDatatype = 10;
  // Text gives no blob: the value stays as it was.
  static MpBlob Parse(const std::u16string&) { return {}; }
  static bool FromRaw(const void* data, std::int32_t size, MpBlob& out) {
    if (size < 0 || (size > 0 && data == nullptr)) return false;
    out.Assign(data, size);
    return true;
  }
  static const void* RawData(const MpBlob& value) { return value.GetData(); }
  static std::int32_t RawSize(const MpBlob& value) { return value.GetSize(); }
};

// A `malloc`ed copy of the value's raw form; null and 0 for an empty one (or when out of memory).
template <class T>
void CopyRaw(const T& value, void** data, std::int32_t* size) {
  if (data == nullptr || size == nullptr) return;
  const std::int32_t n = GuiPinValue<T>::RawSize(value);
  void* copy = n > 0 ? std::malloc(static_cast<std::size_t>(n)) : nullptr;
  if (copy) std::memcpy(copy, GuiPinValue<T>::RawData(value), static_cast<std::size_t>(n));
  *data = copy;
  *size = copy ? n : 0;
}

}  // namespace quillon
