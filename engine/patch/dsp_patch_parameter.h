#pragma once
// The six DSP-side parameter classes: a value type and its metadata over the common base.
//
// | class id | value        | metadata                 | normalised n -> value             |
// TypeCode | | 22       | float        | range (default 0..10)    | min + n (max - min) | 6 | | 24
// | int32        | range (default 0..10)    | the same in float, truncated      | 9        | | 21
// | int32        | enum list                | NormalizedToEnumValue (list, n)   | 9        | | 23
// | bool         | none                     | n >= 0.5                          | -1       | | 20
// | wide text    | file extension           | no effect                         | 1        | | 28
// | blob         | none                     | no effect                         | 10       | Value
// to normalised: (v - min) / (max - min) clamped to 0..1 (0 for an empty range),
// EnumValueToNormalized, 1 or 0, and 0 for text and blob.
// Each class registers under its id with the persistence register at library load.
// Threads: as the base.

#include <cstdint>
#include <string>

#include "engine/module/MpBlob.h"
#include "engine/patch/ParameterMetadata.h"
#include "engine/patch/dsp_patch_parameter_base.h"

namespace quillon {

template <typename T, typename Meta>
class dsp_patch_parameter final : public dsp_patch_parameter_base {
 public:
  bool IsVariableSize() const override;
  std::int32_t ValueSize() const override;
  std::int32_t TypeCode() const override;
  bool SetValueFromText(std::string_view text, std::int32_t voice, std::int32_t program) override;
  std::string GetValueText(std::int32_t program, std::int32_t voice) const override;
  void ReadMetadata(my_input_stream& in) override;
  void SetDefaultText(std::u16string_view text) override;
  bool SetWideText(std::int32_t voice, std::int32_t program, std::u16string_view text) override;
  void SetMinimum(double value) override;
  void SetMaximum(double value) override;
  void SetEnumList(const std::u16string& text) override;

  // The value of (voice, program); the type's zero value when out of range.
  T Value(std::int32_t voice, std::int32_t program) const;
  const Meta& Metadata() const { return meta_; }

 protected:
  bool RawFromNormalized(float normalised, SmallRaw& raw) const override;
  float NormalizedFromRaw(const std::uint8_t* data, std::int32_t size) const override;
  bool RawFromNumber(double value, SmallRaw& raw) const override;
  double NumberFromRaw(const std::uint8_t* data, std::int32_t size) const override;
  void RawFromHolder(const void* holder, SmallRaw& scratch, const std::uint8_t*& data,
                     std::int32_t& size) const override;

 private:
  bool store(std::int32_t voice, std::int32_t program, const T& value);

  Meta meta_;
};

using DspParameterText = dsp_patch_parameter<std::u16string, MetaData_filename>;
using DspParameterEnum = dsp_patch_parameter<std::int32_t, MetaData_enum>;
using DspParameterFloat = dsp_patch_parameter<float, MetaData_ranged<float>>;
using DspParameterBool = dsp_patch_parameter<bool, MetaData_none>;
using DspParameterInt = dsp_patch_parameter<std::int32_t, MetaData_ranged<std::int32_t>>;
using DspParameterBlob = dsp_patch_parameter<MpBlob, MetaData_none>;

extern template class dsp_patch_parameter<std::u16string, MetaData_filename>;
extern template class dsp_patch_parameter<std::int32_t, MetaData_enum>;
extern template class dsp_patch_parameter<float, MetaData_ranged<float>>;
extern template class dsp_patch_parameter<bool, MetaData_none>;
extern template class dsp_patch_parameter<std::int32_t, MetaData_ranged<std::int32_t>>;
extern template class dsp_patch_parameter<MpBlob, MetaData_none>;

// The class id of the parameter made for a pin of a module datatype; -1 for datatypes without
// one (MIDI, double, audio).
std::int32_t DspParameterClassForDatatype(std::int32_t datatype);

}  // namespace quillon
