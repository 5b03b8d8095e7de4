// The panel-control document base: value texts by datatype, text input by datatype, the patch
// count from "Ignore Program Change", the panel rectangle's notice, the plugs whose change
// rebuilds the face, and the load forms of the base classes at their file-version gates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/docob/ModuleTypeLink.h"
#include "engine/module/ModuleClass.h"
#include "panel/controls/base/CControl.h"
#include "panel/controls/base/Ctl_SelfDrawing.h"
#include "panel/controls/slider/Ctl_Slider.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/text/TextCodec.h"
#include "plugin/services/Services.h"
#include "registry/IPlug.h"
#include "registry/Module_Info.h"
#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::test {
namespace {
namespace control_base_test {

// The plugs the base reads, and one it must ignore.
class ControlPins : public ug_base {
 public:
  ug_base* Create() override { return new ControlPins; }
  void ListInterface(PinList& pins) override {
    // The face test sets each of the four face plugs to "0", which differs from the "1" and empty
    // defaults here, so every one of those writes is a real change.
    pins.BoolIn(u"Ignore Program Change").Default(u"0");
    pins.EnumIn(u"Appearance").Default(u"1");
    pins.BoolIn(u"Show Readout").Default(u"1");
    pins.BoolIn(u"Show Title On Panel").Default(u"1");
    pins.TextIn(u"Hint").Default(u"");
    pins.FloatIn(u"Level").Default(u"0");
  }
};
// Declares no plugs at all, so a control of this type shows what the base answers when a plug
// lookup finds nothing.
class NoPins : public ug_base {
 public:
  ug_base* Create() override { return new NoPins; }
  void ListInterface(PinList&) override {}
};

Module_Info& ControlType() {
  // A function-local static is built on first use and outlives every control made in the tests, so
  // the pointers handed to their constructors stay valid.
  static Module_Info type(
      u"Control Base Test", 0, 0, nullptr, [] { return static_cast<ug_base*>(new ControlPins); },
      ModuleFlags{});
  return type;
}
Module_Info& BareType() {
  static Module_Info type(
      u"Control Base Bare", 0, 0, nullptr, [] { return static_cast<ug_base*>(new NoPins); },
      ModuleFlags{});
  return type;
}

// A control that keeps its value here, so the base's dispatch by datatype shows.
class ValueControl : public CControl {
 public:
  explicit ValueControl(Module_Info* type = nullptr) : CControl(type) {}
  // The setters only log the call, patch first and then value, and leave floatValue and intValue
  // alone. std::to_string prints six decimals, so 2.5 for patch -1 is logged as "float -1
  // 2.500000".
  void SetIntValue(std::int32_t patch, std::int32_t value) override {
    calls.push_back("int " + std::to_string(patch) + " " + std::to_string(value));
  }
  void SetFloatValue(std::int32_t patch, float value) override {
    calls.push_back("float " + std::to_string(patch) + " " + std::to_string(value));
  }
  // Both getters ignore the patch, so a text for patch -1 and one for the current patch come from
  // the same number.
  float GetFloatValue(std::int32_t) override { return floatValue; }
  std::int32_t GetIntValue(std::int32_t) override { return intValue; }
  std::vector<std::string> calls;
  float floatValue = 0.0f;
  std::int32_t intValue = 0;
};

// Keeps each notice as a (code, data) pair in order of arrival and drops the sender, so a test
// that must tell two senders apart needs two recorders.
struct Recorder final : Notifiable {
  void OnNotify(Notifier*, std::int32_t code, std::int32_t data) override {
    notices.emplace_back(code, data);
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> notices;
};

TEST(ControlBase, ValueToTextByDatatype) {
  struct Case {
    std::int32_t datatype;
    float value;
    const char16_t* text;
  } const cases[] = {
      {3, 0.0009f, u"0"},
      {3, -0.0009f, u"0"},
      {3, 0.001f, u"0.001"},
      {6, 0.5f, u"0.5"},
      {3, 123.456f, u"123.5"},
      {3, -2.0f, u"-2"},
      {3, 12345.0f, u"1.234e+04"},
      {1, 5.0f, u"UnSupported Datatype"},
      {4, 1.0f, u"UnSupported Datatype"},
  };
  for (const Case& c : cases) {
    ValueControl control;
    control.SetDatatype(c.datatype);
    control.floatValue = c.value;
    EXPECT_EQ(control.ValueToText(-1), c.text) << c.datatype << " " << c.value;
    EXPECT_EQ(control.GetValueText(), c.text);
  }
  // Datatype 0 must read the integer getter: floatValue is still 0 here, so "-12" can only come
  // from intValue.
  ValueControl list;
  list.SetDatatype(0);
  list.intValue = -12;
  EXPECT_EQ(list.GetValueText(), u"-12");
}

TEST(ControlBase, TextInputGoesToTheSetterOfTheDatatypeOrNowhere) {
  struct Case {
    std::int32_t datatype;
    const char16_t* text;
    std::vector<std::string> calls;
  } const cases[] = {
      {0, u"42", {"int -1 42"}},
      {0, u"junk", {"int -1 0"}},
      {3, u"2.5", {"float -1 2.500000"}},
      {6, u"-1e1", {"float -1 -10.000000"}},
      {1, u"2.5", {}},  // text controls (the envelope editor) ignore it
  };
  for (const Case& c : cases) {
    ValueControl control;
    control.SetDatatype(c.datatype);
    control.SetValueText(c.text);
    EXPECT_EQ(control.calls, c.calls) << c.datatype;
  }
  // No datatype is set, so this also pins that a new control sends its text to the float setter.
  // The patch is 0 here, where SetValueText passes -1.
  ValueControl first;
  first.SetFromTextFirstPatch(u"7");
  EXPECT_EQ(first.calls, std::vector<std::string>{"float 0 7.000000"});
}

TEST(ControlBase, PatchCountFollowsIgnoreProgramChange) {
  ValueControl bare(&BareType());
  EXPECT_EQ(bare.PatchCount(), 1) << "no plug: one patch";
  EXPECT_FALSE(bare.UsesPrograms());
  // field is the stored patch count and count the answer expected: 128 stands while the plug is
  // "0", drops to 1 when it is "1", and a stored 1 stays 1.
  struct Case {
    const char16_t* ignore;
    std::int32_t field, count;
  } const cases[] = {{u"0", 128, 128}, {u"1", 128, 1}, {u"0", 1, 1}};
  for (const Case& c : cases) {
    ValueControl control(&ControlType());
    control.SetPatchCountField(c.field);
    // The result is dereferenced unchecked, so the name must match a pin that ControlPins lists,
    // letter for letter.
    control.FindPlugByName(u"Ignore Program Change")->SetDefault(c.ignore);
    EXPECT_EQ(control.PatchCount(), c.count) << platform::Utf16ToUtf8(c.ignore) << " " << c.field;
    EXPECT_EQ(control.UsesPrograms(), c.count > 1);
    EXPECT_EQ(control.CurrentPatch(), 0) << "no structure: patch 0";
  }
}

TEST(ControlBase, AnEqualPanelRectangleIsNotAnnounced) {
  ValueControl control;
  Recorder module;
  // The cast selects the Attach of the CDocOb base; the face test listens through Parameter()
  // instead.
  static_cast<CDocOb&>(control).Attach(&module);
  control.SetRect(kPanelView, {1, 2, 30, 40});
  control.SetRect(kPanelView, {1, 2, 30, 40});
  // Two calls, one notice: the second rectangle equals the first and is dropped.
  EXPECT_EQ(module.notices, (std::vector<std::pair<std::int32_t, std::int32_t>>{{35, 128}}));
  EXPECT_EQ(control.GetRect(kPanelView), (platform::RECT{1, 2, 30, 40}));
  EXPECT_NE(control.GetRect(kStructureView), control.GetRect(kPanelView));
}

TEST(ControlBase, FacePlugsAndTheTitleRebuildTheFaceOtherPlugsDoNot) {
  // The structure and both recorders are declared before the control, so they outlive it.
  CDocOb structure;
  Recorder parent, faces;
  structure.Attach(&parent);
  ValueControl control(&ControlType());
  control.SetParent(&structure);
  control.Parameter().Attach(&faces);
  // The parent gets the control's handle as data, which tells it whose face to rebuild; observers
  // of the parameter get their own notice.
  const std::vector<std::pair<std::int32_t, std::int32_t>> rebuilt{{25, control.GetHandle()}};
  const std::vector<std::pair<std::int32_t, std::int32_t>> refreshed{{31, 1}};
  for (const char16_t* name : {u"Appearance", u"Show Readout", u"Show Title On Panel", u"Hint"}) {
    // Clearing on each pass makes the comparison prove exactly one notice per plug, not a running
    // total.
    parent.notices.clear();
    faces.notices.clear();
    control.FindPlugByName(name)->SetDefault(u"0");
    EXPECT_EQ(parent.notices, rebuilt) << platform::Utf16ToUtf8(name);
    EXPECT_EQ(faces.notices, refreshed);
  }
  // The last pass of the loop left a notice in each list, which would hide whether the next two
  // plugs stay silent.
  parent.notices.clear();
  faces.notices.clear();
  control.FindPlugByName(u"Level")->SetDefault(u"3");
  control.FindPlugByName(u"Ignore Program Change")->SetDefault(u"1");
  EXPECT_TRUE(parent.notices.empty());
  EXPECT_TRUE(faces.notices.empty());
  control.SetTitle(u"Volume");
  EXPECT_EQ(parent.notices, rebuilt);
  EXPECT_EQ(control.GetName(), u"Volume");
  // Unlinks the pair before the locals are destroyed, so neither destructor meets the other
  // object.
  control.SetParent(nullptr);
}

TEST(ControlBase, TitleOnPanelAndHintComeFromTheirPlugs) {
  ValueControl bare(&BareType());
  EXPECT_TRUE(bare.ShowTitleOnPanel());
  EXPECT_EQ(bare.GetHintText(), u"");
  ValueControl control(&ControlType());
  EXPECT_TRUE(control.ShowTitleOnPanel());
  control.FindPlugByName(u"Show Title On Panel")->SetDefault(u"0");
  EXPECT_FALSE(control.ShowTitleOnPanel());
  control.FindPlugByName(u"Hint")->SetDefault(u"Turn me");
  EXPECT_EQ(control.GetHintText(), u"Turn me");
}

// A module record of the class at the version (no plugs, null module type), with or without a
// panel rectangle after it, cut short by `cut` bytes.
std::vector<std::uint8_t> ControlRecord(const std::string& className, std::int32_t version,
                                        bool panelRect, std::size_t cut = 0) {
  projectwriter::ArchiveModel model;
  projectwriter::ArchiveObject& o = model.Make(className);
  // Fields must be written in the order the loader reads them, and under the same version: the
  // reader takes its version from LoadingFileVersionScope, not from this record.
  if (version >= kFirstVersionWithModuleType) o.Null().Int32(77);
  // The two rectangles hold different numbers, so a loader that swapped them or read from the
  // wrong offset would show.
  o.Int32(0).Wstring(u"Face").Int16(0).Rect(5, 6, 7, 8);
  if (version >= kFirstVersionWithModuleExtra && version <= kLastVersionWithModuleExtra) o.Int32(0);
  if (panelRect) o.Rect(10, 20, 110, 70);
  std::vector<std::uint8_t> bytes = projectwriter::WriteArchive(&o);
  // cut must not exceed the record's size, since the unsigned subtraction would wrap to a huge
  // length.
  bytes.resize(bytes.size() - cut);
  return bytes;
}

// Module-type references read through the process registry while it lives; the link that was
// there before comes back.
struct RegistryLinkScope {
  RegistryLinkScope() { WireServices(); }
  ~RegistryLinkScope() { SetModuleTypeLink(previous); }
  // The member initializer runs before the constructor body, so this holds the link as it was
  // before WireServices() ran.
  const ModuleTypeLink* previous = GetModuleTypeLink();
};

TEST(ControlBase, EachClassReadsThePanelRectangleAtItsVersions) {
  RegistryLinkScope link;
  struct Case {
    std::string className;
    std::int32_t version;
    bool panelRect;
  } const cases[] = {
      {"Ctl_SelfDrawing", 110999, false}, {"Ctl_SelfDrawing", 111000, true},
      {"Ctl_SelfDrawing2", 100000, true}, {"Ctl_SelfDrawing2", 120000, true},
      {"Ctl_Slider", 100000, true},       {"Ctl_Slider", kCurrentFileVersion, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className + " " + std::to_string(c.version));
    const std::vector<std::uint8_t> bytes = ControlRecord(c.className, c.version, c.panelRect);
    // Must be in place before ReadObject, because the version decides which fields are read.
    LoadingFileVersionScope version(c.version);
    platform::CArchive ar(bytes);
    auto* module = dynamic_cast<CUG*>(ar.ReadObject());
    ASSERT_NE(module, nullptr);
    // Bytes left over would mean a field was skipped, even if the values checked below happened to
    // match.
    EXPECT_EQ(ar.Remaining(), 0u) << "every field read, none beyond";
    EXPECT_EQ(module->GetTitle(), u"Face");
    // Without a stored rectangle the panel view must stay all zero, not borrow the structure
    // rectangle.
    const platform::RECT expected =
        c.panelRect ? platform::RECT{10, 20, 110, 70} : platform::RECT{};
    EXPECT_EQ(module->GetRect(kPanelView), expected);
    EXPECT_EQ(module->GetRect(kStructureView), (platform::RECT{5, 6, 7, 8}));
    EXPECT_EQ(module->GetRuntimeClass()->schema, 1u);
    ar.FinishLoad();
  }
}

TEST(ControlBase, AShortPanelRectangleEndsTheLoadWithEndOfFile) {
  RegistryLinkScope link;
  for (const std::string className : {"Ctl_SelfDrawing", "Ctl_SelfDrawing2", "Ctl_Slider"}) {
    // Version 111000 makes all three classes read the rectangle, and the cut of 3 leaves its last
    // coordinate incomplete.
    const std::vector<std::uint8_t> bytes = ControlRecord(className, 111000, true, 3);
    LoadingFileVersionScope version(111000);
    platform::CArchive ar(bytes);
    try {
      ar.ReadObject();
      // Reached only when ReadObject returns normally. An exception of another type passes the
      // handler and fails the test as well.
      ADD_FAILURE() << className << ": the short record loaded";
    } catch (const platform::CArchiveException& e) {
      EXPECT_EQ(e.GetCause(), platform::CArchiveException::endOfFile) << className;
    }
  }
}

TEST(ControlBase, OwnerDrawnBasesRedrawTheirFacesOnRefreshAndAnswer100x100) {
  Ctl_SelfDrawing one;
  Ctl_SelfDrawing2 two;
  Recorder oneFaces, twoFaces;
  static_cast<CDocOb&>(one).Attach(&oneFaces);
  two.Attach(&twoFaces);
  one.Refresh();
  two.Refresh();
  EXPECT_EQ(oneFaces.notices, (std::vector<std::pair<std::int32_t, std::int32_t>>{{28, 0}}));
  EXPECT_EQ(twoFaces.notices, oneFaces.notices);
  EXPECT_EQ(one.GetDefaultSize(), (VisualSize{100, 100}));
  EXPECT_EQ(two.GetDefaultSize(), (VisualSize{100, 100}));
  EXPECT_EQ(one.WindowMode(), FaceWindow::ownWindow);
  two.SetRect(kPanelView, {0, 0, 4, 4});
  two.SetRect(kPanelView, {0, 0, 4, 4});
  // Two in total: the redraw from Refresh and the first SetRect; the second, equal rectangle adds
  // nothing.
  EXPECT_EQ(twoFaces.notices.size(), 2u) << "one rectangle notice after the redraw";
}

}  // namespace control_base_test
}  // namespace
}  // namespace quillon::test
