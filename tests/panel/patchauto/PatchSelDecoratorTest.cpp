// The program selector of "QN Patch Automator", its host-bound inputs following stand-in
// parameter outputs: the program pin pairs, next / previous at the ends, the copy button and the
// file menu as patch commands, and the command text.
#include <gtest/gtest.h>

#include <vector>

#include "panel/patchauto/CPatchSelDecorator.h"
#include "panel/pins/GuiPinDelegates.h"

namespace quillon::test {
namespace {
namespace patch_sel_decorator_test {

using namespace patch_sel_pin;

// Stands in for the parameters the host-bound inputs follow; records what is written to them.
struct Fixture {
  CPatchSelDecorator selector;
  GuiPinOut<std::int32_t> program, commands;
  GuiPinOut<std::u16string> commandList;
  std::vector<std::int32_t> programWrites, commandWrites;

  Fixture() {
    program.AddDelegate(
        new GuiPinUpdateDelegate_A([this] { programWrites.push_back(program.GetValue()); }));
    commands.AddDelegate(
        new GuiPinUpdateDelegate_A([this] { commandWrites.push_back(commands.GetValue()); }));
    Bind(kProgramIn, program);
    Bind(kCommandIn, commands);
    Bind(kCommandsListIn, commandList);
  }
  void Bind(std::int32_t index, generic_feature& feature) {
    ASSERT_TRUE(dynamic_cast<generic_control*>(selector.FindPin(index))->Attach(&feature));
  }
  template <class T>
  GuiPinOut<T>& Out(std::int32_t index) {
    return *dynamic_cast<GuiPinOut<T>*>(selector.FindPin(index));
  }
  // A control wired to an input pin of the selector (a button).
  void Press(std::int32_t index) {
    auto& in = *dynamic_cast<GuiPinIn<bool>*>(selector.FindPin(index));
    in.SetFromText(u"1");
    in.SetFromText(u"0");
  }
};

TEST(PatchSelDecoratorTest, ProgramPinsShowTheParameterAndWriteControlsBack) {
  Fixture f;
  EXPECT_EQ(f.selector.PinCount(), 16);
  EXPECT_EQ(f.Out<std::u16string>(kChannelList).GetValue(),
            u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
  EXPECT_EQ(f.selector.CalcSize(100, 100), VisualSize{});

  f.program.SetValueQuiet(7);  // the parameter changed: shown, not written back
  EXPECT_EQ(f.Out<std::int32_t>(kProgramOut).GetValue(), 7);
  EXPECT_TRUE(f.programWrites.empty());

  f.Out<std::int32_t>(kProgramOut).SetValue(9, nullptr);  // a control picks program 9
  EXPECT_EQ(f.programWrites, std::vector<std::int32_t>{9});
}

TEST(PatchSelDecoratorTest, NextAndPreviousStopAtTheEnds) {
  struct Case {
    std::int32_t program, button, expected;
  };
  for (const Case c : {Case{5, kIncrement, 6}, Case{5, kDecrement, 4}, Case{127, kIncrement, 127},
                       Case{0, kDecrement, 0}}) {
    Fixture f;
    f.program.SetValueQuiet(c.program);
    f.Press(c.button);
    EXPECT_EQ(f.program.GetValue(), c.expected) << c.program << " button " << c.button;
    EXPECT_EQ(f.programWrites.size(), c.program == c.expected ? 0u : 1u);
  }
}

TEST(PatchSelDecoratorTest, CopyAndFileMenuIssueACommandThenZeroAndShowItsText) {
  Fixture f;
  f.Out<bool>(kCopyButton).SetValue(true, nullptr);
  EXPECT_TRUE(f.commandWrites.empty()) << "pressing does nothing; releasing copies";
  f.Out<bool>(kCopyButton).SetValue(false, nullptr);
  f.Out<std::int32_t>(kFileDropdown).SetValue(4, nullptr);
  EXPECT_EQ(f.commandWrites, (std::vector<std::int32_t>{1, 0, 4, 0}));

  f.commandList.SetValueQuiet(u"Copy Patch, Load Bank");
  f.commands.SetValueQuiet(2);  // the parameter's command value changed
  EXPECT_EQ(f.Out<std::u16string>(kCommandTextOut).GetValue(), u"Copy Patch, Load Bank");
}

}  // namespace patch_sel_decorator_test
}  // namespace
}  // namespace quillon::test
