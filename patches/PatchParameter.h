#pragma once
// The typed editor-side parameters: a value type and its metadata over PatchParameter_base.
//
// | value      | metadata          | Datatype | DspClassId | persistence id | normalised n -> value      |
// | int        | range (0..10)     | 8        | 24         | 8              | min + n (max - min), toward 0 |
// | int        | enum list         | 0        | 21         | 0              | NormalizedToEnumValue         |
// | float      | range (0..10)     | 6        | 22         | 6              | min + n (max - min)           |
// | bool       | none              | 4        | 23         | 4              | n >= 0.5                      |
// | blob       | none              | 10       | 28         | 10             | ignored                       |
// | wide text  | file extension    | 1        | 20         | 1              | ignored                       |
// A normalised value from outside is clamped to 0..1 first and NaN is refused, so every
// conversion to int is defined.
// Fields 5 to 8 are the metadata (range, enum list, extension) and 13 the default value; the
// enum list and the float range reach a running DSP twin as "meta", the others when the engine is
// next built. GUI thread only.

#include <cstdint>
#include <string>

#include "engine/module/MpBlob.h"
#include "engine/patch/ParameterMetadata.h"
#include "patches/PatchParameter_base.h"

namespace quillon {

template <typename T, typename Meta>
class PatchParameter final : public PatchParameter_base {
 public:
  PatchParameter() = default;
  // The default value is the description's default text.
  PatchParameter(const ParameterDescription& description, CDocOb* owner);

  std::int32_t Datatype() const override;
  std::int32_t DspClassId() const override;
  bool IsVariableSize() const override;
  std::int32_t ValueSize() const override;

  void SetField(std::int32_t field, const void* data, std::int32_t size, std::int32_t voice,
                std::int32_t patch) override;
  FieldBytes GetField(std::int32_t field, std::int32_t voice, std::int32_t patch) override;
  std::int32_t GetFieldSize(std::int32_t field, std::int32_t voice, std::int32_t patch) override;
  std::int32_t GetFieldDatatype(std::int32_t field) const override;

  void SetNormalized(float normalised) override {
    SetNormalizedInPatch(CurrentPatch(), normalised);
  }
  float GetNormalized(std::int32_t patch, std::int32_t voice) override;
  std::u16string ValueText() override;
  std::string ValueString(std::int32_t voice, std::int32_t patch, std::int32_t precision) override;
  void SetDefaultFromText(const std::u16string& text) override;

  void Serialize(platform::CArchive& ar) override;
  void SendMetadataToDsp() override;
  void WriteMetadata(my_output_stream& out) override;

  // The value of (voice, patch); the type's empty value when out of range.
  T Value(std::int32_t voice, std::int32_t patch) const;
  const T& Default() const { return default_; }
  Meta& Metadata() { return meta_; }
  const Meta& Metadata() const { return meta_; }

 protected:
  std::vector<std::uint8_t> DefaultBytes() const override;
  void CopyMetadataToDsp(dsp_patch_parameter_base& twin) override;
  void SetNormalizedInPatch(std::int32_t patch, float normalised) override;

 private:
  // True when the metadata holds the field (5 to 8) and `bytes` got its value.
  bool metadataField(std::int32_t field, std::vector<std::uint8_t>& bytes) const;
  bool writeMetadataField(std::int32_t field, const void* data, std::int32_t size);

  T default_{};
  Meta meta_;
};

using PatchParameterInt = PatchParameter<std::int32_t, MetaData_ranged<std::int32_t>>;
using PatchParameterEnum = PatchParameter<std::int32_t, MetaData_enum>;
using PatchParameterFloat = PatchParameter<float, MetaData_ranged<float>>;
using PatchParameterBool = PatchParameter<bool, MetaData_none>;
using PatchParameterBlob = PatchParameter<MpBlob, MetaData_none>;
using PatchParameterText = PatchParameter<std::u16string, MetaData_filename>;

extern template class PatchParameter<std::int32_t, MetaData_ranged<std::int32_t>>;
extern template class PatchParameter<std::int32_t, MetaData_enum>;
extern template class PatchParameter<float, MetaData_ranged<float>>;
extern template class PatchParameter<bool, MetaData_none>;
extern template class PatchParameter<MpBlob, MetaData_none>;
extern template class PatchParameter<std::u16string, MetaData_filename>;

}  // namespace quillon
