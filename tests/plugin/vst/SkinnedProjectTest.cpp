// A project that stores a skin, bundled into quillon.so as the bundle tool does: the plug-in loads
// and plays it, and the skin it carries gives the panel its image, frames and text styles.
#include <gtest/gtest.h>

#include "panel/skins/SkinManager.h"
#include "platform/archive/LoadingFileVersion.h"
#include "plugin/project/ProjectHeader.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

TEST(SkinnedProjectTest, ABundledProjectWithASkinLoadsPlaysAndLendsItsSkin) {
  TempFolder folder;
  const std::vector<std::uint8_t> project = WritePlayThroughProject({{}, true, u"Skinned"});
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN, project, folder.Path(), "Skinned.so")))
      << host.error();
  host.start();
  AudioBlock block = host.makeBlock(64);
  block.inputs[0].assign(64, 0.25f);
  host.run(block);
  EXPECT_EQ(block.outputs[0], block.inputs[0]);

  // The same bytes as the panel reads them.
  platform::CArchive ar(project);
  quillon::ProjectHeader header;
  EmbeddedFileList embedded;
  ASSERT_TRUE(ReadProjectHeader(ar, header, embedded));
  SetLoadingFileVersion(kCurrentFileVersion);
  skins::SkinManager manager;
  manager.AddStoredSkins(header.skins);
  skins::SkinInfo* skin = manager.FindSkin(u"a skin this project lacks");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->Name(), u"Default");
  const skins::AnimRef knob = skin->LoadBitmap(u"knob.png", 0);
  ASSERT_TRUE(knob);
  const PngPicture image = SkinKnobImage();
  ASSERT_EQ(knob->Width(), image.width);
  ASSERT_EQ(knob->Height(), image.height);
  EXPECT_EQ(knob->PixelAt(0, 0), 0xFF00141Eu);  // alpha 0
  EXPECT_EQ(knob->PixelAt(1, 3), 0x0046141Eu);
  EXPECT_EQ(knob->frameSize, (platform::POINT{2, 2}));
  EXPECT_EQ(knob->lastFrame, 1);
  const skins::TextStyle& label = skin->FindStyle(u"control_label");
  EXPECT_EQ(label.face, u"monospace");
  EXPECT_EQ(label.background, 0x00FF00);
}

}  // namespace
}  // namespace quillon::test
