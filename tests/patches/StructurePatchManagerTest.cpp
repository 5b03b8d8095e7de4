// The patch manager as a structure document gets and uses it: made by the factory the patch layer
// installs, answering from the structure's document, and reached through the document's
// interface (parameters by module, programs, the chunk) with the plug-in's hooks.

#include <gtest/gtest.h>

#include "document/docob/IDocument.h"
#include "document/structure/CContainer.h"
#include "engine/queue/QueMessages.h"
#include "patches/PatchParameter.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {

// The queue exists from the start, but GetGuiToDspQueue hands out null until a test sets `engine`.
// Tests read `queue` directly, so they can check what was sent without going through the
// interface.
class QueueDocument final : public IDocument {
 public:
  HandleRegistry& GetHandleRegistry() override { return registry; }
  void AddIdleClient(IdleClient*) override {}
  void RemoveIdleClient(IdleClient*) override {}
  interThreadQue* GetGuiToDspQueue() override { return engine ? &queue : nullptr; }

  HandleRegistry registry{3};
  interThreadQue queue{interThreadQue::kGuiToDspRingSize};
  bool engine = false;
};

// Stands in for the plug-in and keeps what its hooks receive, in order of arrival.
// OnParameterChanged drops notices for fields other than the value, so `changed` holds one handle
// per value notice and its last entry is the latest parameter whose value was reported.
class RecordingPlugin final : public IPatchPlugin {
 public:
  std::int32_t GetProgramCount() override { return 4; }
  void SetPluginProgram(std::int32_t program, ChangeStamp) override { programs.push_back(program); }
  void UpdateHostDisplay() override { ++displayUpdates; }
  void OnParameterChanged(PatchParameter_base& parameter, std::int32_t field) override {
    if (field == patch_field::kValue) changed.push_back(parameter.GetHandle());
  }
  void OnPatchCommand(std::int32_t command) override { commands.push_back(command); }

  std::vector<std::int32_t> programs, changed, commands;
  std::int32_t displayUpdates = 0;
};

// The document is declared before the structure that points to it, so it is destroyed after both
// the module and the structure. The handle 9 given here comes back as the address of the program
// message in the queue.
class StructurePatchManagerTest : public ::testing::Test {
 protected:
  StructurePatchManagerTest() {
    root.SetDocument(&document);
    root.SetHandle(9);
    root.ConnectParameters(true);
  }

  QueueDocument document;
  CContainer root;
  CUG module;
};

TEST_F(StructurePatchManagerTest, StructureGetsThePatchManagerOfThePatchLayer) {
  auto* manager = dynamic_cast<CPatchManager*>(root.GetPatchManager());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(&manager->AsObject(), static_cast<platform::CObject*>(manager));
  EXPECT_STREQ(manager->GetRuntimeClass()->className, kPatchManagerClassName);

  IPatchParameter* p = manager->GetOrCreateParameter(
      module, Describe(0, 8, u"Steps", ParameterFlag::persistent, u"4"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetIntValue(), 4);
  EXPECT_EQ(manager->FindParameter(module, 0), p);
  // The registry must give the very object the manager returned, so both are compared as
  // PatchParameter_base pointers.
  EXPECT_EQ(document.registry.Find(p->GetHandle()), dynamic_cast<PatchParameter_base*>(p));

  // Host controls of the structure belong to it; settings to the module asking.
  auto* program = manager->GetHostControlParameter(3, true, module);
  EXPECT_EQ(program->Owner(), &root);
  auto* polyphony = manager->GetHostControlParameter(21, true, module);
  EXPECT_EQ(polyphony->Owner(), &module);
  EXPECT_EQ(polyphony->GetIntValue(), 6);

  // The handle is copied before the removal, so the registry can be asked about it afterwards
  // without touching `p`.
  const std::int32_t handle = p->GetHandle();
  manager->RemoveModuleParameters(module, -1);
  EXPECT_EQ(manager->FindParameter(module, 0), nullptr);
  EXPECT_EQ(document.registry.Find(handle), nullptr);
}

TEST_F(StructurePatchManagerTest, ProgramsGoToTheStructureAndThePluginHooks) {
  auto* manager = dynamic_cast<CPatchManager*>(root.GetPatchManager());
  ASSERT_NE(manager, nullptr);
  RecordingPlugin plugin;
  manager->SetPlugin(&plugin);
  // The queue has to be available before SetProgram runs, because the test expects the program
  // message in it.
  document.engine = true;

  // With a count of 4 the valid programs are 0 to 3, so 5 is ignored and the current program stays
  // 0, while 3 is the highest one accepted.
  manager->SetProgram(5);  // the plug-in has 4 programs
  EXPECT_EQ(manager->GetProgram(), 0);
  manager->SetProgram(3);
  // Comparing the whole list also shows that the refused program 5 never reached the hook.
  EXPECT_EQ(plugin.programs, (std::vector<std::int32_t>{3}));
  EXPECT_GE(plugin.displayUpdates, 1);
  RecordingReceiver received;
  document.queue.ReadAndDispatch(received);
  // Exactly one message is expected, so the refused program must not have queued one either. The
  // message carries the structure's handle 9 and the four bytes of the number 3.
  ASSERT_EQ(received.got.size(), 1u);
  EXPECT_EQ(received.got[0], (Delivered{9, kMsgSetProgram, BytesOf<std::int32_t>(3)}));

  auto* commands = manager->GetHostControlParameter(0, true, module);
  const std::int32_t loadBank = 4;
  // Writing the value of host control 0 is what raises the command hook: the stored number 4
  // arrives as the command itself.
  commands->SetField(patch_field::kValue, &loadBank, 4, 0, -1);
  EXPECT_EQ(plugin.commands, (std::vector<std::int32_t>{4}));

  IPatchParameter* p = manager->GetOrCreateParameter(module, Describe(0, 6, u"Gain"));
  dynamic_cast<PatchParameter_base*>(p)->SetNormalized(0.5f);
  // Only the last entry is compared, so value notices recorded earlier in this test do not matter.
  EXPECT_EQ(plugin.changed.back(), p->GetHandle());
}

TEST_F(StructurePatchManagerTest, ChunkThroughTheDocumentInterfaceRaisesOnDamageAndKeepsTheMemory) {
  IPatchManager* manager = root.GetPatchManager();
  ASSERT_NE(manager, nullptr);
  auto* p = dynamic_cast<PatchParameter_base*>(
      manager->GetOrCreateParameter(module, Describe(0, 6, u"Gain")));
  const float value = 2.0f;
  p->SetField(patch_field::kValue, &value, 4, 0, -1);
  platform::CArchive out(platform::CArchive::store);
  manager->SavePatchMemory(out, true);
  Bytes chunk = out.TakeBytes();

  // The value moves from the saved 2 to 7, so a load that takes effect, even in part, can be told
  // from one that leaves the memory alone.
  const float other = 7.0f;
  p->SetField(patch_field::kValue, &other, 4, 0, -1);
  // Dropping the last three bytes damages only the end of the chunk. The load must throw and still
  // leave 7 in place, so values read before the damage may not be applied.
  const Bytes cut(chunk.begin(), chunk.end() - 3);
  platform::CArchive damaged(cut);
  EXPECT_THROW(manager->LoadPatchMemory(damaged, true), platform::CArchiveException);
  EXPECT_FLOAT_EQ(ValueOf<float>(*p, 0), 7.0f);

  // The uncut bytes load and bring back 2, which shows that the cut alone caused the failure
  // above.
  platform::CArchive good(chunk);
  manager->LoadPatchMemory(good, true);
  EXPECT_FLOAT_EQ(ValueOf<float>(*p, 0), 2.0f);
}

}  // namespace
}  // namespace quillon::test
