/*
 * Converts patch parameter values between their typed form, their raw bytes and their text. Copies
 * of texts and blobs meet in RawCopy, and the fixed-size FromRaw functions share one
 * length-checked copy. Parsers that read their text first cut it at the first NUL, and numbers in
 * UTF-8 are widened so that both text forms go through the same number routines. Nothing is kept
 * between calls.
 */
#include "engine/patch/PatchValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/patch/Base64.h"
#include "engine/text/CodePages.h"
#include "engine/text/NumberText.h"

namespace quillon {

namespace {

// Returns a view into the caller's characters, not a copy, so it lives only as long as they do.
// The five characters 1, 2, NUL, 3, 4 give "12".
template <typename View>
View untilNul(View text) {
  const auto end = text.find(typename View::value_type{0});
  return end == View::npos ? text : text.substr(0, end);
}

std::u16string wideFromUtf8(std::string_view text) { return Utf8StringToWstring(untilNul(text)); }

template <typename T>
bool fixedFromRaw(const void* data, std::int32_t size, T& value) {
  // Surplus bytes are ignored: a float from 6 bytes uses the first 4. The bytes are copied rather
  // than read through a cast pointer because the source need not be aligned for T.
  if (!data || size < static_cast<std::int32_t>(sizeof(T))) return false;
  std::memcpy(&value, data, sizeof(T));
  return true;
}

}  // namespace

std::int32_t TruncateToInt(double value) {
  // NaN has to leave first: it would pass through the clamp, and casting it to an integer is
  // undefined.
  if (std::isnan(value)) return 0;
  // A double holds both int32 limits exactly, so the clamped value fits the cast: 3e9 gives
  // 2147483647 and -2.7 gives -2.
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, kLow, kHigh));
}

RawBuffer RawCopy(const void* data, std::int32_t size) {
  const std::size_t n = data && size > 0 ? static_cast<std::size_t>(size) : 0;
  // std::malloc matches the std::free in RawFree. malloc(0) may answer null, which would look like
  // a failed allocation, hence the minimum of 1 byte.
  RawBuffer copy(static_cast<std::uint8_t*>(std::malloc(n > 0 ? n : 1)));
  if (!copy) throw std::bad_alloc();
  if (n > 0) std::memcpy(copy.get(), data, n);
  return copy;
}

std::int32_t RawSizeOfText(const char16_t* text) {
  // Counts bytes, not code units, and leaves out the terminator: "abc" gives 6.
  return text ? static_cast<std::int32_t>(std::char_traits<char16_t>::length(text) * 2) : 0;
}

RawBuffer RawCopyOfText(const char16_t* text) { return RawCopy(text, RawSizeOfText(text)); }

std::int32_t RawSizeOfWstring(const std::u16string& text) {
  return static_cast<std::int32_t>(text.size() * 2);
}

const std::uint8_t* RawDataOfWstring(const std::u16string& text) {
  // Points into the string's own buffer, so it becomes invalid when the string is changed or
  // destroyed.
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

RawBuffer RawCopyOfWstring(const std::u16string& text) {
  return RawCopy(text.data(), RawSizeOfWstring(text));
}

std::int32_t RawSizeOfBlob(const MpBlob& blob) { return blob.GetSize(); }

const std::uint8_t* RawDataOfBlob(const MpBlob& blob) { return blob.GetData(); }

RawBuffer RawCopyOfBlob(const MpBlob& blob) { return RawCopy(blob.GetData(), blob.GetSize()); }

std::u16string WstringFromRaw(const void* data, std::int32_t size) {
  if (!data || size <= 0) return {};
  // With size 5 the text gets 2 code units and 4 bytes are copied, so the copy stays within both
  // buffers.
  std::u16string text(static_cast<std::size_t>(size / 2), u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  return text;
}

void BlobFromRaw(MpBlob& blob, const void* data, std::int32_t size) {
  blob.Assign(data, data ? size : 0);
}

void WstringToRaw(const std::u16string& text, RawBuffer& data, std::int32_t& size) {
  // For an empty text the buffer is still non-null while the size is 0, so emptiness must be
  // judged by the size.
  data = RawCopyOfWstring(text);
  size = RawSizeOfWstring(text);
}

void BlobToRaw(const MpBlob& blob, RawBuffer& data, std::int32_t& size) {
  data = RawCopyOfBlob(blob);
  size = RawSizeOfBlob(blob);
}

bool PatchValueType<float>::FromRaw(const void* data, std::int32_t size, float& value) {
  return fixedFromRaw(data, size, value);
}

bool PatchValueType<std::int32_t>::FromRaw(const void* data, std::int32_t size,
                                           std::int32_t& value) {
  return fixedFromRaw(data, size, value);
}

bool PatchValueType<bool>::FromRaw(const void* data, std::int32_t size, bool& value) {
  std::uint8_t byte = 0;
  // Read as a plain byte first, because a bool object holding anything but 0 or 1 is undefined; a
  // byte of 2 becomes true here.
  if (!fixedFromRaw(data, size, byte)) return false;
  value = byte != 0;
  return true;
}

void ParseWide(std::u16string_view text, float& value) { value = StringToFloat(untilNul(text)); }

void ParseWide(std::u16string_view text, double& value) { value = StringToDouble(untilNul(text)); }

void ParseWide(std::u16string_view text, std::int32_t& value) {
  value = StringToInt(untilNul(text), 10);
}

void ParseWide(std::u16string_view text, bool& value) {
  value = StringToInt(untilNul(text), 10) != 0;
}

void ParseWide(std::u16string_view text, std::u16string& value) {
  value = std::u16string(untilNul(text));
}

void ParseWide(std::u16string_view, MpBlob&) {}

void ParseUtf8(std::string_view text, float& value) { value = StringToFloat(wideFromUtf8(text)); }

void ParseUtf8(std::string_view text, std::int32_t& value) {
  value = StringToInt(wideFromUtf8(text), 10);
}

void ParseUtf8(std::string_view text, bool& value) {
  value = StringToInt(wideFromUtf8(text), 10) != 0;
}

void ParseUtf8(std::string_view text, std::u16string& value) { value = wideFromUtf8(text); }

void ParseUtf8(std::string_view text, MpBlob& value) {
  if (const auto bytes = Base64Decode(untilNul(text)))
    value.Assign(bytes->data(), static_cast<std::int32_t>(bytes->size()));
}

std::string ToUtf8Text(float value) { return WstringToUtf8(DoubleToString(value)); }

std::string ToUtf8Text(std::int32_t value) { return WstringToUtf8(IntToString(value)); }

std::string ToUtf8Text(bool value) { return value ? "1" : "0"; }

std::string ToUtf8Text(const std::u16string& value) { return WstringToUtf8(value); }

std::string ToUtf8Text(const MpBlob& value) {
  return Base64Encode(value.GetData(), value.GetSize());
}

}  // namespace quillon
