// Editor-side parameters: field writes and what they send and announce, MIDI learn, values coming
// back from the DSP twin, normalisation, value texts, metadata messages and the project record.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/queue/QueMessages.h"
#include "patches/PatchParameter.h"
#include "platform/archive/LoadingFileVersion.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {

// Covers a single parameter: which messages and notices a field write causes, how DSP messages are
// taken in, how values convert to normalised numbers and text, and how a project record is read.
// The fixture registers a recording client, and its tests turn the engine on only after creating
// their parameters, so the queue shows just the writes under test. TakeMessages also empties the
// queue, which lets one test check several writes in turn. The record tests at the end need no
// manager: they feed hand-written bytes to a bare parameter while a scope object sets the file
// version.
class PatchParameterTest : public ::testing::Test {
 protected:
  PatchParameterTest() { manager.RegisterGuiClient(&client); }

  // P has to be the class the manager creates for the datatype, for example PatchParameterFloat
  // for 6, because the result of the cast is dereferenced directly. Each call uses a new id, so it
  // gets a new parameter instead of an existing one.
  template <typename P>
  P& Make(std::int32_t datatype, ParameterFlags flags = ParameterFlag::persistent,
          std::u16string defaultText = u"", std::u16string metadata = u"") {
    auto* p = manager.GetOrCreateParameter(
        nullptr,
        Describe(next_++, datatype, u"P", flags, std::move(defaultText), std::move(metadata)));
    return *dynamic_cast<P*>(p);
  }
  std::vector<std::int32_t> Fields() const {
    std::vector<std::int32_t> fields;
    for (const auto& n : client.notices) fields.push_back(n.field);
    return fields;
  }

  FakePatchOwner owner;
  CPatchManager manager{&owner};
  RecordingClient client;

 private:
  std::int32_t next_ = 0;
};

TEST_F(PatchParameterTest, ValueWriteSendsAndAnnouncesOnlyWhatChangedInTheCurrentPatch) {
  auto& p = Make<PatchParameterFloat>(6, ParameterFlag::persistent, u"2");
  owner.engine = true;
  const float two = 2.0f, seven = 7.0f;

  // Same value: no "ppc", no 15/0 notices; the final change report still comes.
  p.SetField(patch_field::kValue, &two, 4, 0, -1);
  EXPECT_TRUE(owner.TakeMessages().empty());
  EXPECT_EQ(Fields(), (std::vector<std::int32_t>{0}));

  // Another patch: stored and sent, nobody told.
  client.notices.clear();
  p.SetField(patch_field::kValue, &seven, 4, 0, 3);
  EXPECT_FLOAT_EQ(ValueOf<float>(p, 3), 7.0f);
  auto sent = owner.TakeMessages();
  // Stops on a wrong count, since the lines below index the first message.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, kMsgPatchValue);
  EXPECT_EQ(sent[0].handle, p.GetHandle());
  // Flag 0, patch 3, no voice (not polyphonic), no size (fixed), the float.
  Bytes expected{0};
  // The payload is 1 + 4 + 4 = 9 bytes.
  for (const auto& part : {BytesOf<std::int32_t>(3), BytesOf(7.0f)})
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(sent[0].payload, expected);
  EXPECT_TRUE(client.notices.empty());

  // The current patch: 15 then 0, then the caller's report.
  p.SetField(patch_field::kValue, &seven, 4, 0, -1);
  // Patch 0 still holds the default 2, because the write before went to patch 3. Writing 7 is
  // therefore a change and is sent.
  EXPECT_EQ(owner.TakeMessages().size(), 1u);
  EXPECT_EQ(Fields(), (std::vector<std::int32_t>{15, 0, 0}));
}

TEST_F(PatchParameterTest, ATextValueWrittenAsTextIsSentToTheTwinAndOtherTypesRefuseIt) {
  auto& t = Make<PatchParameterText>(1);
  auto& f = Make<PatchParameterFloat>(6, ParameterFlag::persistent, u"2");
  owner.engine = true;
  // A text parameter takes any text as its value, whereas the float returns false, keeps its 2 and
  // sends nothing.
  EXPECT_TRUE(t.SetValueText(u"(0.0,1.0)"));
  EXPECT_EQ(t.GetValueText(), u"(0.0,1.0)");
  const auto sent = owner.TakeMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, kMsgPatchValue);
  EXPECT_EQ(sent[0].handle, t.GetHandle());
  EXPECT_FALSE(f.SetValueText(u"7"));
  EXPECT_EQ(f.GetValueText(), u"2");
  EXPECT_TRUE(owner.TakeMessages().empty());
}

TEST_F(PatchParameterTest, WithoutAnEngineNothingIsSentButTheValueIsKept) {
  auto& p = Make<PatchParameterInt>(8);
  const std::int32_t four = 4;
  p.SetField(patch_field::kValue, &four, 4, 0, -1);
  EXPECT_EQ(ValueOf<std::int32_t>(p, 0), 4);
  // Turning the engine on afterwards does not bring the earlier write into the queue.
  owner.engine = true;
  EXPECT_TRUE(owner.TakeMessages().empty());
}

TEST_F(PatchParameterTest, OutOfRangeVoiceOrPatchStoresNothing) {
  auto& p = Make<PatchParameterInt>(8);
  const std::int32_t v = 9;
  // Voice 1 is one too many for a parameter that is not polyphonic, and patch 128 is one past the
  // last. The negative pairs use -3 and -7 because patch -1 is valid and means the current one.
  for (const auto& [voice, patch] : {std::pair{1, 0}, {-3, 0}, {0, 128}, {0, -7}})
    p.SetField(patch_field::kValue, &v, 4, voice, patch);
  EXPECT_FALSE(p.GetField(patch_field::kValue, 0, 128));
  for (std::int32_t patch = 0; patch < 128; ++patch) ASSERT_EQ(ValueOf<std::int32_t>(p, patch), 0);
}

TEST_F(PatchParameterTest, LearnThenUnlearnPassesThroughMinusTwoAndSendsEachCode) {
  auto& p = Make<PatchParameterFloat>(6);
  owner.engine = true;
  // The order matters: entry 1 starts learning and sets the code to -2, then entry 2 removes the
  // assignment and sets it to -1. Each step sends one message with its new code.
  for (const auto& [entry, code] : {std::pair{1, -2}, {2, -1}}) {
    p.SetField(patch_field::kMenuSelection, &entry, 4, 0, -1);
    EXPECT_EQ(p.Automation(), code);
    const auto sent = owner.TakeMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, kMsgControllerId);
    EXPECT_EQ(sent[0].payload, BytesOf(code));
  }
  // The selection acts as a command and is not kept: it reads back as -1, not as the last entry 2.
  EXPECT_EQ(p.GetIntField(patch_field::kMenuSelection, 0, -1), -1);
}

TEST_F(PatchParameterTest, ValuesFromTheDspTwinAreStoredWithoutEchoAndHoldTheNoAutomationFlag) {
  auto& p = Make<PatchParameterFloat>(6);
  owner.engine = true;
  // The payload is the flag byte, then voice, patch and value for each entry, here 7.5 for patch 0
  // and 1.5 for patch 9. A -1 in place of the next voice ends the list.
  Bytes payload{1};
  for (const auto& part :
       {BytesOf<std::int32_t>(0), BytesOf<std::int32_t>(0), BytesOf(7.5f), BytesOf<std::int32_t>(0),
        BytesOf<std::int32_t>(9), BytesOf(1.5f), BytesOf<std::int32_t>(-1)})
    payload.insert(payload.end(), part.begin(), part.end());
  PayloadIn in(payload);
  p.OnQueMessage(kMsgPatchValue, in);
  EXPECT_FLOAT_EQ(ValueOf<float>(p, 0), 7.5f);
  EXPECT_FLOAT_EQ(ValueOf<float>(p, 9), 1.5f);
  // Sending the values back would return to the twin what it has just reported.
  EXPECT_TRUE(owner.TakeMessages().empty());
  ASSERT_FALSE(owner.noAutomationSeen.empty());
  for (const auto flag : owner.noAutomationSeen) EXPECT_EQ(flag, 1);
  // The flag holds only while the message is handled, so listeners see 1 and later writes by the
  // user start from 0 again.
  EXPECT_EQ(p.NoAutomation(), 0);

  PayloadIn learnt(BytesOf<std::int32_t>(0x02000007));
  p.OnQueMessage(kMsgLearnt, learnt);
  EXPECT_EQ(p.Automation(), 0x02000007);
  EXPECT_TRUE(owner.TakeMessages().empty());
}

TEST_F(PatchParameterTest, NormalisationTable) {
  auto& i = Make<PatchParameterInt>(8);
  auto& f = Make<PatchParameterFloat>(6);
  f.Metadata().SetMinimum(-1.0f);
  f.Metadata().SetMaximum(1.0f);
  auto& b = Make<PatchParameterBool>(4);

  const std::int32_t five = 5;
  i.SetField(patch_field::kValue, &five, 4, 0, -1);
  // The integer's range here is 0 to 10, so 5 gives 0.5.
  EXPECT_FLOAT_EQ(i.GetNormalized(-1, 0), 0.5f);
  i.SetNormalized(0.99f);  // 9.9 truncated
  EXPECT_EQ(ValueOf<std::int32_t>(i, 0), 9);
  // NaN is ignored and the 9 from the step before remains.
  i.SetNormalized(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(ValueOf<std::int32_t>(i, 0), 9);
  i.SetNormalized(7.0f);  // clamped to 1
  EXPECT_EQ(ValueOf<std::int32_t>(i, 0), 10);

  // The range is 2 wide and starts at -1, so 0.25 gives -1 + 0.25 * 2 = -0.5.
  f.SetNormalized(0.25f);
  EXPECT_FLOAT_EQ(ValueOf<float>(f, 0), -0.5f);
  const float three = 3.0f;
  f.SetField(patch_field::kValue, &three, 4, 0, -1);
  // A value may be stored above the maximum; 3 in a range ending at 1 is limited only when it is
  // normalised.
  EXPECT_FLOAT_EQ(f.GetNormalized(-1, 0), 1.0f);

  b.SetNormalized(0.5f);
  EXPECT_TRUE(ValueOf<bool>(b, 0));
  b.SetNormalized(0.4999f);
  EXPECT_FALSE(ValueOf<bool>(b, 0));

  // An empty range: above the minimum is 1, anything else 0.
  i.Metadata().SetMinimum(4);
  i.Metadata().SetMaximum(4);
  // The current patch still holds 10, which is above 4. With minimum equal to maximum there is no
  // width to divide by, so the comparison decides the result.
  EXPECT_FLOAT_EQ(i.GetNormalized(-1, 0), 1.0f);
  i.SetField(patch_field::kValue, &five, 4, 0, 1);
  const std::int32_t four = 4;
  i.SetField(patch_field::kValue, &four, 4, 0, -1);
  EXPECT_FLOAT_EQ(i.GetNormalized(-1, 0), 0.0f);
}

TEST_F(PatchParameterTest, EnumNormalisesOverItsListAndAnswersIntForItsValue) {
  auto& e = Make<PatchParameterEnum>(0, ParameterFlag::persistent, u"", u"a=2,b=4,c=8");
  EXPECT_EQ(e.Datatype(), 0);
  EXPECT_EQ(e.GetFieldDatatype(patch_field::kValue), 8);
  // Positions run over the entries, not their values: 0.5 * (3 - 1) = 1 selects b, whose value is
  // 4. Going back, 1 / (3 - 1) is 0.5 again.
  e.SetNormalized(0.5f);  // 3 entries: index 1
  EXPECT_EQ(ValueOf<std::int32_t>(e, 0), 4);
  EXPECT_EQ(e.ValueText(), u"b");
  EXPECT_FLOAT_EQ(e.GetNormalized(-1, 0), 0.5f);
}

TEST_F(PatchParameterTest, ValueStringTable) {
  auto& f = Make<PatchParameterFloat>(6);
  auto& t = Make<PatchParameterText>(1);
  auto& blob = Make<PatchParameterBlob>(10);
  auto& i = Make<PatchParameterInt>(8);
  const float tiny = 1e-7f, half = 0.5f;
  f.SetField(patch_field::kValue, &tiny, 4, 0, -1);
  // The last argument limits the decimals to 3, so 1e-7 shows as zeros, yet 0.5 is not padded to
  // 0.500.
  EXPECT_EQ(f.ValueString(0, -1, 3), "0.000");
  f.SetField(patch_field::kValue, &half, 4, 0, -1);
  EXPECT_EQ(f.ValueString(0, -1, 3), "0.5");
  const std::u16string x = u"x\u00e9";
  // The 4 is a byte count for two UTF-16 units. In the quoted result the accented letter takes two
  // bytes, as the string is UTF-8.
  t.SetField(patch_field::kValue, x.data(), 4, 0, -1);
  EXPECT_EQ(t.ValueString(0, -1, 3), "'x\xc3\xa9'");
  EXPECT_EQ(blob.ValueString(0, -1, 3), "''");
  const std::uint8_t bytes[] = {1, 2, 3};
  blob.SetField(patch_field::kValue, bytes, 3, 0, -1);
  // Binary data comes out as Base64, while an empty value gives just the quotes.
  EXPECT_EQ(blob.ValueString(0, -1, 3), "AQID");
  const std::int32_t big = 12345;
  i.SetField(patch_field::kValue, &big, 4, 0, -1);
  EXPECT_EQ(i.ValueString(0, -1, 3), "12345");
}

TEST_F(PatchParameterTest, OnlyEnumListAndFloatRangeAreSentAsMetadata) {
  auto& e = Make<PatchParameterEnum>(0);
  auto& f = Make<PatchParameterFloat>(6);
  auto& i = Make<PatchParameterInt>(8);
  owner.engine = true;
  const std::u16string list = u"a,b";
  e.SetField(patch_field::kEnumList, list.data(), 6, 0, -1);
  const float top = 5.0f;
  f.SetField(patch_field::kRangeMaximum, &top, 4, 0, -1);
  const std::int32_t low = 2;
  // The integer's new minimum is stored on the editor side, but no message goes out for it.
  i.SetField(patch_field::kRangeMinimum, &low, 4, 0, -1);
  EXPECT_EQ(i.Metadata().Minimum(), 2);
  const auto sent = owner.TakeMessages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, kMsgMetadata);
  EXPECT_EQ(sent[0].handle, e.GetHandle());
  // A four-byte length is followed by the three UTF-16 units of "a,b", 10 bytes in all.
  EXPECT_EQ(sent[0].payload.size(), 4u + 2 * 3);
  EXPECT_EQ(sent[1].handle, f.GetHandle());
  // Only the maximum was written, yet the message carries both ends, with the unchanged minimum of
  // 0 first.
  Bytes range = BytesOf(0.0f);
  const Bytes max = BytesOf(5.0f);
  range.insert(range.end(), max.begin(), max.end());
  EXPECT_EQ(sent[1].payload, range);
}

TEST_F(PatchParameterTest, SinglePatchParameterStaysOnPatchZeroAndSilentOnProgramChange) {
  auto& p =
      Make<PatchParameterInt>(8, ParameterFlag::persistent | ParameterFlag::ignoreProgramChange);
  EXPECT_EQ(p.PatchCount(), 1);
  manager.SetProgram(6);
  EXPECT_EQ(p.CurrentPatch(), 0);
  EXPECT_TRUE(client.notices.empty());
  const std::int32_t three = 3;
  p.SetField(patch_field::kValue, &three, 4, 0, -1);
  EXPECT_EQ(ValueOf<std::int32_t>(p, 0), 3);
  // Copying over the whole bank must not widen a parameter that has just one patch.
  p.CopyCurrentToPatches(0, 127);
  EXPECT_EQ(p.PatchCount(), 1);

  // Switching to 128 patches gives every patch the value.
  const std::uint8_t no = 0;
  p.SetField(patch_field::kIgnoreProgramChange, &no, 1, 0, -1);
  ASSERT_EQ(p.PatchCount(), 128);
  EXPECT_EQ(ValueOf<std::int32_t>(p, 127), 3);
}

// ---- The project record ----

Bytes ProjectRecord(std::int32_t v, bool persistent) {
  BlockWriter w;
  WriteFloatParameterRecord(w, v, persistent);
  return w.Take();
}

struct RecordCase {
  std::int32_t version;
  std::u16string name;
  bool isPrivate;
  std::int32_t hostControl, storedHandle, parameterId;
};

TEST(PatchParameterRecordTest, RecordIsReadAsFarAsItsVersionGoes) {
  // The versions sit on both sides of the points where the record grows. 95390 adds only a plug
  // reference, so it expects the same as 95310. Before 111000 the file has no stored handle and
  // the parameter's own handle, 42, is used; from then on it is 77. 120242 has an extra byte to
  // skip, and 120243 is the first with a host control.
  const RecordCase cases[] = {
      {95310, u"", false, -1, 42, -1},     {95390, u"", false, -1, 42, -1},
      {95400, u"Gain", false, -1, 42, -1}, {95600, u"Gain", false, -1, 42, -1},
      {110999, u"Gain", true, -1, 42, -1}, {111000, u"Gain", true, -1, 77, 2},
      {120242, u"Gain", true, -1, 77, 2},  {120243, u"Gain", true, 15, 77, 2},
      {120290, u"Gain", true, 15, 77, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const Bytes bytes = ProjectRecord(c.version, true);
    platform::CArchive ar(bytes);
    // Serialize takes the file version from this scope, so it must be set up before the call and
    // last until the call is over.
    LoadingFileVersionScope scope(c.version);
    PatchParameterFloat p;
    p.Serialize(ar);
    // Nothing may be left over: a field read with the wrong width, or one missed, would show here
    // even if the values looked right.
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(p.GetHandle(), 42);
    EXPECT_EQ(p.Name(), c.name);
    EXPECT_EQ(p.IsPrivate(), c.isPrivate);
    EXPECT_EQ(p.HostControl(), c.hostControl);
    EXPECT_EQ(p.StoredHandle(), c.storedHandle);
    EXPECT_EQ(p.ParameterId(), c.parameterId);
    if (c.version >= 111000) {
      // Two patches in the file; a multi-patch parameter is widened to 128.
      EXPECT_EQ(p.PatchCount(), 128);
      EXPECT_FLOAT_EQ(ValueOf<float>(p, 1), 2.5f);
      EXPECT_FLOAT_EQ(p.Metadata().Minimum(), -1.0f);
    }
  }
}

TEST(PatchParameterRecordTest, NonPersistentRecordHasCountsButNoValues) {
  // The writer still puts in one voice and two patches but leaves out the values, so the range
  // follows the counts directly. Reading values here would run into the range and past the end.
  const Bytes bytes = ProjectRecord(120290, false);
  platform::CArchive ar(bytes);
  LoadingFileVersionScope scope(120290);
  PatchParameterFloat p;
  p.Serialize(ar);
  EXPECT_EQ(ar.Remaining(), 0u);
  EXPECT_FALSE(p.IsPersistent());
  EXPECT_FLOAT_EQ(ValueOf<float>(p, 1), 0.0f);
}

TEST(PatchParameterRecordTest, VoiceCountThatDoesNotMatchTheFlagsIsRefused) {
  Bytes bytes = ProjectRecord(120290, true);
  // The voice count follows the name, stored handle, owner, id and two flags: make it 128.
  BlockWriter w;
  w.Text(u"Bender").Int(77).Short(0).Int(2).Byte(0).Byte(0);
  const Bytes tail = w.Take();
  // Rebuilding the fields from the name to the two flags and searching for them finds the voice
  // count without a fixed offset; it starts right after the match.
  const auto at = std::search(bytes.begin(), bytes.end(), tail.begin(), tail.end()) - bytes.begin();
  const Bytes voices = BytesOf<std::int32_t>(128);
  // Overwrites four bytes in place, so the record keeps its length and only the count is wrong:
  // 128 voices although the flags call for 1.
  std::copy(voices.begin(), voices.end(),
            bytes.begin() + at + static_cast<std::ptrdiff_t>(tail.size()));
  platform::CArchive ar(bytes);
  LoadingFileVersionScope scope(120290);
  PatchParameterFloat p;
  EXPECT_THROW(p.Serialize(ar), platform::CArchiveException);
}

}  // namespace
}  // namespace quillon::test
