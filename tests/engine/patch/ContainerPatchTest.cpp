/*
 * Attaches a DSP patch manager to a real top structure and follows parameter values and program
 * numbers through a running engine. A GUI change is posted to the shell's queue, taken in by
 * PumpGuiMessages and seen by the module after the next Run, so the tests keep to that order.
 * Program changes made on the DSP side come back as messages under the structure's handle. Other
 * tests check pin routing through the watcher, through an oversampler's proxy and through modules
 * set up from a bare type description.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/container/ModuleSetup.h"
#include "engine/patch/ContainerPatchStructure.h"
#include "engine/patch/DspPatchManagerProxy.h"
#include "engine/patch/PatchServiceModules.h"
#include "engine/patch/dsp_patch_parameter.h"
#include "engine/queue/QueMessages.h"
#include "tests/engine/container/ContainerFixture.h"
#include "tests/engine/queue/QueTestSupport.h"

namespace quillon::test {
namespace {

// SetRawValue takes a pointer and a byte count, so the value needs an address.
constexpr float kThree = 3.0f;

// Records what it is asked to watch instead of reporting values, so a test can check which
// parameter was paired with which pin.
class WatcherStandIn : public TestModule, public IParameterWatcher {
 public:
  ug_base* Create() override { return new WatcherStandIn; }
  void AddWatchPin(dsp_patch_parameter_base* parameter, UPlug* pin) override {
    watched.emplace_back(parameter, pin);
  }
  std::vector<std::pair<dsp_patch_parameter_base*, UPlug*>> watched;
};

// A top structure with its own DSP patch manager and a float parameter (handle 50).
struct PatchedStructure {
  // The watcher type is registered before a test connects any pin, so that the structure can find
  // it when an output is bound.
  PatchedStructure() {
    f.registry.RegisterModule(std::make_unique<Module_Info>(u"QN Patch Parameter Watcher", 0, 0,
                                                            nullptr, &CreateDsp<WatcherStandIn>,
                                                            ModuleFlag::onStructure));
    parameter = manager.CreateParameter(22);
    parameter->RegisterHandle(50);
    // Room for 128 programs of one voice; the tests below use programs 0, 3 and 4.
    parameter->CreateStorage(128, 1);
  }
  // The payload has no voice and no byte count, because the parameter has one voice and a float
  // has a fixed size.
  Bytes GuiValue(std::int32_t program, float value) {
    ByteSink out;
    out << std::uint8_t{0} << program << value;
    return out.bytes;
  }

  // Declaration order matters: the manager and the module are initialised from f, and the
  // constructor body then uses the manager.
  ContainerFixture f;
  DspPatchManager& manager = AttachDspPatchManager(*f.top);
  dsp_patch_parameter_base* parameter;
  TestMidi& module = f.Make<TestMidi>(u"Test MIDI");
};

TEST(ContainerPatch, AGuiValueReachesTheBoundInputOfAModuleInTheRunningStructure) {
  PatchedStructure s;
  s.manager.ConnectPin(50, s.module.Plug(2));  // "Level", default 2.5
  EXPECT_EQ(s.f.top->GetPatchManager(), &s.manager);
  s.f.Start();
  s.f.Run(1);
  // The module's own default of 2.5 does not survive binding: the parameter's 0 replaces it.
  EXPECT_EQ(s.module.level, 0.0f) << "the parameter's value, sent when the engine starts";
  s.f.shell.PostToDsp(50, kMsgPatchValue, s.GuiValue(0, 7.5f));
  s.f.engine.PumpGuiMessages();
  s.f.Run(1);
  EXPECT_EQ(s.module.level, 7.5f);
}

TEST(ContainerPatch, ProgramsGoThroughTheStructureAndBackToItsHandle) {
  PatchedStructure s;
  s.parameter->SetRawValue(0, 3, &kThree, 4);
  s.manager.ConnectPin(50, s.module.Plug(2));
  s.f.Start();
  // The set-program message is addressed by handle, so the structure needs one before the message
  // is pumped.
  s.f.engine.RegisterHandle(s.f.top, 7);
  ByteSink setp;
  setp << std::int32_t{3};
  s.f.shell.PostToDsp(7, kMsgSetProgram, setp.bytes);
  s.f.engine.PumpGuiMessages();
  EXPECT_EQ(s.manager.GetProgram(), 3);
  s.f.Run(1);
  EXPECT_EQ(s.module.level, 3.0f);
  s.manager.SetProgram(4);
  const auto messages = s.f.shell.TakeGuiMessages();
  // Program 3 came from the GUI and is not sent back; the one message is for program 4, set on the
  // DSP side.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].handle, 7);
  EXPECT_EQ(messages[0].id, kMsgProgramFromDsp);
  EXPECT_EQ(messages[0].payload, Hex("04000000"));
}

TEST(ContainerPatch, OutputsReportThroughTheStructuresWatcher) {
  PatchedStructure s;
  s.manager.ConnectPin(50, s.module.Plug(3));  // "Level Out"
  // A null result would mean that the structure made some other watcher, so it is checked before
  // use.
  auto* watcher = dynamic_cast<WatcherStandIn*>(s.f.top->GetParameterWatcher());
  ASSERT_NE(watcher, nullptr);
  ASSERT_EQ(watcher->watched.size(), 1u);
  EXPECT_EQ(watcher->watched[0].first, s.parameter);
  EXPECT_EQ(watcher->watched[0].second, s.module.Plug(3));
}

TEST(ContainerPatch, ProxyHandsPinsOutwardsAndHostControlsToTheOversamplersParent) {
  PatchedStructure s;
  s.parameter->SetHostControl(15);  // Bender
  TestThru& oversampler = s.f.Thru();
  DspPatchManagerProxy proxy(0, &oversampler);
  proxy.ConnectPin(50, s.module.Plug(2));
  EXPECT_EQ(s.parameter->Pins().size(), 1u);
  // This is an output pin, so the parameter holds it directly and it can be compared with the last
  // of its pins.
  UPlug* bent = s.module.Plug(3);
  EXPECT_TRUE(proxy.ConnectHostControl(15, bent));
  EXPECT_EQ(s.parameter->Pins().back(), bent);
  // No parameter has host control 16, so the proxy reports failure and binds nothing.
  EXPECT_FALSE(proxy.ConnectHostControl(16, bent));
  EXPECT_EQ(proxy.FindParameter(50), nullptr);
  EXPECT_EQ(proxy.CreateParameter(22), nullptr);
  EXPECT_EQ(proxy.GetProgram(), 0);
}

// A module the engine makes itself (no document) gets a local DSP parameter for each parameter
// pin, and a negative parameter id counts as 0.
TEST(ContainerPatch, ParameterPinsOfAServiceModuleGetTheirOwnParameter) {
  PatchedStructure s;
  // Counted first, because only the increase by one matters and the fixture already has a
  // parameter.
  const std::size_t before = s.manager.Parameters().size();
  Module_Info type(u"Engine Made");
  auto pin = std::make_unique<InterfaceObject>(
      0, StaticPinRecord{u"Level", kDirIn, kDtFloat, u"2.5", nullptr, PinFlag::parameter, nullptr});
  // The binding must be set before the pin is moved into the type.
  pin->SetParameterBinding(-1, 0);
  type.GetOrCreateParameter(0).datatype = kDtFloat;
  type.SetPlug(0, std::move(pin));
  auto module = std::make_unique<TestModule>();
  module->SetModuleInfo(&type);
  // Ownership passes to the structure here; the returned pointer is used from now on.
  ug_base* m = s.f.top->AdoptModule(std::move(module));
  SetupFromModuleInfo(*m, type);
  ASSERT_EQ(m->Plugs().size(), 1u);
  EXPECT_EQ(s.manager.Parameters().size(), before + 1);
  EXPECT_TRUE(m->Plug(0)->flags.Has(PlugFlag::drivenByParameter));
}

}  // namespace
}  // namespace quillon::test
