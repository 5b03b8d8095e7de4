/*
 * Provides small signal modules with predictable output and the harness that runs them under a
 * real engine. The constructor registers every type and hands the engine an empty top structure.
 * Tests then make and wire modules through that structure, call Start to sort and open it, and Run
 * to process blocks. The modules share one process function, which numbers the first run from a
 * counter common to the file and then calls the virtual Work. A source's samples thus travel
 * through the plug buffers to a sink, whose record the tests check.
 */
#include "tests/engine/container/ContainerFixture.h"

#include <algorithm>

#include "engine/container/ug_adder2.h"
#include "engine/container/ug_io_mod.h"

namespace quillon::test {
namespace {

// Shared by every fixture in the process, so the fixture constructor sets it back to zero; two
// fixtures alive at once would mix their numbering.
std::int64_t gRunCounter = 0;

template <typename M>
void Register(ModuleFactory& registry, const char16_t* id,
              ModuleFlags flags = ModuleFlag::onStructure) {
  registry.RegisterModule(std::make_unique<Module_Info>(id, 0, 0, nullptr, &CreateDsp<M>, flags));
}

}  // namespace

// Subclasses override Work and leave the process function alone; one that installed its own would
// skip the first-run numbering.
TestModule::TestModule() { SetProcessFunction(&TestModule::Run); }

std::int32_t TestModule::Open() { return ug_base::Open(); }

void TestModule::Run(std::int32_t offset, std::int32_t count) {
  // The field starts at -1, so only the first call takes a number: the first module to run gets 0,
  // the next one 1.
  if (firstRun < 0) firstRun = gRunCounter++;
  Work(offset, count);
}

void TestSource::ListInterface(PinList& pins) { pins.AudioOut(u"Out", &out_).Default(u"0"); }

std::int32_t TestSource::Open() {
  TestModule::Open();
  // Work writes new samples on every call, so the output is declared streaming as soon as the
  // module opens, and a Test Thru behind it passes that state on.
  Plug(0)->TransmitState(Clock(), kStateStreaming);
  return 0;
}

void TestSource::Work(std::int32_t offset, std::int32_t count) {
  // Voice 0 gives 0.01, voice 1 gives 0.02 and voice 2 gives 0.03, so a sum heard downstream shows
  // which voices went into it.
  const float v = (Flags() & DspFlag::perVoice) ? 0.01f * static_cast<float>(VoiceId() + 1) : value;
  std::fill_n(out_ + offset, count, v);
}

TestNoteSource::TestNoteSource() { AddFlags(kClonedNoteSourceFlags); }

void TestThru::ListInterface(PinList& pins) {
  pins.AudioIn(u"In", &in_).Default(u"0");
  pins.AudioOut(u"Out", &out_).Default(u"0");
}

void TestThru::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  // Only the audio input matters here. A state other than streaming goes out as one-off, on the
  // plug named by outPin_, because subclasses may have their output elsewhere.
  if (plug->index == 0)
    Plug(outPin_)->TransmitState(time, state == kStateStreaming ? kStateStreaming : kStateOneOff);
}

void TestThru::Work(std::int32_t offset, std::int32_t count) {
  if (in_)
    std::copy_n(in_ + offset, count, out_ + offset);
  else
    std::fill_n(out_ + offset, count, 0.0f);
}

void TestSink::ListInterface(PinList& pins) {
  pins.AudioIn(u"In").Default(u"0").Linear();
  pins.AudioIn(u"In 2").Default(u"0").Linear();
}

void TestSink::Work(std::int32_t offset, std::int32_t count) {
  for (std::int32_t pin = 0; pin < 2; ++pin) {
    // A plug without a buffer is recorded as zeros, so both records grow by count on each call and
    // their lengths stay comparable.
    const float* s = Plug(pin)->GetSamplePtr();
    for (std::int32_t i = 0; i < count; ++i) heard[pin].push_back(s ? s[offset + i] : 0.0f);
  }
}

void TestMidi::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In");
  pins.MidiOut(u"MIDI Out", &midiOut);
  // Tests wire this module by index, so the order counts: MIDI in is 0, MIDI out 1, Level 2 and
  // Level Out 3.
  pins.FloatIn(u"Level", &level).Default(u"2.5");
  pins.FloatOut(u"Level Out", &levelOut).Default(u"0");
}

void VoiceMuteStandIn::ListInterface(PinList& pins) {
  pins.AudioIn(u"In", &in_).Default(u"0").Linear();
  pins.FloatIn(u"Unused").Default(u"0");
  // Must stay the third pin, since the constructor sets outPin_ to 2 for the state changes sent by
  // TestThru.
  pins.AudioOut(u"Out", &out_).Default(u"0");
  pins.FloatIn(u"Mode").Default(u"0");
}

void SetterStandIn::ListInterface(PinList& pins) { pins.FloatIn(u"In", &in).Default(u"0"); }

void AutomatorStandIn::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In");
  pins.FloatIn(u"Unused").Default(u"0");
  pins.MidiOut(u"MIDI Out", &midiOut);
  pins.FloatOut(u"To Setter", &toSetter).Default(u"0");
}

void AutomatorOutputStandIn::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In");
  pins.FloatIn(u"Unused").Default(u"0");
  pins.MidiOut(u"MIDI Out", &midiOut);
}

ContainerFixture::ContainerFixture(bool withVoiceMute, bool withSetterStandIns)
    : engine(44100.0f, &shell) {
  gRunCounter = 0;
  Register<TestSource>(registry, u"Test Source");
  Register<TestNoteSource>(registry, u"Test Note Source");
  Register<TestThru>(registry, u"Test Thru");
  Register<TestSink>(registry, u"Test Sink");
  Register<TestMidi>(registry, u"Test MIDI");
  Register<ug_adder2>(registry, u"Float Adder2", ModuleFlag::carried8);
  Register<ug_voice_combiner>(registry, u"Voice Combiner");
  Register<ug_io_mod>(registry, u"IO Mod",
                      ModuleFlag::onStructure | ModuleFlag::containerIo | ModuleFlag::carried2);
  Register<ug_container>(
      registry, u"Container",
      ModuleFlag::onStructure | ModuleFlag::onPanel | ModuleFlag::carried2 | ModuleFlag::carried1);
  if (withSetterStandIns) Register<SetterStandIn>(registry, u"QN Patch Parameter Setter");
  Register<AutomatorStandIn>(
      registry, u"QN Patch Automator",
      ModuleFlag::noPanelFrame | ModuleFlag::onStructure | ModuleFlag::ownDspContainer);
  Register<AutomatorOutputStandIn>(registry, u"MIDI Automator Output", ModuleFlag::carried8);
  if (withSetterStandIns) Register<DefaultSetterStandIn>(registry, u"QN Default Setter");
  if (withVoiceMute) Register<VoiceMuteStandIn>(registry, u"QN Voice Mute", ModuleFlags());

  shell.SetQueueUser(&engine);
  engine.ChooseBlockSize(kTestBlock);
  auto structure = std::make_unique<ug_container>();
  // Kept as a plain pointer because ownership moves to the engine below; it is usable only while
  // the engine holds the structure.
  top = structure.get();
  top->SetAudioMaster(&engine);
  top->SetParameterOwner(top);
  top->UseModuleRegistry(&registry);
  engine.AdoptTopContainer(std::move(structure));
}

ContainerFixture::~ContainerFixture() = default;

TestSource& ContainerFixture::Source(float value, ug_container* structure) {
  auto& source = Make<TestSource>(u"Test Source", structure);
  source.value = value;
  return source;
}

ug_container& ContainerFixture::Nested(std::int32_t ins, std::int32_t outs, ug_container* outer) {
  auto& inner = Make<ug_container>(u"Container", outer);
  auto& io = Make<ug_io_mod>(u"IO Mod", &inner);
  for (std::int32_t i = 0; i < ins + outs; ++i) {
    // Inputs come first, then outputs. With one of each, pin 0 is an input outside and an output
    // on the IO module, and pin 1 is the reverse. The flip relies on the two direction constants
    // being 0 and 1.
    const std::int32_t direction = i < ins ? kDirIn : kDirOut;
    UPlug* outside = inner.AddPlug(std::make_unique<UPlug>(&inner, direction, kDtAudio));
    UPlug* inside = io.AddPlug(std::make_unique<UPlug>(&io, 1 - direction, kDtAudio));
    outside->partner = inside;
    inside->partner = outside;
  }
  inner.AllocateBuffers();
  io.AllocateBuffers();
  return inner;
}

ug_base& ContainerFixture::IoModuleOf(ug_container& structure) {
  return *Modules<ug_io_mod>(structure).at(0);
}

void ContainerFixture::Wire(ug_base& from, std::int32_t out, ug_base& to, std::int32_t in) {
  to.Connect(from.Plug(out), to.Plug(in));
}

void ContainerFixture::Start() {
  // Modules and wires that the sort and the voice cloning should take in have to exist before this
  // call.
  top->BuildAndSort();
  engine.Start();
  engine.SetRunning(true);
}

void ContainerFixture::Run(std::int32_t blocks) {
  for (std::int32_t b = 0; b < blocks; ++b) engine.Process(kTestBlock);
}

}  // namespace quillon::test
