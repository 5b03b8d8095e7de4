#include "tests/engine/container/ContainerFixture.h"

#include <algorithm>

#include "engine/container/ug_adder2.h"
#include "engine/container/ug_io_mod.h"
#include "registry/InterfaceObject.h"

namespace quillon::test {
namespace {

std::int64_t gRunCounter = 0;

std::unique_ptr<InterfaceObject> Pin(void* binding, const char16_t* name, std::int32_t direction,
                                     std::int32_t datatype, std::uint32_t flags = 0,
                                     float** samples = nullptr,
                                     const char16_t* defaultText = u"0") {
  return std::make_unique<InterfaceObject>(binding, name, direction, datatype, defaultText, u"",
                                           flags, u"", samples);
}

template <typename M>
void Register(ModuleFactory& registry, const char16_t* id, std::int32_t flags = 0x100) {
  registry.RegisterModule(std::make_unique<Module_Info>(id, 0, 0, nullptr, &CreateDsp<M>, flags));
}

}  // namespace

TestModule::TestModule() { SetProcessFunction(&TestModule::Run); }

std::int32_t TestModule::Open() { return ug_base::Open(); }

void TestModule::Run(std::int32_t offset, std::int32_t count) {
  if (firstRun < 0) firstRun = gRunCounter++;
  Work(offset, count);
}

void TestSource::ListInterface(InterfaceList& list) {
  list.push_back(Pin(nullptr, u"Out", kDirOut, kDtAudio, 0, &out_));
}

std::int32_t TestSource::Open() {
  TestModule::Open();
  Plug(0)->TransmitState(Clock(), kStateStreaming);
  return 0;
}

void TestSource::Work(std::int32_t offset, std::int32_t count) {
  const float v = (Flags() & kFlagPerVoice) ? 0.01f * static_cast<float>(VoiceId() + 1) : value;
  std::fill_n(out_ + offset, count, v);
}

TestNoteSource::TestNoteSource() { AddFlags(kClonedNoteSourceFlags); }

void TestThru::ListInterface(InterfaceList& list) {
  list.push_back(Pin(nullptr, u"In", kDirIn, kDtAudio, 0, &in_));
  list.push_back(Pin(nullptr, u"Out", kDirOut, kDtAudio, 0, &out_));
}

void TestThru::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  if (plug->index == 0)
    Plug(outPin_)->TransmitState(time, state == kStateStreaming ? kStateStreaming : kStateOneOff);
}

void TestThru::Work(std::int32_t offset, std::int32_t count) {
  if (in_)
    std::copy_n(in_ + offset, count, out_ + offset);
  else
    std::fill_n(out_ + offset, count, 0.0f);
}

void TestSink::ListInterface(InterfaceList& list) {
  list.push_back(Pin(nullptr, u"In", kDirIn, kDtAudio, kPinLinearInput));
  list.push_back(Pin(nullptr, u"In 2", kDirIn, kDtAudio, kPinLinearInput));
}

void TestSink::Work(std::int32_t offset, std::int32_t count) {
  for (std::int32_t pin = 0; pin < 2; ++pin) {
    const float* s = Plug(pin)->GetSamplePtr();
    for (std::int32_t i = 0; i < count; ++i) heard[pin].push_back(s ? s[offset + i] : 0.0f);
  }
}

void TestMidi::ListInterface(InterfaceList& list) {
  list.push_back(Pin(nullptr, u"MIDI In", kDirIn, kDtMidi));
  list.push_back(Pin(&midiOut, u"MIDI Out", kDirOut, kDtMidi));
  list.push_back(Pin(&level, u"Level", kDirIn, kDtFloat, 0, nullptr, u"2.5"));
  list.push_back(Pin(&levelOut, u"Level Out", kDirOut, kDtFloat));
}

void VoiceMuteStandIn::ListInterface(InterfaceList& list) {
  list.push_back(Pin(nullptr, u"In", kDirIn, kDtAudio, kPinLinearInput, &in_));
  list.push_back(Pin(nullptr, u"Unused", kDirIn, kDtFloat));
  list.push_back(Pin(nullptr, u"Out", kDirOut, kDtAudio, 0, &out_));
  list.push_back(Pin(nullptr, u"Mode", kDirIn, kDtFloat));
}

void SetterStandIn::ListInterface(InterfaceList& list) {
  list.push_back(Pin(&in, u"In", kDirIn, kDtFloat));
}

void AutomatorStandIn::ListInterface(InterfaceList& list) {
  list.push_back(Pin(nullptr, u"MIDI In", kDirIn, kDtMidi));
  list.push_back(Pin(nullptr, u"Unused", kDirIn, kDtFloat));
  list.push_back(Pin(&midiOut, u"MIDI Out", kDirOut, kDtMidi));
  list.push_back(Pin(&toSetter, u"To Setter", kDirOut, kDtFloat));
}

void AutomatorOutputStandIn::ListInterface(InterfaceList& list) {
  list.push_back(Pin(nullptr, u"MIDI In", kDirIn, kDtMidi));
  list.push_back(Pin(nullptr, u"Unused", kDirIn, kDtFloat));
  list.push_back(Pin(&midiOut, u"MIDI Out", kDirOut, kDtMidi));
}

ContainerFixture::ContainerFixture(bool withVoiceMute) : engine(44100.0f, &shell) {
  gRunCounter = 0;
  Register<TestSource>(registry, u"Test Source");
  Register<TestNoteSource>(registry, u"Test Note Source");
  Register<TestThru>(registry, u"Test Thru");
  Register<TestSink>(registry, u"Test Sink");
  Register<TestMidi>(registry, u"Test MIDI");
  Register<ug_adder2>(registry, u"Float Adder2", 0x8);
  Register<ug_voice_combiner>(registry, u"Voice Combiner");
  Register<ug_io_mod>(registry, u"IO Mod", 0x106);
  Register<ug_container>(registry, u"Container", 0x183);
  Register<SetterStandIn>(registry, u"QN Patch Parameter Setter");
  Register<AutomatorStandIn>(registry, u"QN Patch Automator", 0x2140);
  Register<AutomatorOutputStandIn>(registry, u"MIDI Automator Output", 0x8);
  Register<DefaultSetterStandIn>(registry, u"QN Default Setter", 0x400041);
  if (withVoiceMute) Register<VoiceMuteStandIn>(registry, u"QN Voice Mute", 0);

  shell.SetQueueUser(&engine);
  engine.ChooseBlockSize(kTestBlock);
  auto structure = std::make_unique<ug_container>();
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
  top->BuildAndSort();
  engine.Start();
  engine.SetRunning(true);
}

void ContainerFixture::Run(std::int32_t blocks) {
  for (std::int32_t b = 0; b < blocks; ++b) engine.Process(kTestBlock);
}

}  // namespace quillon::test
