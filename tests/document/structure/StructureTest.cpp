// Structures made from the registered "Container" type in a fake document: settings read from
// host controls, the nested program-change rule, the IO module of a side, path names, and the
// DSP pin a document plug stands for.
#include <gtest/gtest.h>

#include <array>

#include "document/docob/RegistryModuleTypeLink.h"
#include "document/dsp/DocumentDsp.h"
#include "document/plugs/IPlug.h"
#include "document/structure/CContainer.h"
#include "engine/module/ug_base.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/interThreadQue.h"
#include "engine/queue/interThreadQueUser.h"
#include "registry/ModuleFactory.h"
#include "tests/document/loader/ProjectFixture.h"

namespace quillon::test {
namespace {

Module_Info& TypeOf(std::u16string_view id) { return *ModuleFactory::Instance().FindInfo(id); }

class Structures : public ::testing::Test {
 protected:
  Structures() {
    InstallRegistryModuleTypeLink();
    root.SetDocument(&document);
    root.SetTitle(u"Main");
    engine.ChooseBlockSize(kDocBlock);
    document.engine = &engine;
  }
  // The parent is passed in so that tests can nest structures. An empty title leaves the module
  // with the title it was created with. As T must match the created object, the cast is not
  // checked.
  template <class T = CUG>
  T& Add(CContainer& parent, std::u16string_view id, std::u16string title = u"") {
    auto* made = dynamic_cast<T*>(TypeOf(id).CreateDocumentObject());
    parent.AddChild(made);
    if (!title.empty()) made->SetTitle(title);
    return *made;
  }

  PatchManagerStandInScope patches;
  FakeShell shell;
  QnAudioMaster engine{44100.0f, &shell};
  FakeDocument document;
  CContainer root{&TypeOf(u"Container")};
};

TEST_F(Structures, WithoutHostControlsTheSettingsTakeTheirDefaults) {
  root.ConnectParameters(true);
  auto& inner = Add<CContainer>(root, u"Container");
  EXPECT_EQ(inner.GetPolyphony(), 6);
  EXPECT_EQ(inner.GetReserveVoices(), 3);
  EXPECT_EQ(inner.GetVoiceAllocationMode(), 768);
  EXPECT_EQ(inner.GetOversamplingRate(), 0);
  EXPECT_EQ(inner.GetOversamplingFilter(), 4);
}

TEST_F(Structures, PolyphonyComesFromTheNearestStructureThatSetsIt) {
  root.ConnectParameters(true);
  auto& middle = Add<CContainer>(root, u"Container");
  auto& inner = Add<CContainer>(middle, u"Container");
  auto* manager = static_cast<PatchManagerStandIn*>(root.GetPatchManager());
  ASSERT_NE(manager, nullptr);
  // The search goes outwards from the structure that is asked. Inner owns neither control, so it
  // takes 12 from middle and, going one step further, 7 from root. Root never looks inwards, so
  // its own polyphony stays at 6.
  manager->SetHostControl(21, &middle, 12);  // Polyphony of the middle structure
  manager->SetHostControl(22, &root, 7);     // ReserveVoices owned by the root
  EXPECT_EQ(inner.GetPolyphony(), 12);
  EXPECT_EQ(root.GetPolyphony(), 6);
  EXPECT_EQ(inner.GetReserveVoices(), 7);
}

TEST_F(Structures, IgnoringProgramChangeReachesEveryStructureInside) {
  auto& middle = Add<CContainer>(root, u"Container");
  auto& inner = Add<CContainer>(middle, u"Container");
  EXPECT_FALSE(inner.IgnoresProgramChange());
  // Switching on this one plug of middle is enough for inner, whose own setting stays untouched.
  // The rule does not travel outwards, so root still follows program changes.
  middle.GetPlug(3)->SetDefault(u"1");
  EXPECT_TRUE(inner.IgnoresProgramChange());
  EXPECT_FALSE(root.IgnoresProgramChange());
}

TEST_F(Structures, TheIoModuleOfASideIsTheLeftmostOrRightmost) {
  auto& s = Add<CContainer>(root, u"Container");
  // The right-hand module is added first, so a search that simply took the first or last child
  // would fail. Side 1 must give the module at 10 and side 0 the one at 40.
  CUG& at40 = Add(s, u"IO Mod");
  at40.MoveBy(kStructureView, 40, 0);
  CUG& at10 = Add(s, u"IO Mod");
  at10.MoveBy(kStructureView, 10, 0);
  EXPECT_EQ(s.FindOrCreateIoModule(1), &at10);
  EXPECT_EQ(s.FindOrCreateIoModule(0), &at40);
  auto& empty = Add<CContainer>(root, u"Container");
  // With no IO module to find, the call makes one inside the structure it was called on and puts
  // its left edge at 20.
  CUG* made = empty.FindOrCreateIoModule(0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetParent(), &empty);
  EXPECT_EQ(made->GetRect(kStructureView).left, 20);
}

TEST_F(Structures, APathNameListsTheEnclosingTitlesOutermostFirst) {
  auto& voice = Add<CContainer>(root, u"Container", u"Voice");
  CUG& osc = Add(voice, u"Doc Source", u"Osc");
  EXPECT_EQ(osc.GetPathName(), u"/Main/Voice/Osc");
}

TEST_F(Structures, SparePlugsAndGuiPinsHaveNoDspPin) {
  CUG& source = Add(root, u"Doc Source");
  CUG& spread = Add(root, u"Doc Spread");              // In (spare), Out
  root.AddLine(source.Plugs()[0], spread.Plugs()[0]);  // In wired, a new spare In, Out
  std::unique_ptr<ug_base> dsp(spread.CreateDspObject());
  ASSERT_NE(dsp, nullptr);
  ASSERT_EQ(spread.Plugs().size(), 3u);
  EXPECT_EQ(dsp->Plugs().size(), 2u);  // the wired In and Out
  IPlug* spare = nullptr;
  for (IPlug* plug : spread.Plugs())
    if (plug->IsSpare()) spare = plug;
  EXPECT_EQ(spread.GetDspPlug(spare), nullptr);
  // Document and DSP indices drift apart after a spare: the last plug has index 2 in the document
  // but stands for pin 1, because the spare between them has no pin.
  EXPECT_EQ(spread.GetDspPlug(spread.Plugs().back()), dsp->Plug(1));
  auto& structure = Add<CContainer>(root, u"Container");  // four GUI pins before its DSP pins
  // The qualified name bypasses any override in CContainer and runs the CUG version, so the twin
  // has the structure's own pins. Its first pin belongs to plug 4, since the four GUI pins before
  // it are skipped.
  std::unique_ptr<ug_base> twin(structure.CUG::CreateDspObject());
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(structure.GetDspPlug(structure.Plugs()[4]), twin->Plug(0));
  // The unique_ptrs free the DSP objects when the test returns, while the modules live on in root
  // until the fixture goes. They must let go of those objects first.
  spread.ForgetDspObject();
  structure.ForgetDspObject();
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

TEST_F(Structures, CopiedProgramsAreNamedAfterTheCurrentOne) {
  root.ConnectParameters(true);
  auto* manager = static_cast<PatchManagerStandIn*>(root.GetPatchManager());
  root.SetProgramName(u"Lead");
  root.CopyPatchNames(3, 4);
  // The copy number counts from the first target, not from the program number: program 3 is copy 1
  // and program 4 is copy 2.
  EXPECT_EQ(root.GetProgramName(3), u"(Copy 1) Lead");
  EXPECT_EQ(root.GetProgramName(4), u"(Copy 2) Lead");
  EXPECT_EQ(manager->copied, (std::pair<std::int32_t, std::int32_t>{3, 4}));
}

TEST_F(Structures, ADamagedChunkChangesNothingAndReachesNoHost) {
  root.ConnectParameters(true);
  auto* manager = static_cast<PatchManagerStandIn*>(root.GetPatchManager());
  manager->program = 9;
  const std::vector<std::uint8_t> chunk = root.SavePatchMemory(true);
  // Moves the program away from the saved 9, so a load that works can be told from one that does
  // nothing. The refused load must leave the 2, and the same bytes at full length must bring back
  // the 9.
  manager->program = 2;
  EXPECT_FALSE(root.LoadPatchMemory(chunk.data(), 2, true));  // truncated
  EXPECT_EQ(manager->program, 2);
  EXPECT_TRUE(root.LoadPatchMemory(chunk.data(), chunk.size(), true));
  EXPECT_EQ(manager->program, 9);
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

// Every message the queue delivers: handle, id and the payload as int32 values.
struct Received : interThreadQueUser {
  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override {
    // Both start at zero. A payload of just one int32 is then recorded with 0 as its second value,
    // as the last check of the test below expects.
    std::int32_t a = 0, b = 0;
    stream >> a >> b;
    messages.push_back({handle, id, a, b});
    return true;
  }
  std::vector<std::array<std::int32_t, 4>> messages;
};

TEST_F(Structures, MessagesToTheDspTwinGoOnlyWhileAnEngineExists) {
  interThreadQue queue(4096);
  document.toDsp = &queue;
  CUG& module = Add(root, u"Doc Source");
  module.SetHandle(77);
  root.SetHandle(5);
  document.engine = nullptr;
  module.SendNotiMessage(3, 4);
  root.SendToDsp(0x73657470, 6);  // "setp"
  Received received;
  queue.ReadAndDispatch(received);
  // Messages sent without an engine are dropped, not kept for later: once the engine is back, the
  // queue delivers exactly the two sent after that.
  EXPECT_TRUE(received.messages.empty());
  document.engine = &engine;
  module.SendNotiMessage(3, 4);
  root.SendToDsp(0x73657470, 6);
  queue.ReadAndDispatch(received);
  ASSERT_EQ(received.messages.size(), 2u);
  EXPECT_EQ(received.messages[0], (std::array<std::int32_t, 4>{77, 0x6E6F7469, 3, 4}));  // "noti"
  EXPECT_EQ(received.messages[1],
            (std::array<std::int32_t, 4>{5, 0x73657470, 6, 0}));  // four bytes only
}

}  // namespace
}  // namespace quillon::test
