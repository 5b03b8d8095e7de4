// A structure at its largest (128 + 32 voices) with a few dozen parameters bound to every voice's
// modules: starting it, changing the program and sending a text value of more than 16 KB must
// reach every clone, and no event may be lost on the way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/patch/ContainerPatchStructure.h"
#include "engine/patch/dsp_patch_parameter.h"
#include "engine/queue/QueMessages.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kPolyphony = 128, kReserve = 32, kVoices = kPolyphony + kReserve;
constexpr std::int32_t kModules = 16;  // per voice, besides the note source and the voice mute
constexpr std::int32_t kKnobs = 2;     // float inputs of each module
constexpr std::int32_t kParameters = kModules * kKnobs;
constexpr std::int32_t kTextHandle = 99;
constexpr std::int32_t kProgram = 5;

// "Test Knobs": audio In -> Out, a text input and two float inputs.
class TestKnobs : public TestModule {
 public:
  ug_base* Create() override { return new TestKnobs; }
  void ListInterface(PinList& pins) override {
    pins.AudioIn(u"In", &in_).Default(u"0");
    pins.AudioOut(u"Out", &out_).Default(u"0");
    pins.TextIn(u"Text", &text);
    pins.FloatIn(u"Knob 1", &knob[0]).Default(u"0");
    pins.FloatIn(u"Knob 2", &knob[1]).Default(u"0");
  }
  std::u16string text;
  float knob[kKnobs] = {};

 protected:
  void Work(std::int32_t offset, std::int32_t count) override {
    for (std::int32_t i = offset; i < offset + count; ++i) out_[i] = in_ ? in_[i] : 0.0f;
  }
  float* in_ = nullptr;
  float* out_ = nullptr;
};

constexpr std::int32_t kTextPin = 2, kFirstKnobPin = 3;

float ProgramValue(std::int32_t program, std::int32_t parameter) {
  return static_cast<float>(program * 100 + parameter + 1);
}

struct LargeStructure {
  LargeStructure() {
    f.registry.RegisterModule(std::make_unique<Module_Info>(
        u"Test Knobs", 0, 0, nullptr, &CreateDsp<TestKnobs>, ModuleFlag::onStructure));
    f.top->SetPolyphony(kPolyphony);
    f.top->SetReserveVoices(kReserve);
    ug_base* previous = &f.Make<TestNoteSource>(u"Test Note Source");
    for (std::int32_t m = 0; m < kModules; ++m) {
      auto& knobs = f.Make<TestKnobs>(u"Test Knobs");
      f.Wire(*previous, prototypes.empty() ? 0 : 1, knobs, 0);
      prototypes.push_back(&knobs);
      previous = &knobs;
    }
    f.Wire(*previous, 1, f.Sink(), 0);
    for (std::int32_t i = 0; i < kParameters; ++i) {
      dsp_patch_parameter_base* p = manager.CreateParameter(22);
      p->RegisterHandle(100 + i);
      p->CreateStorage(128, 1);
      for (std::int32_t program : {0, kProgram}) {
        const float value = ProgramValue(program, i);
        p->SetRawValue(0, program, &value, 4);
      }
      manager.ConnectPin(100 + i, prototypes[i / kKnobs]->Plug(kFirstKnobPin + i % kKnobs));
    }
    text = manager.CreateParameter(20);
    text->RegisterHandle(kTextHandle);
    text->CreateStorage(1, 1);  // one value for every program
    for (TestKnobs* knobs : prototypes) manager.ConnectPin(kTextHandle, knobs->Plug(kTextPin));
  }

  // Every clone of every voice holds the program's values.
  std::int32_t ClonesMissing(std::int32_t program, const std::u16string& expectedText) {
    std::int32_t missing = 0;
    for (std::int32_t v = 0; v < kVoices; ++v) {
      const auto clones = f.Modules<TestKnobs>(*f.top, v);
      if (clones.size() != static_cast<std::size_t>(kModules)) return -1;
      for (std::int32_t m = 0; m < kModules; ++m) {
        bool ok = clones[m]->text == expectedText;
        for (std::int32_t k = 0; k < kKnobs; ++k)
          ok = ok && clones[m]->knob[k] == ProgramValue(program, m * kKnobs + k);
        if (!ok) ++missing;
      }
    }
    return missing;
  }

  ContainerFixture f;
  DspPatchManager& manager = AttachDspPatchManager(*f.top);
  std::vector<TestKnobs*> prototypes;
  dsp_patch_parameter_base* text = nullptr;
};

TEST(LargeStructureEvents, StartProgramChangeAndALongTextReachEveryCloneOfEveryVoice) {
  LargeStructure s;
  s.f.Start();
  s.f.Run(2);
  EXPECT_EQ(s.f.top->GetVoiceCount(), kVoices);
  EXPECT_EQ(s.ClonesMissing(0, u""), 0);
  EXPECT_EQ(s.f.engine.Events().Failures(), 0);

  s.manager.SetProgram(kProgram);
  s.f.Run(2);
  EXPECT_EQ(s.ClonesMissing(kProgram, u""), 0);
  EXPECT_EQ(s.f.engine.Events().Failures(), 0);

  const std::u16string longText(9000, u'q');  // 18,000 bytes
  s.text->SetTextValue(longText);
  s.f.Run(2);
  EXPECT_EQ(s.ClonesMissing(kProgram, longText), 0);
  EXPECT_EQ(s.f.engine.Events().Failures(), 0);
  for (const auto& m : s.f.shell.TakeGuiMessages()) EXPECT_NE(m.id, kMsgMessageBox);
}

}  // namespace
}  // namespace quillon::test
