// "Assign Controller": the codes it reads and stores by controller type, the SysEx text forms,
// and the dialog on a real patch parameter, opened from the parameter's MIDI menu.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "patches/dialogs/AssignControllerDialog.h"
#include "platform/gui/ModalDialog.h"
#include "tests/patches/PatchTestSupport.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {

using namespace controller_code;

TEST(ControllerCodeTest, ReadAndStoredByType) {
  struct Read {
    std::int32_t code, typeIndex, number;
  } const reads[] = {
      {-1, 0, 0},               // none
      {-2, 0, 0},               // waiting to learn: also type -1
      {0x02000107, 1, 0x07},    // CC: low byte
      {0x0300ABCD, 2, 0xABCD},  // RPN: 16 bits
      {0x140000C8, 6, 72},      // Poly Gate 200 shows 200 & 0x7F
      {0x05000033, 4, 0},       // SysEx: no number
      {0x06000010, 12, 0},      // Bender
      {0x63000010, -1, 9},      // a type not in the list keeps what was shown
  };
  for (const Read& r : reads) {
    EXPECT_EQ(TypeIndexOfCode(r.code), r.typeIndex) << r.code;
    EXPECT_EQ(NumberShown(r.code >> 24, r.code, 9), r.number) << r.code;
  }
  struct Store {
    std::int32_t type, number, code;
  } const stores[] = {
      {-1, 5, -16777216},     // "<none>": 0xFF000000
      {20, 200, 0x140000C8},  // Poly types keep 8 bits when stored
      {2, 300, 0x0200002C},  {4, 70000, 0x04001170}, {7, 12, 0x07000000},
  };
  for (const Store& s : stores) EXPECT_EQ(CodeOf(s.type, s.number), s.code) << s.type;

  EXPECT_EQ(SysexStored(u"f0 7f 00"), u"F07F00");
  EXPECT_EQ(SysexShown(u"F07F"), u"F0 7F ");
  EXPECT_EQ(SysexStored(SysexShown(u"F07F00")), u"F07F00");
}

// Plays the user on the dialog shown: each step either selects a type, types into an edit or
// presses a control.
class ScriptedUser final : public platform::DialogPresenter {
 public:
  struct Step {
    enum Kind { select, type, press } kind;
    std::int32_t control;
    std::int32_t index = 0;
    std::u16string text;
  };
  void Present(platform::ModalDialog& dialog) override {
    shownNumber = dialog.GetItemText(AssignControllerDialog::kNumberEdit);
    shownType = dialog.GetSelection(AssignControllerDialog::kTypeList);
    for (const Step& step : steps) {
      if (step.kind == Step::select) dialog.SetSelection(step.control, step.index);
      if (step.kind == Step::type) dialog.SetItemText(step.control, step.text);
      dialog.OnCommand(step.control);
    }
    steps.clear();
  }
  std::vector<Step> steps;
  std::u16string shownNumber;
  std::int32_t shownType = -2;
};

class AssignControllerTest : public ::testing::Test {
 protected:
  AssignControllerTest() { previous = platform::InstallDialogPresenter(user); }
  ~AssignControllerTest() override { platform::InstallDialogPresenter(previous); }

  // The dialog as the parameter's MIDI menu opens it ("Edit...", entry 3).
  void OpenFromMenu() {
    const std::int32_t entry = 3;
    gain->SetField(patch_field::kMenuSelection, &entry, 4, 0, -1);
  }
  std::int32_t Code() {
    std::int32_t code = 0;
    const FieldBytes bytes = gain->GetField(patch_field::kAutomation, 0, -1);
    std::memcpy(&code, bytes->data(), 4);
    return code;
  }
  std::u16string Sysex() {
    const FieldBytes bytes = gain->GetField(patch_field::kAutomationSysex, 0, -1);
    return WstringFromRaw(bytes->data(), static_cast<std::int32_t>(bytes->size()));
  }

  using Step = ScriptedUser::Step;
  ScopedMessageBoxRecorder boxes;
  FakePatchOwner owner;
  CPatchManager manager{&owner};
  PatchParameter_base* gain = manager.GetOrCreateParameter(nullptr, Describe(0, 6, u"Gain"));
  std::shared_ptr<ScriptedUser> user = std::make_shared<ScriptedUser>();
  std::shared_ptr<platform::DialogPresenter> previous;
};

TEST_F(AssignControllerTest, OpeningAndCancellingKeepsAnUnassignedOrLearningParameter) {
  for (const std::int32_t code : {-1, -2}) {
    gain->SetField(patch_field::kAutomation, &code, 4, 0, -1);
    user->steps = {{Step::press, AssignControllerDialog::kCancel}};
    OpenFromMenu();
    EXPECT_EQ(user->shownType, 0) << code;  // "<none>"
    EXPECT_EQ(Code(), code);
  }
}

TEST_F(AssignControllerTest, ChoicesReachTheParameterAndCancelRestoresThem) {
  user->steps = {{Step::select, AssignControllerDialog::kTypeList, 6},  // Poly Gate
                 {Step::type, AssignControllerDialog::kNumberEdit, 0, u"200"},
                 {Step::press, AssignControllerDialog::kOk}};
  OpenFromMenu();
  EXPECT_EQ(Code(), 0x140000C8);

  // Reopened it shows 72; a change made while open reaches the parameter, Cancel restores 200.
  user->steps = {{Step::select, AssignControllerDialog::kTypeList, 1},  // CC
                 {Step::press, AssignControllerDialog::kCancel}};
  OpenFromMenu();
  EXPECT_EQ(user->shownNumber, u"72");
  EXPECT_EQ(Code(), 0x140000C8);

  user->steps = {{Step::select, AssignControllerDialog::kTypeList, 4},  // SYSEX
                 {Step::type, AssignControllerDialog::kSysexEdit, 0, u"f0 7f 00"},
                 {Step::press, AssignControllerDialog::kOk}};
  OpenFromMenu();
  EXPECT_EQ(Code(), 0x05000000);
  EXPECT_EQ(Sysex(), u"F07F00");

  user->steps = {{Step::select, AssignControllerDialog::kTypeList, 0},
                 {Step::press, AssignControllerDialog::kOk}};
  OpenFromMenu();
  EXPECT_EQ(Code(), -16777216);
}

TEST_F(AssignControllerTest, EachTypeShowsItsControls) {
  AssignControllerDialog dialog(*gain);
  dialog.OnInitDialog();
  struct Case {
    std::int32_t index;
    bool names, number, sysex;
    std::int32_t maximum;
  } const cases[] = {{0, false, false, false, 127},  {1, true, false, false, 127},
                     {3, false, true, false, 16383}, {4, false, false, true, 127},
                     {5, false, true, false, 127},   {12, false, false, false, 127}};
  for (const Case& c : cases) {
    dialog.SetSelection(AssignControllerDialog::kTypeList, c.index);
    dialog.OnCommand(AssignControllerDialog::kTypeList);
    EXPECT_EQ(dialog.IsItemShown(AssignControllerDialog::kNameList), c.names) << c.index;
    EXPECT_EQ(dialog.IsItemShown(AssignControllerDialog::kNumberEdit), c.number) << c.index;
    EXPECT_EQ(dialog.IsItemShown(AssignControllerDialog::kSysexEdit), c.sysex) << c.index;
    EXPECT_EQ(dialog.NumberMaximum(), c.maximum) << c.index;
  }
}

}  // namespace
}  // namespace quillon::test
