/*
 * Drives a polyphonic gate parameter through DspPatchManager against a polyphonic TestStructure
 * and checks that each gate value turns into a note or a release on the voice of its key. The
 * fixture and the structure are built first because VoicesOnly keeps a reference to the fixture
 * and is built on the structure, and the manager in turn is given the adapter's address.
 */
#include <gtest/gtest.h>

#include "engine/patch/DspPatchManager.h"
#include "engine/patch/VoiceListPatchStructure.h"
#include "engine/patch/dsp_patch_parameter.h"
#include "tests/engine/voices/VoiceFixture.h"
#include "tests/support/QuietPatchServices.h"

namespace quillon::test {
namespace {

// The voice list of a test structure, nothing else.
class VoicesOnly final : public QuietPatchServices<VoiceListPatchStructure> {
 public:
  VoicesOnly(TestStructure& s, EngineFixture& fx) : QuietPatchServices(s, &s), fx_(fx) {}
  IQnAudioMaster* AudioMaster() override { return &fx_.engine; }
  std::int32_t Handle() override { return 1; }
  ug_base* GetParameterSetter() override { return nullptr; }

 private:
  EngineFixture& fx_;
};

TEST(GateParameterVoices, AGateStartsTheNoteOfItsKeyOnTheVoiceListAndReleasesIt) {
  EngineFixture fx;
  TestStructure structure(fx);
  structure.BuildPolyphonic(2, 0);
  VoicesOnly voices(structure, fx);
  DspPatchManager manager(&voices);
  auto* gate = dynamic_cast<DspParameterFloat*>(manager.CreateParameter(22));
  gate->SetPolyphonic(true);
  gate->SetPolyphonicGate(true);
  gate->CreateStorage(1, 128);

  // The arguments are time, key and normalised value, so a gate going to 1 at time 50 starts key
  // 60.
  gate->SetNormalizedAt(50, 60, 1.0f);
  gate->SetNormalizedAt(55, 64, 1.0f);
  EXPECT_EQ(structure.Describe(), "60 64");
  const auto notes = structure.TakeNotes(0);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0].type, kEventNoteOn);
  EXPECT_EQ(notes[0].parm2, 60);
  EXPECT_EQ(notes[0].parm3, 1) << "velocity 1";

  // Only key 60 goes to 0: its voice is marked "r" with release time 80, while key 64 stays held.
  gate->SetNormalizedAt(80, 60, 0.0f);
  EXPECT_EQ(structure.Describe(), "60r 64");
  EXPECT_EQ(structure.GetVoice(0).releaseTime, 80);
  EXPECT_FALSE(structure.IsKeyDown(60));
  EXPECT_TRUE(structure.IsKeyDown(64));
}

}  // namespace
}  // namespace quillon::test
