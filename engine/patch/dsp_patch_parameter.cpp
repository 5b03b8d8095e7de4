/*
 * Implements the typed parameter once for all value types, choosing the behaviour at compile time
 * from the value type T and its metadata. Typed and text writes go through store() to SetRawValue,
 * while reads go through Value(), which decodes the bytes of the voice's storage. Normalised and
 * plain numbers are converted to raw bytes in a small buffer supplied by the caller, without
 * touching the storage. At load the concrete classes are entered in the persistent class register,
 * under the ids that DspParameterClassForDatatype hands out.
 */
#include "engine/patch/dsp_patch_parameter.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/module/PinDatatype.h"
#include "engine/patch/PatchValue.h"
#include "engine/queue/MyStreams.h"
#include "engine/text/EnumList.h"

namespace quillon {
namespace {

// These switches drive `if constexpr` in the template members: the branch not taken is discarded,
// so a metadata class needs only the methods of its own kind.
template <typename T, typename Meta>
constexpr bool kRanged = std::is_same_v<Meta, MetaData_ranged<T>>;
template <typename Meta>
constexpr bool kEnum = std::is_same_v<Meta, MetaData_enum>;
template <typename Meta>
constexpr bool kFilename = std::is_same_v<Meta, MetaData_filename>;
// Float, int and bool values: numbers with a normalised form.
template <typename T>
constexpr bool kNumber = std::is_arithmetic_v<T>;

// Finite doubles beyond float saturate; NaN stays NaN.
float narrowToFloat(double value) {
  // Casting a double outside the float range is undefined, so 1e300 becomes the largest float; an
  // infinity ends there too.
  constexpr double kMax = std::numeric_limits<float>::max();
  return std::isnan(value) ? static_cast<float>(value)
                           : static_cast<float>(std::clamp(value, -kMax, kMax));
}

// The result depends on the type: 0.4 is true as bool but 0 as int32, and NaN is true as bool, 0
// as int32 and still NaN as float.
template <typename T>
T fromNumber(double value) {
  if constexpr (std::is_same_v<T, bool>)
    return value != 0.0;
  else if constexpr (std::is_same_v<T, float>)
    return narrowToFloat(value);
  else
    return TruncateToInt(value);
}

// Works only for fixed-size types, since the text and blob traits have no kFixedSize and would not
// compile here.
template <typename Raw, typename T>
void putRaw(const T& value, Raw& raw) {
  raw.size = PatchValueType<T>::kFixedSize;
  std::memcpy(raw.bytes, PatchValueType<T>::RawData(value), static_cast<std::size_t>(raw.size));
}

}  // namespace

template <typename T, typename Meta>
bool dsp_patch_parameter<T, Meta>::IsVariableSize() const {
  return PatchValueType<T>::kVariableSize;
}

template <typename T, typename Meta>
std::int32_t dsp_patch_parameter<T, Meta>::ValueSize() const {
  return FixedValueSize<T>();
}

// Depends on the value type alone, so an enum parameter answers 9 just like an int one.
template <typename T, typename Meta>
std::int32_t dsp_patch_parameter<T, Meta>::TypeCode() const {
  if constexpr (std::is_same_v<T, float>)
    return 6;
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return 9;
  else if constexpr (std::is_same_v<T, bool>)
    return -1;
  else if constexpr (std::is_same_v<T, std::u16string>)
    return 1;
  else
    return 10;
}

template <typename T, typename Meta>
T dsp_patch_parameter<T, Meta>::Value(std::int32_t voice, std::int32_t program) const {
  // A voice or program out of range, or raw bytes too short for T, leaves this default: 0, false
  // or empty.
  T value{};
  if (InRange(voice, program)) {
    const PatchStorageBase* s = Storage(voice);
    PatchValueType<T>::FromRaw(s->GetData(program), s->GetSize(program), value);
  }
  return value;
}

template <typename T, typename Meta>
bool dsp_patch_parameter<T, Meta>::store(std::int32_t voice, std::int32_t program, const T& value) {
  // RawData points into `value`, so the caller's object has to stay alive and unchanged until
  // SetRawValue returns.
  return SetRawValue(voice, program, PatchValueType<T>::RawData(value),
                     PatchValueType<T>::RawSize(value));
}

template <typename T, typename Meta>
bool dsp_patch_parameter<T, Meta>::SetValueFromText(std::string_view text, std::int32_t voice,
                                                    std::int32_t program) {
  if (!InRange(voice, program)) return false;
  T value = Value(voice, program);  // a blob keeps its value when the text is not Base64
  ParseUtf8(text, value);
  return store(voice, program, value);
}

template <typename T, typename Meta>
std::string dsp_patch_parameter<T, Meta>::GetValueText(std::int32_t program,
                                                       std::int32_t voice) const {
  if (!InRange(voice, program)) return {};
  return ToUtf8Text(Value(voice, program));
}

template <typename T, typename Meta>
bool dsp_patch_parameter<T, Meta>::SetWideText(std::int32_t voice, std::int32_t program,
                                               std::u16string_view text) {
  if (!InRange(voice, program)) return false;
  // ParseWide leaves a blob alone, so starting from the current value means a blob is stored back
  // as it was instead of being emptied.
  T value = Value(voice, program);
  ParseWide(text, value);
  return store(voice, program, value);
}

template <typename T, typename Meta>
void dsp_patch_parameter<T, Meta>::SetDefaultText(std::u16string_view text) {
  // For a blob the default is an empty one whatever the text says, because ParseWide does not
  // touch it.
  T value{};
  ParseWide(text, value);
  StoreAll(PatchValueType<T>::RawData(value), PatchValueType<T>::RawSize(value));
}

template <typename T, typename Meta>
void dsp_patch_parameter<T, Meta>::ReadMetadata(my_input_stream& in) {
  if constexpr (kRanged<T, Meta>) {
    // Both limits must be present, 8 bytes for float or int32; with fewer, nothing is read and the
    // old range stays whole.
    if (in.Remaining() < 2 * static_cast<std::int32_t>(sizeof(T))) return;
    T minimum{}, maximum{};
    in >> minimum >> maximum;
    meta_.SetMinimum(minimum);
    meta_.SetMaximum(maximum);
  } else if constexpr (kEnum<Meta> || kFilename<Meta>) {
    std::u16string text;
    // Enum and file name parameters carry one string here, and SetEnumList decides what it means
    // for each.
    in.ReadWstring(text);
    SetEnumList(text);
  }
}

template <typename T, typename Meta>
void dsp_patch_parameter<T, Meta>::SetMinimum(double value) {
  // The limit takes the parameter's own type: for an int parameter 10.9 becomes 10 and 1e10
  // becomes 2147483647.
  if constexpr (kRanged<T, Meta>) meta_.SetMinimum(fromNumber<T>(value));
}

template <typename T, typename Meta>
void dsp_patch_parameter<T, Meta>::SetMaximum(double value) {
  if constexpr (kRanged<T, Meta>) meta_.SetMaximum(fromNumber<T>(value));
}

template <typename T, typename Meta>
void dsp_patch_parameter<T, Meta>::SetEnumList(const std::u16string& text) {
  if constexpr (kEnum<Meta>)
    meta_.SetEnumList(text);
  else if constexpr (kFilename<Meta>)
    meta_.SetFileExtension(text);
}

// `n` is not clamped here, so for a ranged parameter a value outside 0..1 lands outside the range.
template <typename T, typename Meta>
bool dsp_patch_parameter<T, Meta>::RawFromNormalized(float n, SmallRaw& raw) const {
  if constexpr (kRanged<T, Meta> && std::is_same_v<T, float>) {
    // Linear between the limits: with -10..10, an `n` of 0.75 gives -10 + 0.75 * 20 = 5.
    putRaw(meta_.Minimum() + n * (meta_.Maximum() - meta_.Minimum()), raw);
  } else if constexpr (kRanged<T, Meta>) {
    // The limits become floats before the subtraction, because high - low can overflow int32. The
    // result is cut toward zero: with 0..3, 0.99 gives 2 and only 1 gives 3. TruncateToInt also
    // catches a maximum of 2147483647, which rounds up to 2147483648 as a float.
    const auto low = static_cast<float>(meta_.Minimum());
    const auto high = static_cast<float>(meta_.Maximum());
    putRaw(TruncateToInt(low + n * (high - low)), raw);
  } else if constexpr (kEnum<Meta>) {
    putRaw(NormalizedToEnumValue(meta_.GetEnumList(), n), raw);
  } else if constexpr (std::is_same_v<T, bool>) {
    putRaw(n >= 0.5f, raw);
  } else {
    // Text and blob have no normalised form; `raw` is left untouched, so the caller must check the
    // answer.
    return false;
  }
  return true;
}

template <typename T, typename Meta>
float dsp_patch_parameter<T, Meta>::NormalizedFromRaw(const std::uint8_t* data,
                                                      std::int32_t size) const {
  T value{};
  PatchValueType<T>::FromRaw(data, size, value);
  if constexpr (kRanged<T, Meta>) {
    // Doubles keep the difference of two int32 limits from overflowing.
    const double low = meta_.Minimum(), high = meta_.Maximum();
    // Equal limits would divide by zero below. A reversed range still works: from 10 down to 0,
    // the value 2.5 gives -7.5 / -10 = 0.75.
    if (high == low) return 0.0f;
    // A stored value may lie outside the limits, hence the clamp: 12 in 0..10 gives 1.
    return ClampNormalised(static_cast<float>(static_cast<double>(value) - low) /
                           static_cast<float>(high - low));
  } else if constexpr (kEnum<Meta>) {
    return EnumValueToNormalized(meta_.GetEnumList(), value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? 1.0f : 0.0f;
  } else {
    return 0.0f;
  }
}

template <typename T, typename Meta>
bool dsp_patch_parameter<T, Meta>::RawFromNumber(double value, SmallRaw& raw) const {
  if constexpr (kNumber<T>) {
    putRaw(fromNumber<T>(value), raw);
    return true;
  } else {
    return false;
  }
}

template <typename T, typename Meta>
double dsp_patch_parameter<T, Meta>::NumberFromRaw(const std::uint8_t* data,
                                                   std::int32_t size) const {
  if constexpr (kNumber<T>) {
    T value{};
    // Bytes too short for T leave the value at zero, so the answer is then 0. The widening to
    // double is exact for float and int32.
    PatchValueType<T>::FromRaw(data, size, value);
    return static_cast<double>(value);
  } else {
    return 0.0;
  }
}

template <typename T, typename Meta>
void dsp_patch_parameter<T, Meta>::RawFromHolder(const void* holder, SmallRaw& scratch,
                                                 const std::uint8_t*& data,
                                                 std::int32_t& size) const {
  // The enum case must come first: its T is int32, so the number case would read 4 bytes from a
  // 16-bit pin value.
  if constexpr (kEnum<Meta>) {
    // An enum pin holds a 16-bit value.
    putRaw(std::int32_t{*static_cast<const std::int16_t*>(holder)}, scratch);
  } else if constexpr (kNumber<T>) {
    putRaw(*static_cast<const T*>(holder), scratch);
  } else {
    // Nothing is copied and `scratch` stays unused: for a text, `data` points into the holder's
    // own string, so it must be used before that string changes. A text of 3 code units gives size
    // 6.
    const T& value = *static_cast<const T*>(holder);
    data = PatchValueType<T>::RawData(value);
    size = PatchValueType<T>::RawSize(value);
    return;
  }
  // Here `data` points into the caller's scratch buffer, which must outlive its use.
  data = scratch.bytes;
  size = scratch.size;
}

// The template bodies are visible only in this source file, so each combination used elsewhere
// needs an instantiation here; a new one without it fails at link time.
template class dsp_patch_parameter<std::u16string, MetaData_filename>;
template class dsp_patch_parameter<std::int32_t, MetaData_enum>;
template class dsp_patch_parameter<float, MetaData_ranged<float>>;
template class dsp_patch_parameter<bool, MetaData_none>;
template class dsp_patch_parameter<std::int32_t, MetaData_ranged<std::int32_t>>;
template class dsp_patch_parameter<MpBlob, MetaData_none>;

namespace {

struct ClassOfDatatype {
  std::int32_t datatype;
  std::int32_t classId;
};
// The ids here must match those registered below, or a datatype would lead to an unknown or
// wrongly typed class.
constexpr ClassOfDatatype kClassOfDatatype[] = {
    {kDtEnum, 21}, {kDtText, 20}, {kDtBool, 23}, {kDtFloat, 22}, {kDtInt, 24}, {kDtBlob, 28},
};

// Every class registers, whatever an earlier one answered.
const bool kRegistered = [] {
  const bool each[] = {RegisterPersistentClass<DspParameterText>(20),
                       RegisterPersistentClass<DspParameterEnum>(21),
                       RegisterPersistentClass<DspParameterFloat>(22),
                       RegisterPersistentClass<DspParameterBool>(23),
                       RegisterPersistentClass<DspParameterInt>(24),
                       RegisterPersistentClass<DspParameterBlob>(28)};
  // False when at least one id was refused, for example because it was already taken.
  return std::all_of(std::begin(each), std::end(each), [](bool registered) { return registered; });
}();

}  // namespace

// Calling this from the program also makes the linker keep this source file, and with it the
// registrations above. As an example, kDtBool gives 23.
std::int32_t DspParameterClassForDatatype(std::int32_t datatype) {
  (void)kRegistered;
  for (const ClassOfDatatype& entry : kClassOfDatatype)
    if (entry.datatype == datatype) return entry.classId;
  // A datatype without an entry in the table has no parameter class, so callers must handle -1.
  return -1;
}

}  // namespace quillon
