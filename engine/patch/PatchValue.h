#pragma once
// The value types of patch parameters, their raw byte forms and their text forms.
//
// Raw form (stored, compared, queued and persisted): float and int32 as 4 bytes, bool as 1 byte
// (0 or 1), wide text as its UTF-16 code units without terminator, a blob as its bytes.
// Text forms: ParseWide reads default texts of pin descriptions, ParseUtf8 and ToUtf8Text the
// texts of XML values and presets. Parsing never fails: text without a number gives 0, like the
// C library conversions; a blob has no wide text form and keeps its value; a blob's UTF-8 form
// is Base64, and text that is not valid Base64 leaves the blob as it was.
// Independent of the process locale. Reentrant, any thread. The raw accessors of the fixed-size
// types allocate nothing; copies and text conversions allocate.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/module/MpBlob.h"
#include "engine/module/PinDatatype.h"

namespace quillon {

// A heap copy of raw bytes from the C heap: `release()` hands it to code that frees it with
// std::free.
struct RawFree {
  void operator()(void* p) const { std::free(p); }
};
using RawBuffer = std::unique_ptr<std::uint8_t[], RawFree>;

// Copies `size` bytes; size <= 0 or null data gives a buffer of 1 byte, so a copy is never null.
RawBuffer RawCopy(const void* data, std::int32_t size);

// Raw forms of texts and blobs.
std::int32_t RawSizeOfText(const char16_t* text);  // null counts as empty
RawBuffer RawCopyOfText(const char16_t* text);
std::int32_t RawSizeOfWstring(const std::u16string& text);
const std::uint8_t* RawDataOfWstring(const std::u16string& text);
RawBuffer RawCopyOfWstring(const std::u16string& text);
std::int32_t RawSizeOfBlob(const MpBlob& blob);
const std::uint8_t* RawDataOfBlob(const MpBlob& blob);
RawBuffer RawCopyOfBlob(const MpBlob& blob);
// size / 2 code units (an odd last byte is dropped); size <= 0 or null data gives "".
std::u16string WstringFromRaw(const void* data, std::int32_t size);
// The blob becomes exactly those bytes; size <= 0 or null data empties it.
void BlobFromRaw(MpBlob& blob, const void* data, std::int32_t size);
void WstringToRaw(const std::u16string& text, RawBuffer& data, std::int32_t& size);
void BlobToRaw(const MpBlob& blob, RawBuffer& data, std::int32_t& size);

// Per value type: datatype code, fixed or variable size, and the raw form.
// FromRaw answers false and leaves the value as it was when a fixed-size raw form is too short.
template <typename T>
struct PatchValueType;

template <typename T>
struct FixedPatchValueType {
  static constexpr bool kVariableSize = false;
  static constexpr std::int32_t kFixedSize = sizeof(T);
  static std::int32_t RawSize(const T&) { return kFixedSize; }
  static const std::uint8_t* RawData(const T& value) {
    return reinterpret_cast<const std::uint8_t*>(&value);
  }
};

template <>
struct PatchValueType<float> : FixedPatchValueType<float> {
  static constexpr std::int32_t kDatatype = kDtFloat;
  static bool FromRaw(const void* data, std::int32_t size, float& value);
};

template <>
struct PatchValueType<std::int32_t> : FixedPatchValueType<std::int32_t> {
  static constexpr std::int32_t kDatatype = kDtInt;
  static bool FromRaw(const void* data, std::int32_t size, std::int32_t& value);
};

template <>
struct PatchValueType<bool> : FixedPatchValueType<bool> {
  static constexpr std::int32_t kDatatype = kDtBool;
  // Any non-zero byte is true, so a damaged byte never makes an invalid bool.
  static bool FromRaw(const void* data, std::int32_t size, bool& value);
};

template <>
struct PatchValueType<std::u16string> {
  static constexpr std::int32_t kDatatype = kDtText;
  static constexpr bool kVariableSize = true;
  static std::int32_t RawSize(const std::u16string& v) { return RawSizeOfWstring(v); }
  static const std::uint8_t* RawData(const std::u16string& v) { return RawDataOfWstring(v); }
  static bool FromRaw(const void* data, std::int32_t size, std::u16string& value) {
    value = WstringFromRaw(data, size);
    return true;
  }
};

template <>
struct PatchValueType<MpBlob> {
  static constexpr std::int32_t kDatatype = kDtBlob;
  static constexpr bool kVariableSize = true;
  static std::int32_t RawSize(const MpBlob& v) { return RawSizeOfBlob(v); }
  static const std::uint8_t* RawData(const MpBlob& v) { return RawDataOfBlob(v); }
  static bool FromRaw(const void* data, std::int32_t size, MpBlob& value) {
    BlobFromRaw(value, data, size);
    return true;
  }
};

// Bytes of a fixed-size value of T; 0 for the variable-size text and blob.
template <typename T>
constexpr std::int32_t FixedValueSize() {
  if constexpr (PatchValueType<T>::kVariableSize)
    return 0;
  else
    return PatchValueType<T>::kFixedSize;
}

// Normalised values: toward zero within int32 (NaN gives 0), and 0..1 (NaN gives 0).
std::int32_t TruncateToInt(double value);
inline float ClampNormalised(float value) {
  return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// From wide text: up to the first NUL, like the C library's wide conversions.
void ParseWide(std::u16string_view text, float& value);  // wcstod, narrowed
void ParseWide(std::u16string_view text, double& value);
void ParseWide(std::u16string_view text, std::int32_t& value);  // wcstol, base 10
void ParseWide(std::u16string_view text, bool& value);          // base 10, non-zero is true
void ParseWide(std::u16string_view text, std::u16string& value);
void ParseWide(std::u16string_view text, MpBlob& value);  // leaves the blob as it was

// From UTF-8 text: up to the first NUL.
void ParseUtf8(std::string_view text, float& value);         // atof
void ParseUtf8(std::string_view text, std::int32_t& value);  // atoi
void ParseUtf8(std::string_view text, bool& value);          // atoi, non-zero is true
void ParseUtf8(std::string_view text, std::u16string& value);
void ParseUtf8(std::string_view text, MpBlob& value);  // Base64

std::string ToUtf8Text(float value);  // general notation, 6 significant digits
std::string ToUtf8Text(std::int32_t value);
std::string ToUtf8Text(bool value);  // "1" or "0"
std::string ToUtf8Text(const std::u16string& value);
std::string ToUtf8Text(const MpBlob& value);  // Base64

}  // namespace quillon
