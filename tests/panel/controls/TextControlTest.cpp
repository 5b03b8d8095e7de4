// The "Text Entry" control over a real patch manager: its value is the text in its parameter, per
// program; titled "Program Name" it lists every program's own text; its face is an edit box, with
// no browse button while "Text Out" leads nowhere.
#include <gtest/gtest.h>

#include <string>

#include "engine/module/ModuleClass.h"
#include "engine/module/PinDatatype.h"
#include "panel/controls/native/CMyEdit.h"
#include "document/modules/CPattSeq.h"
#include "panel/controls/text/Ctl_Text.h"
#include "panel/controls/text/ctl_step_seq.h"
#include "panel/patchauto/PatchAutomationDecorator_ui.h"
#include "registry/Module_Info.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {
namespace text_control_test {

// Supplies the plugs that the control under test is built from. "patchValue" is listed twice, once
// as an input and once as an output, and the test connects nothing to "Text Out".
class TextEntryPins : public ug_base {
 public:
  ug_base* Create() override { return new TextEntryPins; }
  void ListInterface(PinList& pins) override {
    pins.BoolIn(u"Ignore Program Change").Default(u"0");
    pins.TextOut(u"Text Out").Default(u"0");
    pins.TextIn(u"patchValue").Default(u"0");
    pins.TextOut(u"patchValue");
  }
};

// The type is a function-local static, so it is built on the first call and outlives the controls
// that are handed its address.
Module_Info& TextEntryType() {
  static Module_Info type(
      u"Text Entry Test", 0, 0, nullptr, [] { return static_cast<ug_base*>(new TextEntryPins); },
      ModuleFlags{});
  return type;
}

class TestText final : public Ctl_Text {
 public:
  TestText() : Ctl_Text(&TextEntryType()) {}
  IPatchManager* GetPatchManager() override { return manager; }
  // Null until the fixture's constructor sets it, so GetPatchManager returns null before then.
  IPatchManager* manager = nullptr;
};

class TextControlTest : public ::testing::Test {
 protected:
  TextControlTest() {
    text.manager = &manager;
    manager.GetOrCreateParameter(static_cast<CDocOb*>(&text),
                                 Describe(0, kDtText, u"Text", ParameterFlag::persistent));
  }
  // Declaration order matters: the manager takes the owner's address, and destruction runs in
  // reverse, so the control goes first while its manager and owner still exist.
  FakePatchOwner owner;
  CPatchManager manager{&owner};
  TestText text;
};

TEST_F(TextControlTest, TheValueIsTheParametersTextPerProgram) {
  text.SetValueText(u"first");
  EXPECT_EQ(text.GetValueText(), u"first");
  // Writing program 1 must leave program 0 alone, and the plain SetValueText above must have
  // landed in program 0.
  text.SetFromText(1, u"second");
  EXPECT_EQ(text.ValueToText(0), u"first");
  EXPECT_EQ(text.ValueToText(1), u"second");
  // The display text is separate from the value: two values have been written and it still reads
  // "xxx".
  EXPECT_EQ(text.DisplayText(), u"xxx");
  text.SetDisplayText(u"shown");
  EXPECT_EQ(text.DisplayText(), u"shown");
}

TEST_F(TextControlTest, ProgramNameListsEveryProgramsOwnText) {
  text.SetPatchCountField(2);
  text.SetFromText(0, u"A");
  text.SetFromText(1, u"B");
  // Both texts are already stored here, so the title alone decides whether there is a list.
  EXPECT_EQ(text.GetListText(), u"") << "any other title has no list";
  text.SetTitle(u"Program Name");
  EXPECT_EQ(text.GetListText(), u"=0,A,B");
  // Two programs, numbered from 0, make 1 the last value.
  EXPECT_EQ(text.GetEnumLastValue(), 1);
}

TEST_F(TextControlTest, AnUnconnectedTextOutGivesAnEditBoxOnly) {
  EXPECT_FALSE(text.TextOutIsFileName());
  // A control built without a type must answer false too, instead of relying on the plug being
  // there.
  EXPECT_FALSE(Ctl_Text().TextOutIsFileName()) << "no such plug";
  text.SetValueText(u"hello");
  PatchAutomationDecorator_ui decorator(&manager);
  auto* panel = new Box("panel", {0, 0, 80, 20});
  decorator.SetChild(panel);
  text.BuildPanelView(panel);
  auto it = panel->CreateChildIterator();
  it->First();
  ASSERT_FALSE(it->IsDone());
  auto* edit = dynamic_cast<CMyEdit*>(it->Current());
  ASSERT_NE(edit, nullptr);
  // Compares addresses: the box must edit the control's own parameter object, not one with an
  // equal text.
  EXPECT_EQ(edit->GetParameter(), &text.Parameter());
  it->Next();
  // The edit box must be the only child; a browse button would show up here as a second one.
  EXPECT_TRUE(it->IsDone());
}

}  // namespace text_control_test
}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {
namespace step_seq_group_test {

// Records the rectangles handed to the sequencer.
struct RecordingSequencer final : CPattSeq {
  // Does not call the base class, so the rectangle is only recorded.
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override {
    kind = viewKind;
    last = rect;
  }
  std::int32_t kind = -1;
  // Starts empty, so the comparison with {10, 20, 110, 70} fails unless the group passes its
  // rectangle on.
  platform::RECT last{};
};

TEST(StepSequencerGroup, KeepsTheSequencersPlaceAndObservesItOnceShown) {
  // Declared before the group, which refers to it and must be destroyed first.
  RecordingSequencer sequencer;
  ctl_step_seq group(sequencer, 1);
  EXPECT_EQ(group.GetModel(), &sequencer);
  group.SetRect({10, 20, 110, 70});
  EXPECT_EQ(sequencer.last, (platform::RECT{10, 20, 110, 70}));
  EXPECT_EQ(sequencer.kind, group.GetViewType());
  group.Show();
  EXPECT_FALSE(group.TestFlags(vflag::kVisible)) << "showing only starts the observation";
}

}  // namespace step_seq_group_test
}  // namespace
}  // namespace quillon::test
