// The patch memory the way the plug-in takes it: a project whose root structure stores its patch
// manager is read by the real loader (the manager, its parameter and the parameter's owner by
// reference), its chunk goes round, and the DSP graph built from it carries the values to the
// twins, which then follow edits through the GUI-to-DSP queue.

#include <gtest/gtest.h>

#include <memory>

#include "document/docob/IDocument.h"
#include "document/loader/ProjectTree.h"
#include "document/structure/CContainer.h"
#include "engine/container/ug_container.h"
#include "engine/master/QnAudioMaster.h"
#include "engine/patch/dsp_patch_parameter.h"
#include "patches/PatchParameter.h"
#include "platform/archive/LoadingFileVersion.h"
#include "plugin/services/Services.h"
#include "tests/patches/PatchTestSupport.h"
#include "tools/projectwriter/DocumentRecords.h"
#include "tests/support/FakeShell.h"
#include "tests/support/PatchManagerRecord.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

constexpr std::int32_t kVersion = 120960;
constexpr std::int32_t kCutoff = kRecordCutoffHandle;

class EngineDocument final : public IDocument {
 public:
  HandleRegistry& GetHandleRegistry() override { return registry; }
  void AddIdleClient(IdleClient*) override {}
  void RemoveIdleClient(IdleClient*) override {}
  IQnAudioMaster* GetEngine() override { return engine; }
  interThreadQue* GetGuiToDspQueue() override { return &queue; }

  HandleRegistry registry{5};
  interThreadQue queue{interThreadQue::kGuiToDspRingSize};
  IQnAudioMaster* engine = nullptr;
};

TEST(ProjectPatchMemoryTest, StoredPatchManagerLoadsAndItsValuesReachTheDspGraph) {
  WireServices();
  DocumentRecords records(kVersion);
  ModuleRecord& main = records.Structure(u"Main", 1);
  main.patchManager = &PatchManagerRecord(records.Model(), main.record);
  const Bytes bytes = records.WriteTree(main);

  EngineDocument document;
  FakeShell shell;
  QnAudioMaster engine(44100.0f, &shell);
  ProjectTree tree;
  {
    LoadingFileVersionScope scope(kVersion);
    platform::CArchive ar(bytes);
    tree = ProjectTree::Load(ar, document);
  }
  CContainer& root = *tree.Root();
  auto* manager = dynamic_cast<CPatchManager*>(root.GetPatchManager());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetProgram(), 1);
  EXPECT_EQ(manager->GetProgramName(1), u"Second");
  PatchParameter_base* cutoff = manager->GetParameterByHandle(kCutoff);
  ASSERT_NE(cutoff, nullptr);
  EXPECT_EQ(cutoff->Owner(), &root);
  EXPECT_EQ(document.registry.Find(kCutoff), cutoff);
  EXPECT_FLOAT_EQ(ValueOf<float>(*cutoff, 8), 2.0f);

  // The chunk goes round through the loaded manager.
  const Bytes bank = manager->SavePatchMemory(false);
  const float zero = 0.0f;
  cutoff->SetField(patch_field::kValue, &zero, 4, 0, 8);
  ASSERT_TRUE(manager->LoadPatchMemory(bank.data(), bank.size(), false));
  EXPECT_FLOAT_EQ(ValueOf<float>(*cutoff, 8), 2.0f);

  // The DSP graph: the structure builds its DSP patch manager through the patch layer.
  shell.SetQueueUser(&engine);
  engine.ChooseBlockSize(96);
  document.engine = &engine;
  engine.AdoptTopContainer(
      std::unique_ptr<ug_container>(dynamic_cast<ug_container*>(root.CreateDspObject())));
  root.InitialiseDspContainer();
  engine.Start();
  engine.SetRunning(true);
  auto* twin = dynamic_cast<DspParameterFloat*>(engine.HandleToObject(kCutoff));
  ASSERT_NE(twin, nullptr);
  EXPECT_FLOAT_EQ(twin->Value(0, 8), 2.0f);
  EXPECT_FLOAT_EQ(twin->Metadata().Maximum(), 100.0f);

  cutoff->SetNormalized(0.5f);
  document.queue.ReadAndDispatch(engine);
  EXPECT_FLOAT_EQ(twin->Value(0, 1), 50.0f);
  root.ForgetDspObjects();
}

}  // namespace
}  // namespace quillon::test
