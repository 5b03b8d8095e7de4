// The plug-in's own look is drawn as an editor first needs it, not when an instance starts: a
// project that stores its skin "Default" (whose text styles and missing images come from the
// plug-in's own look) and the demo, which stores no skin, load and make their editor object
// drawing none of its images; the demo's first paint draws only the images its panel shows. A
// process of its own: the images are drawn once a process.
#include <gtest/gtest.h>

#include "panel/skins/DefaultSkin.h"
#include "platform/gui/HeadlessWindow.h"
#include "plugin/editor/qn_vst_editor.h"
#include "tests/plugin/support/LocalProject.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/demo/DemoProject.h"

namespace quillon::test {
namespace {

void StartBothThenPaintTheDemo() {
  const TempFolder folder;
  LocalProject skinned(WritePlayThroughProject({.skin = true}), folder.Path());
  LocalProject demoProject(demo::WriteDemoProject(), folder.Path());
  ASSERT_TRUE(skinned.loaded);
  ASSERT_TRUE(demoProject.loaded);
  // As an instance's construction makes them.
  qn_vst_editor skinnedEditor(nullptr, skinned.Top().PanelStructure(), 300, 200);
  qn_vst_editor editor(nullptr, demoProject.Top().PanelStructure(), demo::kEditorWidth,
                       demo::kEditorHeight);
  EXPECT_EQ(skins::DefaultSkinImagesDrawn(), 0);

  platform::WindowHandler nobody;
  platform::HeadlessWindow host(nullptr, {0, 0, demo::kEditorWidth, demo::kEditorHeight}, nobody);
  ASSERT_TRUE(editor.OpenIn(host));
  static_cast<platform::HeadlessWindow&>(*editor.View().Wnd()).Pump();
  // The background, the knobs' and the slider's images, of the look's eleven.
  EXPECT_EQ(skins::DefaultSkinImagesDrawn(), 3);
  editor.close();
}

TEST(DefaultLookDrawingTest,
     AnInstanceStartsWithoutDrawingTheLookAndTheFirstPaintDrawsWhatItShows) {
  InFreshProcess(StartBothThenPaintTheDemo);
}

}  // namespace
}  // namespace quillon::test
