// The program box of a structure with a real patch manager: the face shows the current program
// and its mark, a release on the mark lists every program in the menu, and a chosen entry selects
// its program through the structure.
#include <gtest/gtest.h>

#include "document/patchlink/IPatchManager.h"
#include "panel/controls/programbox/ProgramBox.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/panel/controls/GuiModuleFixture.h"

namespace quillon::test {
namespace {
namespace program_box_test {

using gui_module_fixture::GuiModuleFixture;
using platform::ToSurfaceColour;

constexpr platform::RECT kBoxRect{10, 20, 138, 70};
constexpr std::uint32_t kPaper = 0xFFFFFF;

struct ProgramBoxTest : ::testing::Test, GuiModuleFixture {
  ProgramBoxTest() {
    root.ConnectParameters(true);
    IPatchManager& patches = *root.GetPatchManager();
    patches.SetProgramName(u"Lead", 4);
    patches.SetProgramName(u"Bass", 127);
    patches.SetProgram(4);
    window.Add(new Box("paper", {0, 0, 200, 100}, 0, kPaper));  // behind: black text shows
    box = ProgramBox::AddTo(window, root);
    box->SetRect(kBoxRect);
    box->Show();
    window.Headless().Pump();
  }
  ~ProgramBoxTest() override { ContextMenuBuilder::Instance().Reset(); }
  // The face's pixel at (x, y) of its own coordinates.
  std::uint32_t FacePixel(std::int32_t x, std::int32_t y) {
    return window.Headless().Pixels().Pixel(kBoxRect.left + x, kBoxRect.top + y);
  }
  void ReleaseAt(std::int32_t x, std::int32_t y) {
    window.Headless().Handler().WmLButtonDown(0, kBoxRect.left + x, kBoxRect.top + y);
    window.Headless().Handler().WmLButtonUp(0, kBoxRect.left + x, kBoxRect.top + y);
  }

  TestWindow window{{0, 0, 200, 100}, /*background=*/true};
  ProgramBox* box = nullptr;
};

TEST_F(ProgramBoxTest, FaceShowsTheProgramEditAndTheMarkAt128By50) {
  EXPECT_EQ(box->CalcSize(1000, 1000), (VisualSize{128, 50}));
  const platform::RECT edit = box->EditArea();
  EXPECT_EQ(edit.right, 126);
  EXPECT_EQ(edit.top, 20);
  EXPECT_GT(edit.right - edit.left, 0);
  EXPECT_GT(edit.bottom - edit.top, 0);
  const std::uint32_t pen = ToSurfaceColour(program_box::kMarkPen);
  const std::uint32_t brush = ToSurfaceColour(program_box::kMarkBrush);
  for (auto [x, y] : {std::pair{118, 2}, {126, 2}, {122, 6}, {119, 3}, {125, 3}, {122, 2}})
    EXPECT_EQ(FacePixel(x, y), pen) << x << "," << y;
  for (auto [x, y] : {std::pair{122, 3}, {121, 4}, {123, 4}, {122, 5}})
    EXPECT_EQ(FacePixel(x, y), brush) << x << "," << y;
  EXPECT_EQ(FacePixel(117, 2), kPaper);
  EXPECT_EQ(FacePixel(122, 7), kPaper);
  // "5 Lead" from the top-left corner, "EDIT" in its area; the next program repaints the first.
  auto inked = [&](const platform::RECT& r) {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = r.top; y < r.bottom; ++y)
      for (std::int32_t x = r.left; x < r.right; ++x) pixels.push_back(FacePixel(x, y));
    return pixels;
  };
  const platform::RECT name{0, 0, 60, 14};
  const std::vector<std::uint32_t> lead = inked(name);
  EXPECT_NE(lead, std::vector<std::uint32_t>(lead.size(), kPaper));
  const std::vector<std::uint32_t> editInk = inked(edit);
  EXPECT_NE(editInk, std::vector<std::uint32_t>(editInk.size(), kPaper));
  root.GetPatchManager()->SetProgram(127);
  window.Headless().Pump();
  EXPECT_NE(inked(name), lead);
}

TEST_F(ProgramBoxTest, TheMarkOpensTheProgramMenuAndAChoiceSelectsTheProgram) {
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
  builder.Reset();
  ReleaseAt(60, 30);  // not on the mark
  EXPECT_TRUE(builder.Items().empty());
  ReleaseAt(122, 4);
  const auto& items = builder.Items();
  ASSERT_EQ(items.size(), 128u);
  EXPECT_EQ(items[0].text, u"1:Patch   1");
  EXPECT_EQ(items[0].id, 34927);
  EXPECT_EQ(items[4].text, u"5:Lead");
  EXPECT_EQ(items[127].text, u"128:Bass");
  EXPECT_EQ(items[127].id, 35054);
  for (auto [command, program] : {std::pair{34927, 0}, {35054, 127}, {34931, 4}}) {
    builder.RunItem(builder.FindItem(command), -1, -1);
    EXPECT_EQ(root.GetCurrentProgram(), program) << command;
  }
  root.OnMenuCommand(0, 35055, -1, -1);  // past the programs: not a program command
  EXPECT_EQ(root.GetCurrentProgram(), 4);
}

}  // namespace program_box_test
}  // namespace
}  // namespace quillon::test
