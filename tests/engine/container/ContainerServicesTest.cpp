#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/module/PlugConnection.h"
#include "engine/container/ModuleSetup.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "registry/InterfaceObject.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon::test {
namespace {

class FakePatchManager : public IDspPatchManager {
 public:
  explicit FakePatchManager(std::int32_t channel = -1, std::set<std::int32_t> controls = {})
      : channel_(channel), controls_(std::move(controls)) {}
  void SendVoiceParameters(std::int64_t, std::int32_t, bool) override {}
  void BuildHostParameterIndex() override { ++indexBuilds; }
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override {
    std::int32_t value = 0;
    stream >> value;
    messages.emplace_back(id, value);
  }
  bool ConnectHostControl(std::int32_t hostControl, UPlug* pin) override {
    if (!controls_.contains(hostControl)) return false;
    taken.emplace_back(hostControl, pin);
    return true;
  }
  std::int32_t GetMidiChannel() override { return channel_; }

  std::int32_t indexBuilds = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> messages;
  std::vector<std::pair<std::int32_t, UPlug*>> taken;

 private:
  std::int32_t channel_;
  std::set<std::int32_t> controls_;
};

std::vector<std::uint8_t> Int32Payload(std::int32_t value) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

TEST(ContainerServicesTest, ServiceModuleIsMadeOnceInsideTheStructureWithAnEngineHandle) {
  ContainerFixture f;
  ug_base* setter = f.top->GetParameterSetter();
  ASSERT_NE(setter, nullptr);
  EXPECT_EQ(f.top->GetParameterSetter(), setter);
  EXPECT_EQ(f.Modules<SetterStandIn>(*f.top).size(), 1u);
  EXPECT_EQ(setter->Parent(), f.top);
  EXPECT_LE(setter->Handle(), QnAudioMaster::kFirstEngineHandle);
  EXPECT_EQ(f.engine.HandleToObject(setter->Handle()), setter);
  EXPECT_EQ(setter->AudioMaster(), &f.engine);
  EXPECT_EQ(setter->Plugs().size(), 1u);
  // A type the registry lacks gives no module, now or later.
  EXPECT_EQ(f.top->GetParameterWatcher(), nullptr);
  EXPECT_EQ(f.top->GetParameterWatcher(), nullptr);
}

TEST(ContainerServicesTest, PatchAutomatorPairIsWiredAndFollowsTheMidiChannel) {
  ContainerFixture f;
  auto manager = std::make_unique<FakePatchManager>(3);
  FakePatchManager& pm = *manager;
  f.top->SetPatchManager(std::move(manager));
  // An automator the structure already holds is the one used.
  auto& held = f.Make<AutomatorStandIn>(u"QN Patch Automator");
  f.top->CreatePatchAutomator();

  ASSERT_EQ(f.top->PatchAutomator(), &held);
  EXPECT_EQ(f.Modules<AutomatorStandIn>(*f.top).size(), 1u);
  auto* output = dynamic_cast<AutomatorOutputStandIn*>(f.top->MidiAutomatorOutput());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->automator, &held);
  EXPECT_EQ(output->ParameterOwner(), f.top);
  auto* setter = f.top->GetParameterSetter();
  ASSERT_EQ(held.Plug(3)->connections.size(), 1u);
  EXPECT_EQ(held.Plug(3)->connections[0]->to, setter->Plug(0));
  // A wire drawn from the automator's MIDI output starts at its companion.
  auto& listener = f.Make<TestMidi>(u"Test MIDI");
  f.Wire(held, 2, listener, 0);
  ASSERT_EQ(listener.Plug(0)->connections.size(), 1u);
  EXPECT_EQ(listener.Plug(0)->connections[0]->from, output->Plug(2));

  f.Start();
  EXPECT_EQ(held.channels, std::vector<std::int32_t>{3});
  EXPECT_EQ(output->channels, std::vector<std::int32_t>{3});
  EXPECT_EQ(pm.indexBuilds, 1);
  EXPECT_TRUE(f.top->Flags() & DspFlag::open);

  f.engine.RegisterHandle(f.top, 7);
  f.shell.PostToDsp(7, kMsgSetChannel, Int32Payload(5));
  // Damaged "setc": too short, or a channel out of -1..15; neither reaches the automators.
  f.shell.PostToDsp(7, kMsgSetChannel, {1, 0});
  f.shell.PostToDsp(7, kMsgSetChannel, Int32Payload(16));
  f.shell.PostToDsp(7, kMsgSetChannel, Int32Payload(-2));
  f.shell.PostToDsp(7, kMsgSetProgram, Int32Payload(12));
  f.shell.ServiceGuiToDspQueue();
  EXPECT_EQ(held.channels, (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(output->channels, (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(pm.messages,
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{kMsgSetProgram, 12}}));
}

TEST(ContainerServicesTest, HostControlsAndPatchManagersAreFoundOutwards) {
  constexpr std::int32_t kActive = 12, kVoiceId = 11, kGate = 6, kPolyphony = 21;
  ContainerFixture f;
  auto outerManager = std::make_unique<FakePatchManager>(-1, std::set<std::int32_t>{kGate});
  FakePatchManager& outerPm = *outerManager;
  f.top->SetPatchManager(std::move(outerManager));
  ug_container& inner = f.Nested(0, 0);
  auto& target = f.Make<TestMidi>(u"Test MIDI", &inner);
  UPlug* pin = target.Plug(2);

  // A module without a patch manager in its own structure uses the enclosing one.
  EXPECT_EQ(target.GetPatchManager(), &outerPm);

  // Voice controls of a structure that does not own its voices go to the top.
  EXPECT_TRUE(inner.RouteHostControl(kActive, pin));
  EXPECT_TRUE(inner.RouteHostControl(kVoiceId, pin));
  EXPECT_EQ(f.top->ActivePins(), std::vector<UPlug*>{pin});
  EXPECT_EQ(f.top->VoiceIdPins(), std::vector<UPlug*>{pin});
  // Gate without a MIDI note source is an ordinary host control: the enclosing patch manager.
  EXPECT_TRUE(inner.RouteHostControl(kGate, pin));
  EXPECT_TRUE(f.top->GatePins().empty());
  ASSERT_EQ(outerPm.taken.size(), 1u);
  EXPECT_EQ(outerPm.taken[0].first, kGate);
  // Nobody supplies this one.
  EXPECT_FALSE(inner.RouteHostControl(kPolyphony, pin));

  // A structure that owns its voices keeps them; with a MIDI note source Gate is one of them.
  inner.SetOwnsVoices(true);
  f.Make<TestNoteSource>(u"Test Note Source", &inner);
  ASSERT_TRUE(inner.IsNoteSourceDriven());
  EXPECT_TRUE(inner.RouteHostControl(kActive, pin));
  EXPECT_TRUE(inner.RouteHostControl(kGate, pin));
  EXPECT_EQ(inner.ActivePins(), std::vector<UPlug*>{pin});
  EXPECT_EQ(inner.GatePins(), std::vector<UPlug*>{pin});
  EXPECT_EQ(f.top->ActivePins().size(), 1u);
  EXPECT_EQ(outerPm.taken.size(), 1u);

  // The structure's own patch manager comes before the enclosing ones.
  auto innerManager = std::make_unique<FakePatchManager>(-1, std::set<std::int32_t>{kPolyphony});
  FakePatchManager& innerPm = *innerManager;
  inner.SetPatchManager(std::move(innerManager));
  EXPECT_EQ(target.GetPatchManager(), &innerPm);
  EXPECT_TRUE(inner.RouteHostControl(kPolyphony, pin));
  EXPECT_EQ(innerPm.taken.size(), 1u);
}

// Host-connected pins of a module the engine makes are handed to the parameter setter.
TEST(ContainerServicesTest, HostConnectedPinOfAServiceModuleGoesToTheSetter) {
  ContainerFixture f;
  auto* setter = dynamic_cast<SetterStandIn*>(f.top->GetParameterSetter());
  ASSERT_NE(setter, nullptr);
  Module_Info type(u"Hosted");
  type.SetPlug(0, std::make_unique<InterfaceObject>(
                      0, StaticPinRecord{u"Polyphony", kDirIn, kDtInt, u"6", nullptr,
                                         PinFlag::hostConnected, nullptr}));
  auto module = std::make_unique<TestModule>();
  module->SetModuleInfo(&type);
  ug_base* m = f.top->AdoptModule(std::move(module));
  SetupFromModuleInfo(*m, type);
  ASSERT_EQ(m->Plugs().size(), 1u);
  EXPECT_EQ(setter->hostControls, std::vector<std::int32_t>{21});
}

}  // namespace
}  // namespace quillon::test
