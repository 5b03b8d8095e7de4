/*
 * Registers small DSP modules with predictable output and carries a written project from archive
 * bytes to processed audio blocks. Load builds the document tree, Start makes DSP objects from its
 * root and passes the top container to the engine, and Run then processes blocks, so a test has to
 * call them in that order. The modules number their first runs from one shared counter, which a
 * new fixture sets back to zero.
 */
#include "tests/document/loader/ProjectFixture.h"

#include <algorithm>

#include "document/docob/RegistryModuleTypeLink.h"
#include "document/iterators/it_doc_ob.h"
#include "engine/container/ug_container.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"

namespace quillon::test {

std::int64_t DocTestModule::runCounter = 0;

// The quoted names have to equal the type names in the written projects, since a loaded module
// ends up bound to the registered type of the same name.
QUILLON_REGISTER_MODULE(DocSource, u"Doc Source", 0, 0, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(DocThru, u"Doc Thru", 0, 0, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(DocSink, u"Doc Sink", 0, 0, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(DocSpread, u"Doc Spread", 0, 0, ModuleFlag::onStructure);

QUILLON_REGISTER_MODULE(DocKnob, u"Doc Knob", 0, 0, ModuleFlag::onStructure);

void DocKnob::ListInterface(PinList& pins) {
  pins.FloatIn(u"Level", &level).Default(u"5").Flags(PinFlag::parameter);
  pins.AudioOut(u"Out").Default(u"0");
}

QUILLON_REGISTER_MODULE(DocGuiParam, u"Doc Gui Param", 0, 0, ModuleFlag::onStructure);

void DocGuiParam::ListInterface(PinList& pins) {
  pins.FloatOut(u"Value").Default(u"0").AutoDuplicate().Flags(PinFlag::gui | PinFlag::parameter);
}

void DocSpread::ListInterface(PinList& pins) {
  pins.AudioIn(u"In").Default(u"0").AutoDuplicate().Flags(PinFlag::autoRename);
  pins.AudioOut(u"Out").Default(u"0");
}

DocTestModule::DocTestModule() { SetProcessFunction(&DocTestModule::Run); }

void DocTestModule::Run(std::int32_t offset, std::int32_t count) {
  // firstRun starts at -1, so only the first call takes a number; a source run before its sink
  // gets 0 and the sink 1.
  if (firstRun < 0) firstRun = runCounter++;
  Work(offset, count);
}

void DocSource::ListInterface(PinList& pins) { pins.AudioOut(u"Out", &out_).Default(u"0"); }

std::int32_t DocSource::Open() {
  ug_base::Open();
  Plug(0)->TransmitState(Clock(), kStateStreaming);
  return 0;
}

void DocSource::Work(std::int32_t offset, std::int32_t count) {
  std::fill_n(out_ + offset, count, 0.25f);
}

void DocThru::ListInterface(PinList& pins) {
  pins.AudioIn(u"In", &in_).Default(u"0");
  pins.AudioOut(u"Out", &out_).Default(u"0");
}

void DocThru::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  // Only the input's changes are passed on. Any state other than streaming leaves as one-off.
  if (plug->index == 0)
    Plug(1)->TransmitState(time, state == kStateStreaming ? kStateStreaming : kStateOneOff);
}

void DocThru::Work(std::int32_t offset, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) out_[offset + i] = 2.0f * in_[offset + i];
}

void DocSink::ListInterface(PinList& pins) {
  pins.AudioIn(u"In").Default(u"0").Linear();
  pins.AudioIn(u"In 2").Default(u"0").Linear();
}

void DocSink::Work(std::int32_t offset, std::int32_t count) {
  for (std::int32_t pin = 0; pin < 2; ++pin) {
    const float* s = Plug(pin)->GetSamplePtr();
    // A null sample pointer is recorded as silence, so heard still grows by count entries per
    // call.
    for (std::int32_t i = 0; i < count; ++i) heard[pin].push_back(s ? s[offset + i] : 0.0f);
  }
}

std::vector<PinLayout> SpreadPins() { return {{u"In", 0, 5, 0xD, u"0"}, {u"Out", 1, 5, 0, u"0"}}; }

ProjectFixture::ProjectFixture() : engine(44100.0f, &shell) {
  InstallRegistryModuleTypeLink();
  DocTestModule::runCounter = 0;
  shell.SetQueueUser(&engine);
  engine.ChooseBlockSize(kDocBlock);
}

// Root is null when nothing was loaded. The call runs in the destructor body, while tree and
// engine both still exist.
ProjectFixture::~ProjectFixture() {
  if (tree.Root()) tree.Root()->ForgetDspObjects();
}

void ProjectFixture::Load(const std::vector<std::uint8_t>& bytes, std::int32_t version) {
  // The version has to be set before reading starts, because records choose their fields by it.
  LoadingFileVersionScope scope(version);
  platform::CArchive ar(bytes);
  tree = ProjectTree::Load(ar, document);
}

CUG* ProjectFixture::Find(const std::u16string& title) const {
  // The iterator also enters nested structures, so a module inside a child structure is found;
  // null means no title matched.
  it_doc_ob_recursive it(Root());
  for (it.First(); !it.IsDone(); it.Next())
    if (auto* module = dynamic_cast<CUG*>(it.Current()); module && module->GetTitle() == title)
      return module;
  return nullptr;
}

void ProjectFixture::Start() {
  document.engine = &engine;
  auto* top = dynamic_cast<ug_container*>(Root().CreateDspObject());
  engine.AdoptTopContainer(std::unique_ptr<ug_container>(top));
  Root().InitialiseDspContainer();
  engine.Start();
  engine.SetRunning(true);
}

void ProjectFixture::Run(std::int32_t blocks) {
  for (std::int32_t b = 0; b < blocks; ++b) engine.Process(kDocBlock);
}

}  // namespace quillon::test
