// The patch automation of GUI pins over a real patch manager: one shared output per parameter
// field, per-voice binding of a polyphonic parameter (one value per voice, both ways), refusals,
// and inputs left on their null features when the automation goes.
#include <gtest/gtest.h>

#include <memory>

#include "panel/pins/GuiArrayPin.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "panel/pins/GuiPinDelegates.h"
#include "panel/pins/GuiPinIn.h"
#include "patches/PatchParameter_base.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {
namespace gui_patch_automator_test {

using VoiceIn = GuiArrayPin<float, StoragePolicyInput>;

float VoiceValue(PatchParameter_base& parameter, std::int32_t voice) {
  const FieldBytes bytes = parameter.GetField(patch_field::kValue, voice, -1);
  float value = -1.0f;
  if (bytes && bytes->size() == 4) std::memcpy(&value, bytes->data(), 4);
  return value;
}

class GuiPatchAutomatorTest : public ::testing::Test {
 protected:
  FakePatchOwner owner;
  CPatchManager manager{&owner};
};

TEST_F(GuiPatchAutomatorTest, PerVoicePinsCarryOneValuePerVoiceBothWays) {
  auto* envelope = manager.GetOrCreateParameter(
      nullptr, Describe(0, 6, u"Env", ParameterFlag::persistent | ParameterFlag::polyphonic, u"2"));
  ASSERT_TRUE(envelope->IsPolyphonic());
  GuiPatchAutomator automation(manager);
  VoiceIn face;
  std::vector<std::int32_t> voices;
  face.AddDelegate(new GuiPinUpdateDelegate_D(
      [&](std::int32_t, std::int32_t, std::int32_t voice) { voices.push_back(voice); }, 0, 0));
  ASSERT_TRUE(automation.AddPin(envelope->GetHandle(), patch_field::kValue, face, true));
  EXPECT_EQ(voices.size(), 128u);
  float read = 0.0f;
  void* raw = nullptr;
  std::int32_t size = 0;
  face.GetRaw(&raw, &size, 127);
  std::memcpy(&read, raw, 4);
  std::free(raw);
  EXPECT_EQ(read, 2.0f) << "filled from every voice of the parameter";

  const float value = 7.5f;
  face.SetFromRaw(&value, 4, 5);  // GUI -> voice 5 of the parameter only
  EXPECT_EQ(VoiceValue(*envelope, 5), 7.5f);
  EXPECT_EQ(VoiceValue(*envelope, 4), 2.0f);

  voices.clear();
  const float other = 1.25f;
  envelope->SetField(patch_field::kValue, &other, 4, 9, -1);  // parameter -> the pin, voice 9
  EXPECT_EQ(voices, std::vector<std::int32_t>{9});
  face.GetRaw(&raw, &size, 9);
  std::memcpy(&read, raw, 4);
  std::free(raw);
  EXPECT_EQ(read, 1.25f);

  GuiPinIn<float> single;  // the field's output is per voice: a single-value input cannot join
  EXPECT_FALSE(automation.AddPin(envelope->GetHandle(), patch_field::kValue, single, false));
}

TEST_F(GuiPatchAutomatorTest, RefusesWhatItCannotBindAndLetsGoOfItsInputs) {
  auto* cutoff = manager.GetOrCreateParameter(nullptr, Describe(0, 6, u"Cutoff"));
  GuiPinIn<float> face;
  {
    GuiPatchAutomator automation(manager);
    EXPECT_FALSE(automation.AddPin(cutoff->GetHandle() + 1000, patch_field::kValue, face, false));
    EXPECT_FALSE(automation.AddPin(cutoff->GetHandle(), 99, face, false)) << "no datatype";
    GuiPinIn<std::int32_t> wrongType;
    EXPECT_FALSE(automation.AddPin(cutoff->GetHandle(), patch_field::kValue, wrongType, false));
    ASSERT_TRUE(automation.AddPin(cutoff->GetHandle(), patch_field::kValue, face, false));
    face.SetValue(3.0f);
    EXPECT_EQ(VoiceValue(*cutoff, 0), 3.0f);
    face.SetFromText(u"4");  // the pin's default from the document reaches the parameter too
    EXPECT_EQ(VoiceValue(*cutoff, 0), 4.0f);
  }
  EXPECT_FALSE(face.IsConnected());
  face.SetValue(5.0f);  // lost on the null feature; the manager has no client left
  EXPECT_EQ(VoiceValue(*cutoff, 0), 4.0f);
}

}  // namespace gui_patch_automator_test
}  // namespace
}  // namespace quillon::test
