/*
 * Checks how the DSP parameter classes made from class ids turn a stored value into a normalised
 * 0..1 number, into text and back. Most tests get a one-voice parameter from Make, write it in one
 * form and read it in another, with inputs and expected results side by side in a table. Ranges
 * and lists are set before the first write, because the conversions read them. The last two tests
 * cover metadata, first set by messages posted through a PatchRig, then read and written on the
 * metadata objects themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/patch/PersistanceRegister.h"
#include "engine/patch/dsp_patch_parameter.h"
#include "tests/engine/patch/PatchRig.h"

namespace quillon::test {
namespace {

// Gives null when the register makes nothing for the id or makes a class other than P. Storage for
// one voice is created here, so callers can write values right away.
template <typename P>
std::unique_ptr<P> Make(std::int32_t classId, std::int32_t programs = 1) {
  auto object = PersistanceRegisterMap::Instance().CreateAs<dsp_patch_parameter_base>(classId);
  auto* typed = dynamic_cast<P*>(object.get());
  if (!typed) return nullptr;
  // Ownership moves only once the cast has succeeded; on the early return above, `object` still
  // owns the parameter and destroys it.
  object.release();
  std::unique_ptr<P> parameter(typed);
  parameter->CreateStorage(programs, 1);
  return parameter;
}

TEST(DspParameterTypes, EachClassIdMakesItsTypeWithItsStoredForm) {
  // A variable-size type reports a value size of 0, and bool has no type code of its own, shown as
  // -1.
  struct Case {
    std::int32_t classId;
    const std::type_info& type;
    std::int32_t typeCode;
    bool variableSize;
    std::int32_t valueSize;
  };
  const Case cases[] = {
      {22, typeid(DspParameterFloat), 6, false, 4}, {24, typeid(DspParameterInt), 9, false, 4},
      {21, typeid(DspParameterEnum), 9, false, 4},  {23, typeid(DspParameterBool), -1, false, 1},
      {20, typeid(DspParameterText), 1, true, 0},   {28, typeid(DspParameterBlob), 10, true, 0},
  };
  for (const Case& c : cases) {
    auto p = PersistanceRegisterMap::Instance().CreateAs<dsp_patch_parameter_base>(c.classId);
    ASSERT_TRUE(p) << c.classId;
    // typeid of a reference to a polymorphic class gives the dynamic type, so the check sees the
    // class the register really made, not the base it is returned as.
    const dsp_patch_parameter_base& made = *p;
    EXPECT_TRUE(typeid(made) == c.type) << c.classId;
    EXPECT_EQ(p->TypeCode(), c.typeCode) << c.classId;
    EXPECT_EQ(p->IsVariableSize(), c.variableSize) << c.classId;
    EXPECT_EQ(p->ValueSize(), c.valueSize) << c.classId;
  }
  // The editor side's ids never give a DSP parameter.
  EXPECT_FALSE(PersistanceRegisterMap::Instance().CreateAs<dsp_patch_parameter_base>(6));
}

// value = min + n (max - min); n = (v - min) / (max - min) clamped to 0..1.
TEST(DspParameterTypes, FloatNormalisesLinearlyOverItsRangeAndClamps) {
  struct Case {
    float minimum, maximum, normalised, value;
  };
  // Worked row: 0.1 in -5..5 gives -5 + 0.1 * 10 = -4.
  const Case toValue[] = {
      {0, 10, 0.5f, 5.0f},  {0, 10, 0.0f, 0.0f}, {0, 10, 1.0f, 10.0f},
      {0, 10, 0.25f, 2.5f}, {-5, 5, 0.5f, 0.0f}, {-5, 5, 0.1f, -4.0f},
  };
  for (const Case& c : toValue) {
    auto p = Make<DspParameterFloat>(22);
    p->SetMinimum(c.minimum);
    p->SetMaximum(c.maximum);
    p->SetNormalizedAt(0, 0, c.normalised);
    EXPECT_FLOAT_EQ(p->Value(0, 0), c.value)
        << c.normalised << " in " << c.minimum << ".." << c.maximum;
  }
  // Here `value` is the input and `normalised` the expected result. 2.5 in -5..5 gives 7.5 / 10 =
  // 0.75, while -3 and 12 lie outside 0..10 and read as its nearer end.
  const Case toNormalised[] = {
      {0, 10, 0.5f, 5.0f},  {0, 10, 0.25f, 2.5f}, {0, 10, 0.0f, -3.0f}, {0, 10, 1.0f, 12.0f},
      {-5, 5, 0.75f, 2.5f}, {3, 3, 0.0f, 3.0f},  // an empty range normalises to 0, not NaN
  };
  for (const Case& c : toNormalised) {
    auto p = Make<DspParameterFloat>(22);
    p->SetMinimum(c.minimum);
    p->SetMaximum(c.maximum);
    p->SetRawValue(0, 0, &c.value, 4);
    EXPECT_FLOAT_EQ(p->GetNormalized(0), c.normalised)
        << c.value << " in " << c.minimum << ".." << c.maximum;
  }
}

// value = trunc(min + n (max - min)) in single precision, toward zero.
TEST(DspParameterTypes, IntTruncatesTowardZero) {
  struct Case {
    std::int32_t minimum, maximum;
    float normalised;
    std::int32_t value;
  };
  const Case cases[] = {
      {0, 10, 0.99f, 9},                        // 9.9
      {0, 10, 0.5f, 5},     {0, 10, 0.05f, 0},  // 0.5
      {-10, 10, 0.01f, -9},                     // -9.8: toward zero, not down
      {0, 10, 1.0f, 10},
  };
  for (const Case& c : cases) {
    auto p = Make<DspParameterInt>(24);
    p->SetMinimum(c.minimum);
    p->SetMaximum(c.maximum);
    p->SetNormalizedAt(0, 0, c.normalised);
    EXPECT_EQ(p->Value(0, 0), c.value) << c.normalised;
  }
  auto p = Make<DspParameterInt>(24);
  // The last two lie just outside 0..10, so they must read as 0 and 1, not as -0.1 and 1.1.
  const std::int32_t values[] = {5, 10, -1, 11};
  const float normalised[] = {0.5f, 1.0f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    p->SetRawValue(0, 0, &values[i], 4);
    EXPECT_FLOAT_EQ(p->GetNormalized(0), normalised[i]) << values[i];
  }
  // A normalised value far outside 0..1 saturates instead of overflowing.
  p->SetNormalizedAt(0, 0, 1e30f);
  // Converting a float beyond the int range is undefined in C++, so the result has to be limited
  // before the cast; the largest 32-bit value is expected.
  EXPECT_EQ(p->Value(0, 0), 2147483647);
  // NaN compares false with every number, so limits alone need not catch it. It must still end as
  // a defined integer, 0.
  p->SetNormalizedAt(0, 0, std::nanf(""));
  EXPECT_EQ(p->Value(0, 0), 0);
}

// Three entries: index = trunc(3 n) limited to 0..2; normalised = index / 2.
TEST(DspParameterTypes, EnumMapsThroughItsList) {
  auto p = Make<DspParameterEnum>(21);
  p->SetEnumList(u"Off=0,Low=10,High=20");
  // The edge between the last two entries lies at 2/3: 3 * 0.66 = 1.98 picks index 1, 3 * 0.67 =
  // 2.01 picks index 2. 1.0 would give index 3, which the limit brings back to 2.
  const std::pair<float, std::int32_t> toValue[] = {
      {0.0f, 0}, {0.5f, 10}, {0.66f, 10}, {0.67f, 20}, {1.0f, 20}};
  for (auto [n, value] : toValue) {
    p->SetNormalizedAt(0, 0, n);
    EXPECT_EQ(p->Value(0, 0), value) << n;
  }
  // 15 is not a value in the list and normalises to 0, the same as the first entry.
  const std::pair<std::int32_t, float> toNormalised[] = {
      {0, 0.0f}, {10, 0.5f}, {20, 1.0f}, {15, 0.0f}};
  for (auto [value, n] : toNormalised) {
    p->SetRawValue(0, 0, &value, 4);
    EXPECT_FLOAT_EQ(p->GetNormalized(0), n) << value;
  }
  // These are the entries' stored values, 0 and 20, not their indexes 0 and 2.
  EXPECT_EQ(p->Metadata().FirstValue(), 0);
  EXPECT_EQ(p->Metadata().LastValue(), 20);
}

TEST(DspParameterTypes, BoolIsTrueFromOneHalf) {
  auto p = Make<DspParameterBool>(23);
  // The threshold itself counts as true. Reading back gives only 0 or 1, so the written 0.49 is
  // not recovered.
  const std::pair<float, bool> cases[] = {
      {0.5f, true}, {0.49f, false}, {1.0f, true}, {0.0f, false}};
  for (auto [n, value] : cases) {
    p->SetNormalizedAt(0, 0, n);
    EXPECT_EQ(p->Value(0, 0), value) << n;
    EXPECT_FLOAT_EQ(p->GetNormalized(0), value ? 1.0f : 0.0f);
  }
}

// Neither type has a numeric form: writes by either setter leave the content as it was, and reads
// give 0.
TEST(DspParameterTypes, TextAndBlobIgnoreNormalisedValues) {
  auto text = Make<DspParameterText>(20);
  text->SetDefaultText(u"abc");
  text->SetNormalizedAt(0, 0, 1.0f);
  text->SetNormalized(1.0f);
  EXPECT_EQ(text->Value(0, 0), u"abc");
  EXPECT_EQ(text->GetNormalized(0), 0.0f);
  auto blob = Make<DspParameterBlob>(28);
  blob->SetValueFromText("AQID", 0, 0);
  blob->SetNormalizedAt(0, 0, 1.0f);
  EXPECT_EQ(blob->GetValueText(0, 0), "AQID");
  EXPECT_EQ(blob->GetNormalized(0), 0.0f);
}

TEST(DspParameterTypes, TextFormsReadAndWriteEveryType) {
  // With two programs, 1 is the last valid program and 2 the first invalid one. The argument
  // orders differ: SetValueFromText takes voice then program, GetValueText takes program then
  // voice. Setting returns true only if the stored value changed.
  auto f = Make<DspParameterFloat>(22, 2);
  EXPECT_TRUE(f->SetValueFromText("2.5", 0, 1));
  EXPECT_FALSE(f->SetValueFromText("2.5", 0, 1)) << "same value again";
  EXPECT_EQ(f->GetValueText(1, 0), "2.5");
  EXPECT_EQ(f->GetValueText(0, 0), "0");
  EXPECT_FALSE(f->SetValueFromText("1", 0, 2)) << "program out of range";
  EXPECT_EQ(f->GetValueText(2, 0), "");
  auto b = Make<DspParameterBool>(23);
  // A nonzero number such as 2 is stored as true, so it is written back as 1.
  b->SetValueFromText("2", 0, 0);
  EXPECT_EQ(b->GetValueText(0, 0), "1");
  auto t = Make<DspParameterText>(20);
  // The literal is split before the "e" because a \x escape takes in every hex digit that follows,
  // and "e" is one. The UTF-8 bytes must arrive as UTF-16 text.
  t->SetValueFromText(
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      0, 0);
  EXPECT_EQ(t->Value(0, 0), u"Gr\u00FC\u00DFe");
  auto blob = Make<DspParameterBlob>(28);
  blob->SetValueFromText("AQID", 0, 0);
  EXPECT_FALSE(blob->SetValueFromText("A*ID", 0, 0)) << "damaged Base64 keeps the blob";
  EXPECT_EQ(blob->GetValueText(0, 0), "AQID");
}

TEST(DspParameterTypes, DefaultTextFillsEveryProgramOfEveryVoice) {
  auto p = std::make_unique<DspParameterInt>();
  // Three programs for each of two voices, so the default has to reach six values.
  p->CreateStorage(3, 2);
  p->SetDefaultText(u"7");
  for (int v = 0; v < 2; ++v)
    for (int program = 0; program < 3; ++program) EXPECT_EQ(p->Value(v, program), 7);
  auto blob = std::make_unique<DspParameterBlob>();
  blob->CreateStorage(2, 1);
  blob->SetDefaultText(u"AQID");
  EXPECT_EQ(blob->GetValueText(1, 0), "") << "a blob has no wide text form";
}

TEST(DspParameterTypes, MetadataMessagesSetRangeListAndExtension) {
  PatchRig rig;
  // The three parameters have the handles 1, 2 and 3. All get the same message id, and each class
  // reads the payload in its own way.
  auto& f = rig.Twin<DspParameterFloat>(22, 1, 1);
  auto& e = rig.Twin<DspParameterEnum>(21, 2, 1);
  auto& t = rig.Twin<DspParameterText>(20, 3, 1);
  ByteSink range;
  // The minimum comes first, then the maximum.
  range << -1.0f << 3.0f;
  rig.Post(1, kMsgMetadata, range.bytes);
  EXPECT_EQ(f.Metadata().Minimum(), -1.0f);
  EXPECT_EQ(f.Metadata().Maximum(), 3.0f);
  // Four bytes hold one float where the range needs two.
  rig.Post(1, kMsgMetadata, Hex("0000 8040"));  // too short: ignored
  EXPECT_EQ(f.Metadata().Maximum(), 3.0f);
  ByteSink list;
  list.WriteWstring(u"a,b");
  rig.Post(2, kMsgMetadata, list.bytes);
  EXPECT_EQ(e.Metadata().GetEnumList(), u"a,b");
  ByteSink extension;
  extension.WriteWstring(u"wav");
  rig.Post(3, kMsgMetadata, extension.bytes);
  EXPECT_EQ(t.Metadata().GetFileExtension(), u"wav");
}

TEST(ParameterMetadata, FieldsAnswerTheirDatatypeAndRawText) {
  MetaData_enum list;
  EXPECT_TRUE(list.SetEnumList(u"a,b"));
  EXPECT_FALSE(list.SetEnumList(u"a,b")) << "assigned only when the text differs";
  EXPECT_EQ(list.FieldDatatype(kFieldEnumList), 1);
  EXPECT_EQ(list.FieldDatatype(kFieldFileExtension), kNoField);
  // Field sizes are in bytes: three UTF-16 units of two bytes each.
  EXPECT_EQ(list.FieldSize(kFieldEnumList), 6);
  const char16_t units[] = u"xyz";
  // Raw text has neither a length prefix nor a terminator, so the byte count alone sets its
  // length: 6 bytes give "xyz", and 4 bytes of the same array give "xy" below.
  EXPECT_TRUE(list.WriteFieldRaw(kFieldEnumList, units, 6));
  EXPECT_EQ(list.GetEnumList(), u"xyz");
  // A field that belongs to another metadata class is refused, just as its datatype is answered
  // with kNoField.
  EXPECT_FALSE(list.WriteFieldRaw(kFieldFileExtension, units, 6));
  MetaData_filename file;
  EXPECT_TRUE(file.WriteFieldRaw(kFieldFileExtension, units, 4));
  EXPECT_EQ(file.GetFileExtension(), u"xy");
  EXPECT_EQ(file.FieldDatatype(0), 1);
  EXPECT_EQ(MetaData_ranged<float>().FieldDatatype(0), 6);
  EXPECT_EQ(MetaData_ranged<std::int32_t>().FieldDatatype(5), 8);
  MetaData_none none;
  EXPECT_EQ(none.FieldDatatype(0), kNoField);
  EXPECT_EQ(none.FieldSize(0), 0);
}

}  // namespace
}  // namespace quillon::test
