/*
 * Runs the parameter setter, parameter watcher and default setter inside a small test structure
 * and checks how values travel between a patch parameter and module pins. A GUI message changes
 * the parameter, and the setter passes it on to the bound input; in the other direction, the
 * watcher takes a change on an output and stores it in the parameter. Inputs with no source get
 * their described default from the default setter. Pins are bound before the engine starts, and a
 * change shows only after a further Run. The setter also starts notes that had to wait for a
 * voice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/voices/CloneMap.h"
#include "engine/patch/ContainerPatchStructure.h"
#include "engine/patch/dsp_patch_parameter.h"
#include "engine/queue/QueMessages.h"
#include "engine/voices/Voice.h"
#include "engine/voices/VoiceList.h"
#include "modules/control/ug_default_setter.h"
#include "modules/control/ug_patch_param_setter.h"
#include "modules/control/ug_patch_param_watcher.h"
#include "registry/Module_Info.h"
#include "tests/engine/container/ContainerFixture.h"
#include "tests/engine/queue/QueTestSupport.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kHandle = 50;
constexpr std::int32_t kLevelIn = 2;   // "Level" of "Test MIDI", default 2.5
constexpr std::int32_t kLevelOut = 3;  // "Level Out"

// A top structure with the real setter, watcher and default setter, a DSP patch manager and a
// float parameter (handle 50).
struct ServicedStructure {
  // The modules are registered here, before a test asks the structure for its setter, watcher or
  // default setter. The parameter must have its handle before GUI messages or ConnectPin can refer
  // to it by kHandle.
  ServicedStructure() {
    Add<ug_patch_param_setter>(u"QN Patch Parameter Setter", ModuleFlag::onStructure);
    Add<ug_patch_param_watcher>(u"QN Patch Parameter Watcher", ModuleFlag::onStructure);
    Add<ug_default_setter>(u"QN Default Setter", ModuleFlag::onStructure);
    parameter = manager.CreateParameter(22);
    parameter->RegisterHandle(kHandle);
    parameter->CreateStorage(128, 1);
  }
  template <typename M>
  void Add(const char16_t* id, ModuleFlags flags) {
    f.registry.RegisterModule(
        std::make_unique<Module_Info>(id, 0, 0, nullptr, &CreateDsp<M>, flags));
  }
  // Takes the same route as a panel edit: the message body is a byte, a 32-bit integer and then
  // the float, in the order the parameter reads them. Pumping hands it to the DSP side, but a
  // bound input sees the value only after the next Run.
  void SetFromGui(float value) {
    ByteSink out;
    out << std::uint8_t{0} << std::int32_t{0} << value;
    f.shell.PostToDsp(kHandle, kMsgPatchValue, out.bytes);
    f.engine.PumpGuiMessages();
  }
  float Stored() const {
    ByteSink out;
    parameter->WriteValue(out, 0, 0);
    float v = 0;
    // The value is the last four bytes of what WriteValue produces, so whatever precedes it is
    // skipped. Output shorter than a float reads as 0.
    if (out.bytes.size() >= 4) std::memcpy(&v, out.bytes.data() + out.bytes.size() - 4, 4);
    return v;
  }
  ug_patch_param_setter& Setter() {
    // Casting to a reference throws if the structure supplies another type, so a wrong setter
    // fails at once.
    return dynamic_cast<ug_patch_param_setter&>(*f.top->GetParameterSetter());
  }

  // Order matters: members are initialised as declared, and the manager attaches to the structure
  // that the fixture has just built. The parameter is assigned last, in the constructor body.
  ContainerFixture f{true, false};
  DspPatchManager& manager = AttachDspPatchManager(*f.top);
  dsp_patch_parameter_base* parameter;
};

TEST(ParameterServicesTest, ABoundInputGetsTheParameterAtStartAndEachGuiChange) {
  ServicedStructure s;
  const float stored = 4.25f;
  // Set before Start, so 4.25 is what the bound input must receive at start-up, not its described
  // 2.5.
  s.parameter->SetRawValue(0, 0, &stored, 4);
  auto& bound = s.f.Make<TestMidi>(u"Test MIDI");
  // Binding comes before the defaults are applied; the single connection checked below shows that
  // the default setter then leaves this input alone.
  s.manager.ConnectPin(kHandle, bound.Plug(kLevelIn));
  auto& unwired = s.f.Make<TestMidi>(u"Test MIDI");
  unwired.ApplyDescribedDefaults();
  bound.ApplyDescribedDefaults();  // a bound input keeps its parameter as its only source

  ASSERT_EQ(bound.Plug(kLevelIn)->connections.size(), 1u);
  EXPECT_EQ(bound.Plug(kLevelIn)->connections[0]->from->owner, &s.Setter());
  s.f.Start();
  s.f.Run(2);
  EXPECT_EQ(bound.level, stored);
  EXPECT_EQ(unwired.level, 2.5f) << "the default setter's value";
  s.SetFromGui(7.5f);
  s.f.Run(1);
  EXPECT_EQ(bound.level, 7.5f);
  EXPECT_EQ(unwired.level, 2.5f);

  // The default was sent once; the default setter has nothing queued and sleeps for good.
  auto* defaults = dynamic_cast<ug_default_setter*>(s.f.top->GetDefaultSetter());
  ASSERT_NE(defaults, nullptr);
  EXPECT_FALSE(defaults->HasEvents());
  EXPECT_TRUE(defaults->GetProcessFunction() == &ug_base::SleepProcess);
  // A link from the default setter does not count as a real connection, whereas one from a
  // parameter does.
  EXPECT_FALSE(unwired.Plug(kLevelIn)->HasRealConnection());
  EXPECT_TRUE(bound.Plug(kLevelIn)->HasRealConnection());
}

TEST(ParameterServicesTest, HostControlInputsShareAPlugAndParameterInputsDoNot) {
  ServicedStructure s;
  auto& a = s.f.Make<TestMidi>(u"Test MIDI");
  auto& b = s.f.Make<TestMidi>(u"Test MIDI");
  ug_patch_param_setter& setter = s.Setter();
  const std::size_t fixed = setter.Plugs().size();
  ASSERT_EQ(fixed, 4u) << "MIDI In, MIDI Out, voice id, gate";

  a.Plug(kLevelIn)->flags |= PlugFlag::hostControl;
  b.Plug(kLevelIn)->flags |= PlugFlag::hostControl;
  setter.ConnectHostControl(15, a.Plug(kLevelIn));
  setter.ConnectHostControl(15, b.Plug(kLevelIn));
  // Two inputs on the same host control add one plug between them, taking the count from 4 to 5.
  ASSERT_EQ(setter.Plugs().size(), fixed + 1);
  EXPECT_EQ(a.Plug(kLevelIn)->connections[0]->from, b.Plug(kLevelIn)->connections[0]->from);

  auto& c = s.f.Make<TestMidi>(u"Test MIDI");
  auto& d = s.f.Make<TestMidi>(u"Test MIDI");
  c.Plug(kLevelIn)->flags |= PlugFlag::parameter;
  d.Plug(kLevelIn)->flags |= PlugFlag::parameter;
  setter.ConnectParameter(kHandle, c.Plug(kLevelIn));
  setter.ConnectParameter(kHandle, d.Plug(kLevelIn));
  // Each parameter input gets a plug of its own even though both use the same handle: 4 + 1 + 2 =
  // 7.
  ASSERT_EQ(setter.Plugs().size(), fixed + 3);
  const auto& destinations = s.parameter->Pins();
  // The shared host-control plug sits at index 4, so the two parameter plugs are 5 and 6. Both
  // must be among the parameter's destinations, or a change would reach only one input.
  EXPECT_NE(std::find(destinations.begin(), destinations.end(), setter.Plug(fixed + 1)),
            destinations.end());
  EXPECT_NE(std::find(destinations.begin(), destinations.end(), setter.Plug(fixed + 2)),
            destinations.end());
}

TEST(ParameterServicesTest, AWatchedOutputWritesItsChangesIntoTheParameter) {
  ServicedStructure s;
  auto& source = s.f.Make<TestMidi>(u"Test MIDI");
  s.manager.ConnectPin(kHandle, source.Plug(kLevelOut));
  auto* watcher = dynamic_cast<ug_patch_param_watcher*>(s.f.top->GetParameterWatcher());
  ASSERT_NE(watcher, nullptr);
  ASSERT_EQ(watcher->Plugs().size(), 4u);
  s.f.Start();
  s.f.Run(1);
  source.levelOut = 6.0f;
  // Setting the member alone tells nobody; sending the pin is what carries 6.0 to the watcher
  // during the next Run.
  source.SendPinValue(source.Clock(), source.Plug(kLevelOut));
  s.f.Run(1);
  EXPECT_EQ(s.Stored(), 6.0f) << "a monophonic module writes voice 0";
}

// A note that waited for a voice starts when the setter handles the voice list's event 19.
TEST(ParameterServicesTest, TheSetterStartsTheNoteThatWaitedForAVoice) {
  ServicedStructure s;
  // One voice and no reserve leave the second note nowhere to play.
  s.f.top->SetPolyphony(1);
  s.f.top->SetReserveVoices(0);
  auto& notes = s.f.Make<TestNoteSource>(u"Test Note Source");
  notes.ClearFlags(DspFlag::runsEarly);  // so the voice list turns to the setter
  auto& osc = s.f.Thru();
  s.f.Wire(notes, 0, osc, 0);
  s.f.Wire(osc, 1, s.f.Sink(), 0);
  ug_base& setter = s.Setter();
  s.f.Start();
  s.f.top->NoteOn(0, 60, 64, kSoftSteal, -1);
  s.f.top->NoteOn(0, 61, 64, kSoftSteal, -1);  // waits: the only voice plays 60
  s.f.top->NoteOff(5, 60, 0.0f, kSoftSteal);
  // Suspending the voice after key 60 is released frees it for the waiting note. That queues an
  // event on the setter, and key 61 starts only when the setter handles it in Run.
  s.f.top->SuspendVoice(10, 0);
  ASSERT_NE(setter.EarliestEvent(), nullptr);
  s.f.Run(1);
  const Voice& voice = s.f.top->GetVoice(0);
  EXPECT_EQ(voice.key, 61);
  EXPECT_TRUE(voice.IsHeld());
  EXPECT_EQ(setter.EarliestEvent(), nullptr);
}

TEST(ParameterServicesTest, ACloneOfTheDefaultSetterCarriesTheSameValues) {
  ServicedStructure s;
  auto& unwired = s.f.Make<TestMidi>(u"Test MIDI");
  unwired.ApplyDescribedDefaults();
  ug_base* defaults = s.f.top->GetDefaultSetter();
  // The only unwired input needing a default is "Level", hence one plug.
  ASSERT_EQ(defaults->Plugs().size(), 1u);
  CloneMap map;
  std::unique_ptr<ug_base> clone = defaults->Clone(map);
  ASSERT_EQ(clone->Plugs().size(), 1u);
  // Reads the clone's own value storage directly: the engine never starts here, so 2.5 can only
  // have come across in the cloning.
  EXPECT_EQ(*static_cast<const float*>(clone->Plug(0)->valueHolder), 2.5f);
}

}  // namespace
}  // namespace quillon::test
