// The panel decorator that carries a structure's patch automation: the one child fills it, it
// follows the child's size, descendants find its automator, and it unregisters before the child
// goes.
#include <gtest/gtest.h>

#include "panel/patchauto/PatchAutomationDecorator_ui.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "panel/pins/GuiPinIn.h"
#include "patches/PatchParameter_base.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {
namespace patch_automation_decorator_test {

TEST(PatchAutomationDecoratorTest, ChildFillsItAndItFollowsTheChildsSize) {
  PatchAutomationDecorator_ui decorator(nullptr);
  EXPECT_EQ(decorator.GetPatchAutomator(), nullptr) << "no manager, no automator";
  auto* panel = new Box("panel", {0, 0, 40, 30});
  decorator.SetChild(panel);
  EXPECT_EQ(decorator.GetLayer(), 100);
  EXPECT_EQ(decorator.CalcSize(500, 500), panel->GetCalcSize());

  decorator.SetRect({10, 20, 110, 70});
  EXPECT_EQ(panel->GetRect(), (platform::RECT{0, 0, 100, 50}));

  panel->SetRect({0, 0, 60, 80});  // the child grows: the decorator keeps its corner
  EXPECT_EQ(decorator.GetRect(), (platform::RECT{10, 20, 70, 100}));
  panel->SetRect({0, 0, 60, 80});
  EXPECT_EQ(decorator.GetRect(), (platform::RECT{10, 20, 70, 100}));
}

TEST(PatchAutomationDecoratorTest, DescendantsFindItsAutomatorWhichLetsGoFirst) {
  FakePatchOwner owner;
  CPatchManager manager{&owner};
  auto* cutoff = manager.GetOrCreateParameter(nullptr, Describe(0, 6, u"Cutoff", {}, u"0.5"));
  GuiPinIn<float> face;
  {
    PatchAutomationDecorator_ui decorator(&manager);
    auto* panel = new Box("panel", {0, 0, 40, 30});
    decorator.SetChild(panel);
    Box* knob = panel->Add(new Box("knob", {0, 0, 5, 5}));
    GuiPatchAutomator* automator = FindPatchAutomator(knob);
    ASSERT_NE(automator, nullptr);
    EXPECT_EQ(automator, decorator.GetPatchAutomator());
    ASSERT_TRUE(automator->AddPin(cutoff->GetHandle(), patch_field::kValue, face, false));
    face.SetValue(0.25f);
    const FieldBytes bytes = cutoff->GetField(patch_field::kValue, 0, -1);
    float value = 0;
    std::memcpy(&value, bytes->data(), 4);
    EXPECT_EQ(value, 0.25f);
  }
  EXPECT_FALSE(face.IsConnected());
  const float later = 0.75f;  // no client is left to hear it
  cutoff->SetField(patch_field::kValue, &later, 4, 0, -1);
  EXPECT_EQ(FindPatchAutomator(nullptr), nullptr);
}

}  // namespace patch_automation_decorator_test
}  // namespace
}  // namespace quillon::test
