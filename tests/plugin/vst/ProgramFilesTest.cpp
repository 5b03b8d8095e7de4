// Program and bank files of a real project: the files the structure's save commands write are
// byte for byte what a host writes around the chunks quillon.so hands it, and a program file a
// host wrote from quillon.so's chunk loads into the structure the plug-in reads from that project.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "document/structure/CContainer.h"
#include "engine/text/CodePages.h"
#include "patches/files/ContainerPatchFiles.h"
#include "platform/archive/CArchive.h"
#include "tests/plugin/support/LocalProject.h"
#include "tests/plugin/support/ParameterProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FxFileWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

using FileBytes = std::vector<std::uint8_t>;

FileBytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return FileBytes(std::istreambuf_iterator<char>(in), {});
}

TEST(ProgramFilesTest, FilesAreWhatAHostWritesAroundThePluginsChunks) {
  ScopedMessageBoxRecorder boxes;
  TempFolder folder;
  const FileBytes project = WriteParameterProject();
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN, project, folder.Path(), "Knobs.so")))
      << host.error();
  host.dispatch(vst2::effSetProgram, 0, 3);
  const std::string programName = host.programName();
  const FileBytes hostProgram = host.getChunk(ChunkKind::program);
  const FileBytes hostBank = host.getChunk(ChunkKind::bank);
  ASSERT_FALSE(hostProgram.empty());

  LocalProject local(project, folder.Path());
  ASSERT_TRUE(local.loaded);
  CContainer* structure = local.Structure();
  ASSERT_NE(structure, nullptr);
  structure->SetProgram(3);
  ContainerPatchFiles files(*structure);
  const std::u16string fxp = Utf8StringToWstring((folder / "p.fxp").string());
  const std::u16string fxb = Utf8StringToWstring((folder / "b.fxb").string());
  ASSERT_TRUE(SavePatchFile(files, true, fxp));
  ASSERT_TRUE(SavePatchFile(files, false, fxb));
  EXPECT_EQ(ReadFile(folder / "p.fxp"),
            WriteFxFileByHand({.fxId = "QnKn", .name = programName, .chunk = hostProgram}));
  EXPECT_EQ(
      ReadFile(folder / "b.fxb"),
      WriteFxFileByHand({.program = false, .fxId = "QnKn", .numPrograms = 128, .chunk = hostBank}));

  // A host's program file of an edited program loads into the local structure.
  host.setParameter(2, 0.25f);
  WriteFileBytes(
      folder / "host.fxp",
      WriteFxFileByHand(
          {.fxId = "QnKn", .name = "Edited", .chunk = host.getChunk(ChunkKind::program)}));
  ASSERT_TRUE(LoadPatchFile(files, true, Utf8StringToWstring((folder / "host.fxp").string())));
  EXPECT_FLOAT_EQ(local.Top().CollectHostParameters()[2]->GetNormalized(), 0.25f);
  EXPECT_EQ(boxes->Count(), 0u);
}

}  // namespace
}  // namespace quillon::test
