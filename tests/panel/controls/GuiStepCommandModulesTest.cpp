// The stepping, command and number GUI modules: the step table at the ends of item lists and the
// incrementors acting on released buttons, "Text To Float" at the ends of its range,
// "PatchMemListIn_B" without echoes, and "System Command2" opening only documents, without a
// shell, on a released trigger.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "panel/controls/guimodules/EnumStepping.h"
#include "platform/os/DesktopOpen.h"
#include "tests/panel/controls/GuiModuleFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace gui_step_command_test {

using namespace gui_module_fixture;
constexpr auto kUp = StepDirection::increment;
constexpr auto kDown = StepDirection::decrement;

TEST(EnumStepping, StepsAtTheEndsOfListsAndRanges) {
  struct Case {
    std::u16string list;
    std::int32_t value;
    StepDirection direction;
    bool wrap;
    std::optional<std::int32_t> expected;
  };
  // A value that is not in the list goes to the first entry when stepping up and to the last when
  // stepping down. Of several entries with the same value the last counts: in "a=5,b=1,c=5" a 5 is
  // taken as "c", so up without wrap stays there instead of moving to "b". The last range would
  // take two billion steps to walk through.
  const Case cases[] = {
      {u"0,1,2", 2, kUp, false, 2},
      {u"0,1,2", 2, kUp, true, 0},
      {u"0,1,2", 0, kDown, false, 0},
      {u"0,1,2", 0, kDown, true, 2},
      {u"0,1,2", 1, kUp, false, 2},
      {u"0,1,2", 1, kDown, true, 0},
      {u"0,1,2", 9, kUp, false, 0},
      {u"0,1,2", 9, kDown, false, 2},
      {u"a=5,b=1,c=5", 5, kUp, false, 5},
      {u"a=5,b=1,c=5", 5, kUp, true, 5},
      {u"a=5,b=1,c=5", 1, kUp, false, 5},
      {u"a=5,b=1,c=5", 1, kDown, false, 5},
      {u"x=-3", -3, kUp, true, -3},
      {u"", 0, kUp, true, std::nullopt},
      {u"range 0,127", 127, kUp, false, 127},
      {u"range 0,127", 127, kUp, true, 0},
      {u"range 0,127", 0, kDown, true, 127},
      {u"range 0,127", 64, kDown, false, 63},
      {u"range 0,127", 500, kUp, false, 0},
      {u"range 0,127", -1, kDown, false, 127},
      {u"range -5,2000000000", 1999999999, kUp, false, 2000000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepEnumValue(c.list, c.value, c.direction, c.wrap), c.expected)
        << std::string(c.list.begin(), c.list.end()) << " from " << c.value;
}

class Incrementors : public ::testing::Test, public GuiModuleFixture {
 protected:
  ListedEnum value{u"0,1,2", 0};
};

TEST_F(Incrementors, IncrementStepsWhenItsButtonIsReleasedAndWrapsWhenAsked) {
  CUG& step = Add(u"Increment");
  Follow(step, 0, value);
  BoolValue up, down;
  Follow(step, 1, up);
  Follow(step, 2, down);
  up.SetValue(true, nullptr);
  EXPECT_EQ(value.GetValue(), 0) << "a press does nothing";
  up.SetValue(false, nullptr);
  EXPECT_EQ(value.GetValue(), 1);
  for (int i = 0; i < 3; ++i) up.SetValue(i % 2 == 0, nullptr);
  EXPECT_EQ(value.GetValue(), 2) << "stays at the end without wrap";
  // Pin 3 is the wrap setting, given here through its default. With it on, a release of up at the
  // last value 2 gives 0, and a release of down at 0 gives 2 again.
  step.GetPlug(3)->SetDefault(u"1");
  up.SetValue(true, nullptr);
  up.SetValue(false, nullptr);
  EXPECT_EQ(value.GetValue(), 0);
  down.SetValue(true, nullptr);
  down.SetValue(false, nullptr);
  EXPECT_EQ(value.GetValue(), 2);
}

TEST_F(Incrementors, WiringAReleasedButtonStepsOnce) {
  CUG& step = Add(u"Increment");
  Follow(step, 0, value);
  CUG& button = Add(u"Increment2");  // its "Decrement" output holds false
  // Laying the wire hands the false over at once, and the incrementor takes it for a release: 0
  // becomes 1 though no button was pressed.
  Wire(button, 2, step, 1);
  EXPECT_EQ(value.GetValue(), 1);
}

TEST_F(Incrementors, Increment2StepsWhenItsOwnBoolIsReleased) {
  CUG& step = Add(u"Increment2");
  Follow(step, 0, value);
  // This module holds its two buttons as outputs and acts on their release itself, so the test
  // plays a button by writing the output.
  auto& down = Output<bool, MetaData_none>(step, 2);
  down.SetValue(true, nullptr);
  down.SetValue(false, nullptr);
  EXPECT_EQ(value.GetValue(), 0) << "the first value without wrap";
  step.GetPlug(3)->SetDefault(u"1");
  down.SetValue(true, nullptr);
  down.SetValue(false, nullptr);
  EXPECT_EQ(value.GetValue(), 2);
}

class TextToFloat : public ::testing::Test, public GuiModuleFixture {
 protected:
  TextToFloat() { Follow(module, 0, value); }
  variable_base<std::u16string, MetaData_filename>& Text() {
    return Output<std::u16string, MetaData_filename>(module, 1);
  }
  void SetDecimals(std::int16_t places) {
    Output<std::int16_t, MetaData_enum>(module, 2).SetValue(places, nullptr);
  }
  FloatValue value{3.14159f};
  CUG& module = Add(u"Text To Float");
};

TEST_F(TextToFloat, ShowsTheDecimalsAskedAndATypedNumberIsNotRewritten) {
  EXPECT_EQ(Text().GetValue(), u"3.14") << "automatic: three digits";
  EXPECT_EQ((Output<std::int16_t, MetaData_enum>(module, 2).GetMetaData().GetEnumList()),
            u"<auto>=-1,0,1,2,3,4,5,6,7,8,9,10");
  SetDecimals(2);
  EXPECT_EQ(Text().GetValue(), u"3.14");
  // Two decimals are still set, so formatting 2.5 anew would give "2.50"; the typed text stays,
  // which shows that the float's change is not sent back into the text.
  Text().SetValue(u"2.5", nullptr);
  EXPECT_EQ(value.GetValue(), 2.5f);
  EXPECT_EQ(Text().GetValue(), u"2.5");
}

TEST_F(TextToFloat, TheEndsOfItsRange) {
  struct Case {
    float value;
    std::int16_t places;
    std::u16string text;
  };
  // Automatic keeps up to three digits and drops trailing zeros, so FLT_MAX shows as 3.4e+38 and
  // not 3.40e+38; a negative count such as SHRT_MIN is automatic too. A value that rounds to zero
  // loses its sign.
  const Case shown[] = {
      {-0.0004f, 2, u"0.00"},       {-0.0f, 0, u"0"},
      {FLT_MAX, -1, u"3.4e+38"},    {-FLT_MAX, -1, u"-3.4e+38"},
      {1.5f, 10, u"1.5000000000"},  {1e-10f, 10, u"0.0000000001"},
      {0.125f, SHRT_MIN, u"0.125"},
  };
  for (const Case& c : shown) {
    SetDecimals(c.places);
    value.SetValue(c.value, nullptr);
    EXPECT_EQ(Text().GetValue(), c.text) << c.value;
  }
  const std::pair<std::u16string, float> typed[] = {
      {u"abc", 0.0f}, {u"", 0.0f}, {u"-1e39", -FLT_MAX}, {u"  -12.5x", -12.5f}};
  for (const auto& [text, expected] : typed) {
    Text().SetValue(text, nullptr);
    EXPECT_EQ(value.GetValue(), expected);
  }
  const std::u16string megabyte(1 << 20, u'7');
  Text().SetValue(megabyte, nullptr);
  EXPECT_EQ(value.GetValue(), FLT_MAX);
}

TEST(PatchMemListIn, TheParameterValueReachesListOutAndAChangeThereComesBackWithoutEcho) {
  GuiModuleFixture f;
  CUG& module = f.Add(u"PatchMemListIn_B");
  ListedEnum listOut{u"a,b,c", 0};
  struct CountingControl final : control_std<std::int16_t, MetaData_enum> {
    void OnValueChanged() override { ++changes; }
    int changes = 0;
  } watcher;
  watcher.Attach(&listOut);
  // Set back after attaching, so whatever Attach itself reports is left out, and before the module
  // joins, so a write made by joining would be counted.
  watcher.changes = 0;
  GuiModuleFixture::Follow(module, 2, listOut);
  auto& parameter = GuiModuleFixture::Output<std::int16_t, MetaData_enum>(module, 1);
  parameter.SetValue(2, nullptr);  // as the patch automation writes it
  EXPECT_EQ(listOut.GetValue(), 2);
  // One write reaches the list. If the module answered it with a write of its own, the count would
  // be 2 here already.
  EXPECT_EQ(watcher.changes, 1);
  listOut.SetValue(1, nullptr);
  EXPECT_EQ(parameter.GetValue(), 1);
  EXPECT_EQ(watcher.changes, 2) << "no write came back";
}

// Records what would have been opened.
class RecordingOpener final : public platform::DesktopOpener {
 public:
  std::string Open(const std::filesystem::path& path) override {
    opened.push_back(path);
    return {};
  }
  std::vector<std::filesystem::path> opened;
};

class SystemCommand : public ::testing::Test, public GuiModuleFixture {
 protected:
  // The opener is installed for the whole process, so the one before it is kept and put back in
  // the destructor. The document's folder points at the temporary one, where names such as
  // "notes.txt" are looked up; the stream there is a temporary and closes the file before the next
  // line runs.
  SystemCommand() {
    previous_ = platform::InstallDesktopOpener(opener_);
    document.folder = std::u16string(folder.Path().u16string());
    std::ofstream(folder / "notes.txt") << "hello";
    command.GetPlug(1)->SetDefault(u"4");  // "open"
  }
  ~SystemCommand() override { platform::InstallDesktopOpener(previous_); }

  // The name has to be in place before the trigger falls, since the fall is what opens it. The
  // trigger ends at false, so the next call makes a full press and release again.
  void Trigger(const std::u16string& name) {
    Output<std::u16string, MetaData_filename>(command, 2).SetValue(name, nullptr);
    auto& trigger = Output<bool, MetaData_none>(command, 0);
    trigger.SetValue(true, nullptr);
    trigger.SetValue(false, nullptr);
  }
  const std::vector<std::filesystem::path>& Opened() const { return opener_->opened; }

  TempFolder folder;
  ScopedMessageBoxRecorder boxes;
  CUG& command = Add(u"System Command2");

 private:
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
  std::shared_ptr<platform::DesktopOpener> previous_;
};

TEST_F(SystemCommand, OpensTheResolvedFileOnceWhenTheTriggerIsReleased) {
  Output<std::u16string, MetaData_filename>(command, 2).SetValue(u"notes.txt", nullptr);
  auto& trigger = Output<bool, MetaData_none>(command, 0);
  trigger.SetValue(true, nullptr);
  EXPECT_TRUE(Opened().empty()) << "a rise does nothing";
  trigger.SetValue(false, nullptr);
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], folder / "notes.txt");
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(SystemCommand, ExploreOpensTheFolderOfTheFile) {
  command.GetPlug(1)->SetDefault(u"2");
  Trigger(u"notes.txt");
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], folder.Path());
}

TEST_F(SystemCommand, ProgramsMissingFilesAddressesAndVerbsWithoutEquivalentAreRefused) {
  // Each name fails for its own reason: an executable file, a launcher, a file that does not
  // exist, a web address and a path that climbs out of the folder. The permission is added because
  // a newly written file is normally not executable.
  std::ofstream(folder / "tool.sh") << "#!/bin/sh\n";
  std::filesystem::permissions(folder / "tool.sh", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  std::ofstream(folder / "app.desktop") << "[Desktop Entry]\n";
  for (const std::u16string name :
       {u"tool.sh", u"app.desktop", u"missing.txt", u"http://example.com/x", u"sub/../../x"}) {
    boxes->Clear();
    Trigger(name);
    EXPECT_EQ(boxes->Count(), 1u) << std::string(name.begin(), name.end());
  }
  // The file is the one that opened in the tests above, so the refusal comes from the verb alone.
  for (const std::u16string verb : {u"3", u"5", u"6"}) {  // find, print, properties
    command.GetPlug(1)->SetDefault(verb);
    boxes->Clear();
    Trigger(u"notes.txt");
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_NE(boxes->Texts()[0].find(u"no equivalent"), std::u16string::npos);
  }
  // The verb is still the last refused one, "6", and no box appears: an empty name ends the
  // command before the verb is looked at.
  boxes->Clear();
  Trigger(u"");
  EXPECT_EQ(boxes->Count(), 0u) << "no name: nothing to open";
  EXPECT_TRUE(Opened().empty());
}

}  // namespace gui_step_command_test
}  // namespace
}  // namespace quillon::test
