/*
 * Turns one typed value and its metadata into the raw bytes the base class stores, and into
 * normalised floats, texts, archive fields and DSP messages. The compile-time tests on T and Meta
 * pick one branch per instantiation, so a type without metadata ends up with code that refuses or
 * skips those fields. A normalised write becomes a typed value, then bytes, then a SetField call
 * that the base finishes; reads come back through Value. The default and the metadata live in this
 * class, the values of voices and patches in the base. Registration of the six classes runs during
 * static initialisation.
 */
#include "patches/PatchParameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/patch/Base64.h"
#include "engine/patch/PatchValue.h"
#include "engine/patch/dsp_patch_parameter_base.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/text/EnumList.h"
#include "engine/text/NumberText.h"
#include "patches/CPatchManager.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "engine/module/ParameterDescription.h"

namespace quillon {
namespace {

// A range counts only when its bounds have the value's own type, so the branches below can mix
// bounds and values without converting.
template <typename T, typename Meta>
constexpr bool kRanged = std::is_same_v<Meta, MetaData_ranged<T>>;
template <typename Meta>
constexpr bool kEnum = std::is_same_v<Meta, MetaData_enum>;
template <typename Meta>
constexpr bool kFilename = std::is_same_v<Meta, MetaData_filename>;

// The project record's metadata starts with this file version.
constexpr std::int32_t kFirstVersionWithMetadata = 111000;

// The bytes are copied into the vector, so the result stays valid after the value it came from is
// gone.
template <typename T>
std::vector<std::uint8_t> rawOf(const T& value) {
  const std::uint8_t* data = PatchValueType<T>::RawData(value);
  return {data, data + PatchValueType<T>::RawSize(value)};
}

template <typename T>
T fromRaw(const void* data, std::int32_t size) {
  // Value-initialised, so the caller gets 0, false or an empty object if FromRaw leaves it
  // untouched.
  T value{};
  PatchValueType<T>::FromRaw(data, size, value);
  return value;
}

}  // namespace

template <typename T, typename Meta>
PatchParameter<T, Meta>::PatchParameter(const ParameterDescription& description, CDocOb* owner)
    : PatchParameter_base(description, owner) {
  // The member initialiser has already emptied default_ by now, because members are set up before
  // the constructor body runs.
  ParseWide(description.defaultText, default_);
}

template <typename T, typename Meta>
std::int32_t PatchParameter<T, Meta>::Datatype() const {
  // Enum and int parameters both hold an int32_t, so the value type alone cannot tell them apart;
  // the metadata has to be asked first.
  if constexpr (kEnum<Meta>)
    return kDtEnum;
  else
    return PatchValueType<T>::kDatatype;
}

template <typename T, typename Meta>
std::int32_t PatchParameter<T, Meta>::DspClassId() const {
  // The enum test must stay ahead of the int32_t test: an enum parameter would otherwise answer 24
  // instead of 21. The last branch is left for wide text.
  if constexpr (kEnum<Meta>)
    return 21;
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return 24;
  else if constexpr (std::is_same_v<T, float>)
    return 22;
  else if constexpr (std::is_same_v<T, bool>)
    return 23;
  else if constexpr (std::is_same_v<T, MpBlob>)
    return 28;
  else
    return 20;
}

template <typename T, typename Meta>
bool PatchParameter<T, Meta>::IsVariableSize() const {
  return PatchValueType<T>::kVariableSize;
}

template <typename T, typename Meta>
std::int32_t PatchParameter<T, Meta>::ValueSize() const {
  return FixedValueSize<T>();
}

template <typename T, typename Meta>
std::vector<std::uint8_t> PatchParameter<T, Meta>::DefaultBytes() const {
  return rawOf(default_);
}

template <typename T, typename Meta>
T PatchParameter<T, Meta>::Value(std::int32_t voice, std::int32_t patch) const {
  // The check comes before ValueData, so a missing voice or patch never reaches the conversion
  // from bytes.
  if (!HasValue(voice, patch)) return T{};
  std::int32_t size = 0;
  const std::uint8_t* data = ValueData(voice, patch, size);
  return fromRaw<T>(data, size);
}

// ---- Metadata fields ----

template <typename T, typename Meta>
bool PatchParameter<T, Meta>::metadataField(std::int32_t field,
                                            std::vector<std::uint8_t>& bytes) const {
  if constexpr (kRanged<T, Meta>) {
    // A field that is neither bound leaves bytes untouched and returns false, which GetField turns
    // into nullopt.
    if (field == patch_field::kRangeMinimum) bytes = rawOf(meta_.Minimum());
    if (field == patch_field::kRangeMaximum) bytes = rawOf(meta_.Maximum());
    return field == patch_field::kRangeMinimum || field == patch_field::kRangeMaximum;
  } else if constexpr (kEnum<Meta> || kFilename<Meta>) {
    const auto* data = static_cast<const std::uint8_t*>(meta_.FieldData(field));
    // A null pointer means the metadata does not hold this field; it has to be caught before the
    // pointer arithmetic below.
    if (!data) return false;
    bytes.assign(data, data + meta_.FieldSize(field));
    return true;
  } else {
    return false;
  }
}

template <typename T, typename Meta>
bool PatchParameter<T, Meta>::writeMetadataField(std::int32_t field, const void* data,
                                                 std::int32_t size) {
  if constexpr (kRanged<T, Meta>) {
    // Both ranged types, int32_t and float, take four bytes, so a shorter buffer cannot hold a
    // bound and is refused before it is read.
    if (!data || size < 4) return false;
    const T value = fromRaw<T>(data, size);
    if (field == patch_field::kRangeMinimum) meta_.SetMinimum(value);
    if (field == patch_field::kRangeMaximum) meta_.SetMaximum(value);
    return field == patch_field::kRangeMinimum || field == patch_field::kRangeMaximum;
  } else if constexpr (kEnum<Meta> || kFilename<Meta>) {
    // The metadata's own datatype answer serves as the test for a writable field: anything not
    // reported as text is refused, and SetField then sends and notifies nothing.
    if (meta_.FieldDatatype(field) != kDtText) return false;
    meta_.WriteFieldRaw(field, data, size);
    return true;
  } else {
    return false;
  }
}

template <typename T, typename Meta>
void PatchParameter<T, Meta>::SetField(std::int32_t field, const void* data, std::int32_t size,
                                       std::int32_t voice, std::int32_t patch) {
  if (field >= patch_field::kRangeMinimum && field <= patch_field::kFileExtension) {
    // The write comes first because SendMetadataToDsp reads meta_; sending earlier would pass on
    // the old range or list.
    if (writeMetadataField(field, data, size)) {
      SendMetadataToDsp();
      NotifyFieldChanged(field, 0);
    }
  } else if (field == patch_field::kDefault) {
    default_ = fromRaw<T>(data, size);
  } else {
    // Values and the remaining fields belong to the base. The early return keeps them away from
    // the ReportChange below, which covers only the metadata and the default.
    PatchParameter_base::SetField(field, data, size, voice, patch);
    return;
  }
  ReportChange(field, voice, patch, data, size);
}

template <typename T, typename Meta>
FieldBytes PatchParameter<T, Meta>::GetField(std::int32_t field, std::int32_t voice,
                                             std::int32_t patch) {
  if (field >= patch_field::kRangeMinimum && field <= patch_field::kFileExtension) {
    std::vector<std::uint8_t> bytes;
    // nullopt tells a field this type does not have from one that is present but empty.
    if (!metadataField(field, bytes)) return std::nullopt;
    return bytes;
  }
  if (field == patch_field::kDefault) return DefaultBytes();
  return PatchParameter_base::GetField(field, voice, patch);
}

template <typename T, typename Meta>
std::int32_t PatchParameter<T, Meta>::GetFieldSize(std::int32_t field, std::int32_t voice,
                                                   std::int32_t patch) {
  if (field >= patch_field::kRangeMinimum && field <= patch_field::kFileExtension) {
    const FieldBytes bytes = GetField(field, voice, patch);
    // An absent field and an empty one both give 0 here; use GetField to tell them apart.
    return bytes ? static_cast<std::int32_t>(bytes->size()) : 0;
  }
  return PatchParameter_base::GetFieldSize(field, voice, patch);
}

template <typename T, typename Meta>
std::int32_t PatchParameter<T, Meta>::GetFieldDatatype(std::int32_t field) const {
  // This is the type of the stored bytes: an enum parameter answers 8 here, as an int does,
  // although its Datatype() is 0.
  if (field == patch_field::kValue || field == patch_field::kDefault)
    return PatchValueType<T>::kDatatype;
  if (field >= patch_field::kRangeMinimum && field <= patch_field::kFileExtension) {
    if constexpr (kRanged<T, Meta> || kEnum<Meta> || kFilename<Meta>)
      return meta_.FieldDatatype(field);
    else
      return -1;
  }
  return PatchParameter_base::GetFieldDatatype(field);
}

// ---- Normalised values and texts ----

template <typename T, typename Meta>
void PatchParameter<T, Meta>::SetNormalizedInPatch(std::int32_t patch, float x) {
  if (std::isnan(x)) return;
  x = ClampNormalised(x);
  T value{};
  if constexpr (kRanged<T, Meta> && std::is_same_v<T, float>) {
    // With a range of -1..1, x = 0.75 gives 2 * 0.75 - 1 = 0.5.
    value = (meta_.Maximum() - meta_.Minimum()) * x + meta_.Minimum();
  } else if constexpr (kRanged<T, Meta>) {
    // The bounds become floats before the subtraction, since high - low could overflow as an int.
    // For 1..128, x = 0.5 gives 127 * 0.5 + 1 = 64.5, stored as 64, and x = 0.99 gives 126.73,
    // stored as 126.
    const auto low = static_cast<float>(meta_.Minimum());
    const auto high = static_cast<float>(meta_.Maximum());
    value = TruncateToInt((high - low) * x + low);
  } else if constexpr (kEnum<Meta>) {
    value = NormalizedToEnumValue(meta_.GetEnumList(), x);
  } else if constexpr (std::is_same_v<T, bool>) {
    value = x >= 0.5f;
  } else {
    // Blobs and texts leave here, before anything is stored or notified.
    return;
  }
  const auto raw = rawOf(value);
  // Passing the bytes through SetField puts a normalised change on the same path as a raw one.
  // Voice 0 is the one written.
  SetField(patch_field::kValue, raw.data(), static_cast<std::int32_t>(raw.size()), 0, patch);
  // The notification carries no patch number, so it is raised only when the patch just written is
  // the current one.
  if (CurrentPatch() == patch) NotifyFieldChanged(patch_field::kValue, 0);
}

template <typename T, typename Meta>
float PatchParameter<T, Meta>::GetNormalized(std::int32_t patch, std::int32_t voice) {
  const T value = Value(voice, patch);
  if constexpr (kRanged<T, Meta>) {
    const T low = meta_.Minimum(), high = meta_.Maximum();
    // An empty range would divide by zero below. With 5..5, a value of 7 gives 1 and a value of 5
    // or less gives 0.
    if (high == low) return value > low ? 1.0f : 0.0f;
    // The inverse of SetNormalizedInPatch, except for what truncation dropped: 0.5 in 1..128 was
    // stored as 64 and reads back as 63 / 127, about 0.496.
    const float n = static_cast<float>(value - low) / static_cast<float>(high - low);
    return ClampNormalised(n);
  } else if constexpr (kEnum<Meta>) {
    return EnumValueToNormalized(meta_.GetEnumList(), value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? 1.0f : 0.0f;
  } else {
    return 0.0f;
  }
}

// Blobs fall to the last branch and give an empty text; ValueString is the one that encodes their
// bytes.
template <typename T, typename Meta>
std::u16string PatchParameter<T, Meta>::ValueText() {
  const T value = Value(0, -1);
  if constexpr (kRanged<T, Meta> && std::is_same_v<T, float>)
    return FloatToString(value, -1);
  else if constexpr (kRanged<T, Meta>)
    return IntToString(value);
  else if constexpr (kEnum<Meta>)
    return EnumValueToText(meta_.GetEnumList(), value);
  else if constexpr (std::is_same_v<T, bool>)
    return value ? u"true" : u"false";
  else if constexpr (std::is_same_v<T, std::u16string>)
    return value;
  else
    return {};
}

// Unlike ValueText, this gives an enum's number rather than its entry, and 1 or 0 for a bool. The
// precision matters to floats alone.
template <typename T, typename Meta>
std::string PatchParameter<T, Meta>::ValueString(std::int32_t voice, std::int32_t patch,
                                                 std::int32_t precision) {
  const T value = Value(voice, patch);
  if constexpr (std::is_same_v<T, float>) {
    return DoubleToStringNarrow(value, precision);
  } else if constexpr (std::is_same_v<T, std::u16string>) {
    return "'" + ToUtf8Text(value) + "'";
  } else if constexpr (std::is_same_v<T, MpBlob>) {
    if (value.GetSize() == 0) return "''";
    return Base64Encode(value.GetData(), value.GetSize());
  } else {
    return std::to_string(static_cast<std::int32_t>(value));
  }
}

template <typename T, typename Meta>
void PatchParameter<T, Meta>::SetDefaultFromText(const std::u16string& text) {
  // Only the default changes; values already stored for the patches keep what they have.
  ParseWide(text, default_);
  NotifyFieldChanged(patch_field::kDefault, 0);
}

// ---- Persistence and the DSP twin ----

template <typename T, typename Meta>
void PatchParameter<T, Meta>::Serialize(platform::CArchive& ar) {
  // The base part comes first in the record, so it has to be read before the metadata that follows
  // it.
  PatchParameter_base::Serialize(ar);
  // Older records end with the base part. Reading on would consume bytes of whatever follows, so
  // meta_ keeps the contents it had.
  if (LoadingFileVersion() < kFirstVersionWithMetadata) return;
  if constexpr (kRanged<T, Meta>) {
    T minimum{}, maximum{};
    ar >> minimum >> maximum;
    meta_.SetMinimum(minimum);
    meta_.SetMaximum(maximum);
  } else if constexpr (kEnum<Meta> || kFilename<Meta>) {
    std::u16string text;
    ArchiveReadWstring(ar, text);
    meta_.SetText(text);
  }
}

template <typename T, typename Meta>
void PatchParameter<T, Meta>::SendMetadataToDsp() {
  if (!Manager()) return;
  if constexpr (kEnum<Meta>)
    SendTextToDsp(kMsgMetadata, meta_.GetEnumList());
  else if constexpr (kRanged<T, Meta> && std::is_same_v<T, float>)
    SendRangeToDsp(meta_.Minimum(), meta_.Maximum());
}

// The minimum goes before the maximum, the order in which Serialize reads them. Bool and blob
// parameters write nothing.
template <typename T, typename Meta>
void PatchParameter<T, Meta>::WriteMetadata(my_output_stream& out) {
  if constexpr (kRanged<T, Meta>)
    out << meta_.Minimum() << meta_.Maximum();
  else if constexpr (kEnum<Meta> || kFilename<Meta>)
    out.WriteWstring(meta_.Text());
}

template <typename T, typename Meta>
void PatchParameter<T, Meta>::CopyMetadataToDsp(dsp_patch_parameter_base& twin) {
  if constexpr (kRanged<T, Meta>) {
    twin.SetMinimum(meta_.Minimum());
    twin.SetMaximum(meta_.Maximum());
  } else if constexpr (kEnum<Meta> || kFilename<Meta>) {
    // The twin takes both texts through this one setter: an enum's list and a text parameter's
    // file extension.
    twin.SetEnumList(meta_.Text());
  }
}

// The header declares these as extern templates, so this is where their code is generated. A new
// combination needs a line in both places, or the users of the header will not link.
template class PatchParameter<std::int32_t, MetaData_ranged<std::int32_t>>;
template class PatchParameter<std::int32_t, MetaData_enum>;
template class PatchParameter<float, MetaData_ranged<float>>;
template class PatchParameter<bool, MetaData_none>;
template class PatchParameter<MpBlob, MetaData_none>;
template class PatchParameter<std::u16string, MetaData_filename>;

namespace {
// Every class registers, whatever an earlier one answered.
[[maybe_unused]] const bool kRegistered = [] {
  bool all = true;
  // The call stands to the left of && so that short-circuiting cannot skip it after an earlier
  // false.
  all = RegisterPersistentClass<PatchParameterEnum>(0) && all;
  all = RegisterPersistentClass<PatchParameterText>(1) && all;
  all = RegisterPersistentClass<PatchParameterBool>(4) && all;
  all = RegisterPersistentClass<PatchParameterFloat>(6) && all;
  all = RegisterPersistentClass<PatchParameterInt>(8) && all;
  all = RegisterPersistentClass<PatchParameterBlob>(10) && all;
  return all;
}();
}  // namespace

}  // namespace quillon
