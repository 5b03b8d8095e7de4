// A hosted plug-in without an editor (the test plug-in) on its module's panel: the compact table
// of its parameters edited with injected input (knob, controller learning, refused names and
// codes), the values the plug-in reports coming back, the program bar listing and choosing its
// programs, and the panel drawn in a real X server and written as a PNG.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "document/docob/ModuleTypeLink.h"
#include "engine/module/ModuleDescription.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "hosting/vstplugin/ControlClient_automation2.h"
#include "hosting/vstplugin/Ctl_VST_Plugin.h"
#include "hosting/vstplugin/VstPluginPanel.h"
#include "hosting/vstplugin/ug_vst_plugin.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/listentry/ui_list_entry3.h"
#include "panel/controls/native/CMyComboBox3.h"
#include "panel/controls/native/CMyEdit2.h"
#include "panel/controls/textentry/ui_text_entry3.h"
#include "panel/patchauto/CPatchSelDecorator.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/views/CQuillonViewVST.h"
#include "panel/views/PanelWindow.h"
#include "patches/PatchParameter_base.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/gui/HostWindow.h"
#include "plugin/services/Services.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/support/ModuleBench.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace vst_plugin_table_test {

using namespace patch_field;

template <class T>
T* Find(CVisualOb& object) {
  if (auto* found = dynamic_cast<T*>(&object)) return found;
  auto it = object.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next())
    if (T* found = Find<T>(*it->Current())) return found;
  return nullptr;
}

// The payload of a message from the DSP module.
class Payload final : public my_input_stream {
 public:
  explicit Payload(std::vector<std::int32_t> words) : words_(std::move(words)) {}
  void Read(void* data, std::int32_t count) override {
    auto* out = static_cast<std::uint8_t*>(data);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words_.data());
    const std::int32_t size = static_cast<std::int32_t>(words_.size() * 4);
    for (std::int32_t i = 0; i < count; ++i) out[i] = at_ < size ? bytes[at_++] : 0;
  }
  std::int32_t Remaining() const override {
    return static_cast<std::int32_t>(words_.size() * 4) - at_;
  }

 private:
  std::vector<std::int32_t> words_;
  std::int32_t at_ = 0;
};

constexpr std::int32_t kWidth = 500, kHeight = 300;
constexpr platform::RECT kRect{0, 0, kWidth, kHeight};

class VstPluginTableTest : public testing::Test {
 protected:
  void SetUp() override {
    WireServices();
    std::filesystem::copy_file(ProbePath(0), folder_ / "Plain.dll");
    ModuleFactory::Instance().SetLibraryFolder(folder_.Path());
    ModuleFactory::Instance().LoadModuleFile(u"", u"Plain.dll", u"");
    module_ = std::make_unique<Ctl_VST_Plugin>();
    ASSERT_TRUE(module_->LoadPlugin(u"Plain.dll"));
  }
  void TearDown() override {
    platform::SetFocusWindow(nullptr);
    module_.reset();
    ModuleFactory::Instance().SetLibraryFolder({});
    SetModuleTypeLink(nullptr);
  }

  // The module's panel as the view's root, told when the module goes.
  void Show(CQuillonViewVST& view) {
    CVisualOb* panel = BuildVstPluginPanel(*module_);
    module_->Attach(panel);
    view.AddChild(panel);
    view.Show();
  }
  ui_text_entry3* Entry(ControlClient_automation2& table, std::int32_t row, std::int32_t column) {
    return dynamic_cast<ui_text_entry3*>(table.MemberAt(row, column));
  }
  std::int32_t MenuId(platform::HeadlessWindow& window, const std::u16string& text) {
    const platform::Menu* menu = window.ShownMenu();
    if (!menu) return 0;
    for (const platform::MenuItem& item : menu->items)
      if (item.text == text) return item.id;
    return 0;
  }

  TempFolder folder_;
  std::unique_ptr<Ctl_VST_Plugin> module_;
};

struct HeadlessView {
  HeadlessView() {
    view.SetRect(kRect);
    view.SetHostWindow(&host);
  }
  platform::HeadlessWindow& Window() { return static_cast<platform::HeadlessWindow&>(*view.Wnd()); }
  platform::WindowHandler nobody;
  platform::HeadlessWindow host{nullptr, kRect, nobody};
  CQuillonViewVST view;
};

TEST_F(VstPluginTableTest, ThePanelTableShowsAndEditsThePlugInsParametersAndControllers) {
  HeadlessView screen;
  Show(screen.view);
  auto* table = Find<ControlClient_automation2>(*screen.view.Root());
  ASSERT_NE(table, nullptr) << "a plug-in without an editor gets the table";
  EXPECT_TRUE(table->IsCompact());
  ASSERT_EQ(table->RowCount(), hostedprobe::kParams);
  // The names as the host reads them (cut at 20 characters and before a byte of 0x80 or
  // more), in code-unit order.
  const std::u16string names[] = {u"A Name Of Thirty Cha", u"Accnt", u"Gain",
                                  u"Nineteen Characters"};
  for (std::int32_t row = 1; row <= 4; ++row) {
    EXPECT_EQ(Entry(*table, row, 0)->TextPin().GetValue(), names[row - 1]);
    EXPECT_EQ(Entry(*table, row, 2)->TextPin().GetValue(), names[row - 1]);
  }
  constexpr std::int32_t kGainRow = 3, kGain = 0;
  VstPluginHost& plugin = module_->Host();

  // The knob turned by the user sets the plug-in's parameter; the value cell shows its text.
  auto* knob = dynamic_cast<CMyBmpCtrl3*>(table->MemberAt(kGainRow, 3));
  ASSERT_NE(knob, nullptr);
  knob->SetPosition(0.25f);
  EXPECT_FLOAT_EQ(plugin.GetParameter(kGain), 0.25f);
  EXPECT_EQ(Entry(*table, kGainRow, 4)->TextPin().GetValue(), plugin.GetParameterDisplay(kGain));
  EXPECT_FALSE(Entry(*table, kGainRow, 4)->IsWriteable()) << "compact: the text is shown only";
  // The plug-in's own change comes back to the knob.
  plugin.SetParameter(kGain, 0.625f);
  module_->OnAutomate(kGain, 0.625f);
  EXPECT_FLOAT_EQ(knob->PositionPin().GetValue(), 0.625f);
  // A label typed over the plug-in's name is the table's own; the path keeps the plug-in's name.
  ui_text_entry3* label = Entry(*table, kGainRow, 2);
  label->SetFocus();
  auto* edit = dynamic_cast<CMyEdit3*>(label->Editor());
  ASSERT_NE(edit, nullptr);
  edit->Edit().SetText(u"Loudness");
  screen.view.SetFocus();
  const FieldBytes shortName = module_->GetGuiParameter(kGain)->GetField(kShortName, 0, -1);
  ASSERT_TRUE(shortName.has_value());
  EXPECT_EQ(*shortName, FieldBytesOfText(u"Loudness"));
  EXPECT_EQ(Entry(*table, kGainRow, 0)->TextPin().GetValue(), u"Gain");
  EXPECT_FALSE(Entry(*table, kGainRow, 0)->IsWriteable());

  // Learning: "Learn" from the controller popup waits; the module's lesson binds controller 20;
  // "UnLearn" unbinds.
  auto* popup = dynamic_cast<ui_menu_popup*>(table->MemberAt(kGainRow, 7));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->HeadingPin().GetValue(), u"<none>");
  popup->OnLButtonDown(1, 5, 5);
  const std::int32_t learn = MenuId(screen.Window(), u"Learn");
  ASSERT_NE(learn, 0);
  screen.view.Wnd()->Handler().WmCommand(learn);
  EXPECT_EQ(module_->Parameters()[kGain].ControllerCode(), kVstLearnCode);
  EXPECT_EQ(popup->HeadingPin().GetValue(), u"<waiting...>");
  Payload lesson({kGain, ControllerCode(kControllerBinding, 20)});
  module_->OnQueMessage(kMsgLearnt, lesson);
  EXPECT_EQ(module_->Parameters()[kGain].ControllerCode(), ControllerCode(kControllerBinding, 20));
  EXPECT_EQ(popup->HeadingPin().GetValue(), u"20");
  Payload late({1, ControllerCode(kControllerBinding, 21)});
  module_->OnQueMessage(kMsgLearnt, late);
  EXPECT_EQ(module_->Parameters()[1].ControllerCode(), -1) << "parameter 1 was not waiting";
  popup->OnLButtonDown(1, 5, 5);
  screen.view.Wnd()->Handler().WmCommand(MenuId(screen.Window(), u"UnLearn"));
  EXPECT_EQ(module_->Parameters()[kGain].ControllerCode(), -1);
  EXPECT_EQ(popup->HeadingPin().GetValue(), u"<none>");

  // Codes written to the controller field: what binds is taken, the rest refused and shown again.
  struct Code {
    std::int32_t code;
    bool taken;
  };
  const Code codes[] = {{ControllerCode(kControllerBinding, 127), true},
                        {ControllerCode(kControllerBinding, 128), false},
                        {ControllerCode(kRpnBinding, 16383), true},
                        {ControllerCode(kNrpnBinding, 16384), false},
                        {ControllerCode(9, 1), false},
                        {-3, false},
                        {-1, true}};
  IGuiHostParameter* gain = module_->GetGuiParameter(kGain);
  for (const Code& c : codes) {
    const std::int32_t before = module_->Parameters()[kGain].ControllerCode();
    gain->SetField(kAutomation, &c.code, 4, 0, -1);
    EXPECT_EQ(module_->Parameters()[kGain].ControllerCode(), c.taken ? c.code : before)
        << std::hex << c.code;
  }
  std::int32_t shortWrite = 7;
  gain->SetField(kAutomation, &shortWrite, 2, 0, -1);
  EXPECT_EQ(module_->Parameters()[kGain].ControllerCode(), -1) << "two bytes hold no code";
}

TEST_F(VstPluginTableTest, TheProgramBarListsAndChangesThePlugInsPrograms) {
  HeadlessView screen;
  Show(screen.view);
  auto* bar = Find<CPatchSelDecorator>(*screen.view.Root());
  ASSERT_NE(bar, nullptr) << "\"Patch Bar On Panel\" reads its default, 1";
  auto* row = dynamic_cast<CGroup*>(bar->GetParent());
  ASSERT_NE(row, nullptr);
  auto* programs = dynamic_cast<ui_list_entry3*>(row->MemberAt(0, 1));
  auto* file = dynamic_cast<ui_menu_popup*>(row->MemberAt(0, 2));
  ASSERT_NE(programs, nullptr);
  ASSERT_NE(file, nullptr);
  std::u16string all;
  for (int i = 0; i < hostedprobe::kPrograms; ++i)
    all += (i ? u"," : u"") + std::u16string(u"Program ") + char16_t(u'0' + i);
  EXPECT_EQ(programs->ItemListPin().GetValue(), all);
  EXPECT_EQ(programs->ChoiceText(), u"Program 0");
  EXPECT_EQ(file->HeadingPin().GetValue(), u"File");
  EXPECT_EQ(file->ItemListPin().GetValue(), u"Load Bank=1,Save Bank,Load Inst,Save Inst");

  // A program picked in the list is selected in the plug-in.
  // Focus opens the combo box (a press too, unless it follows another as a double click).
  programs->SetFocus();
  auto* combo = dynamic_cast<CMyComboBox3*>(programs->Editor());
  ASSERT_NE(combo, nullptr);
  platform::controls::ComboBox& list = combo->Combo();
  list.ShowDropDown(true);
  list.ListWindow()->Handler().WmLButtonDown(1, 5, list.RowHeight() * 3 + 2);
  screen.view.SetFocus();
  EXPECT_EQ(module_->Host().GetProgram(), 3);
  EXPECT_EQ(programs->ChoiceText(), u"Program 3");

  // Changes from elsewhere reach the bar: a program chosen, a program renamed.
  module_->SelectProgram(5);
  EXPECT_EQ(programs->ChoiceText(), u"Program 5");
  module_->RenameCurrentProgram(u"Bright");
  EXPECT_EQ(programs->ChoiceText(), u"Bright");
}

// The whole road of a lesson: "Learn" in the table, the DSP module learning the controller it
// receives, the document taking the lesson, and the controller then moving the parameter. The
// GUI-to-DSP notice that a binding changed is handed over by hand (no engine queue here).
TEST_F(VstPluginTableTest, AControllerLearntInTheTableThenMovesTheParameter) {
  HeadlessView screen;
  Show(screen.view);
  auto* table = Find<ControlClient_automation2>(*screen.view.Root());
  ASSERT_NE(table, nullptr);
  constexpr std::int32_t kGainRow = 3, kGain = 0;
  auto dsp = std::make_unique<ug_vst_plugin>();
  ModuleDescription description;
  module_->Describe(description);
  dsp->SetupFromDescription(description);
  PinList pins;
  dsp->ListInterface(pins);
  for (const PinDescription& d : pins.Pins()) dsp->AddPlug(std::make_unique<UPlug>(dsp.get(), d));
  ModuleBench::Options options;
  options.fixedInputs = {{ug_vst_plugin::kMidiAutomation, "1"}};
  ModuleBench bench(std::move(dsp), options);
  auto& running = static_cast<ug_vst_plugin&>(bench.Module());
  bench.Run(96);
  const auto controller = [&](std::uint8_t value) {
    bench.SendMidi(ug_vst_plugin::kMidiIn, {0xB0, 20, value}, bench.Clock() + 10);
    bench.Run(96);
  };

  auto* popup = dynamic_cast<ui_menu_popup*>(table->MemberAt(kGainRow, 7));
  ASSERT_NE(popup, nullptr);
  popup->OnLButtonDown(1, 5, 5);
  screen.view.Wnd()->Handler().WmCommand(MenuId(screen.Window(), u"Learn"));
  running.OnGuiNotify(ug_vst_plugin::kNotifyControllerMap, 0);
  bench.GuiMessages();
  controller(40);
  std::vector<std::int32_t> lesson;
  for (const GuiMessage& m : bench.GuiMessages())
    if (m.id == kMsgLearnt && m.payload.size() == 8) {
      lesson.resize(2);
      std::memcpy(lesson.data(), m.payload.data(), 8);
    }
  ASSERT_EQ(lesson, (std::vector<std::int32_t>{kGain, ControllerCode(kControllerBinding, 20)}));
  Payload told(lesson);
  module_->OnQueMessage(kMsgLearnt, told);
  EXPECT_EQ(popup->HeadingPin().GetValue(), u"20");
  running.OnGuiNotify(ug_vst_plugin::kNotifyControllerMap, 0);

  // The controller sets the high 7 bits of the 14-bit value; the low 7 stay as they were.
  const std::int32_t low = running.ParameterValue14(kGain) & 0x7F;
  controller(100);
  const float moved = static_cast<float>(100 << 7 | low) / 16256.0f;
  EXPECT_FLOAT_EQ(module_->Host().GetParameter(kGain), moved);
  module_->Refresh();  // what the module's "refr" does
  auto* knob = dynamic_cast<CMyBmpCtrl3*>(table->MemberAt(kGainRow, 3));
  EXPECT_FLOAT_EQ(knob->PositionPin().GetValue(), moved);
}

// Shows a presented panel in a headless view of its own, as a window backend would.
class PanelWindows final : public PanelWindowPresenter {
 public:
  void Present(const std::u16string& title, std::unique_ptr<CVisualOb> panel) override {
    titles.push_back(title);
    auto& shown = views.emplace_back(std::make_unique<HeadlessView>());
    shown->view.AddChild(panel.release());
    shown->view.Show();
  }
  std::vector<std::u16string> titles;
  std::vector<std::unique_ptr<HeadlessView>> views;
};

TEST_F(VstPluginTableTest, PanelEditOpensTheModulesPanelInAWindowOfItsOwn) {
  HeadlessView screen;
  Show(screen.view);
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
  builder.Reset();
  Find<ControlClient_automation2>(*screen.view.Root())->BuildContextMenu(builder, 0, 0);
  std::vector<std::pair<std::int32_t, std::u16string>> items;
  for (const ContextMenuItem& item : builder.Items())
    if (item.documentTarget == module_.get()) items.emplace_back(item.group, item.text);
  const std::vector<std::pair<std::int32_t, std::u16string>> expected = {{99, u"Pa&nel Edit..."},
                                                                         {100, u"Load Bank"},
                                                                         {100, u"Save Bank"},
                                                                         {100, u"Load Inst"},
                                                                         {100, u"Save Inst"}};
  EXPECT_EQ(items, expected);
  builder.Reset();

  auto windows = std::make_shared<PanelWindows>();
  const auto previous = InstallPanelWindowPresenter(windows);
  module_->SetTitle(u"Plain");
  module_->OnMenuCommand(kPanelView, kPanelEditCommand, -1, -1);
  InstallPanelWindowPresenter(previous);
  ASSERT_EQ(windows->titles, std::vector<std::u16string>{u"Plain"});
  auto* table = Find<ControlClient_automation2>(*windows->views[0]->view.Root());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowCount(), hostedprobe::kParams);
  // Both panels follow the plug-in; the module going first takes both with it.
  module_->Host().SetParameter(0, 0.5f);
  module_->OnAutomate(0, 0.5f);
  EXPECT_FLOAT_EQ(dynamic_cast<CMyBmpCtrl3*>(table->MemberAt(3, 3))->PositionPin().GetValue(),
                  0.5f);
  module_.reset();
  EXPECT_EQ(windows->views[0]->view.Root(), nullptr);
  EXPECT_EQ(screen.view.Root(), nullptr);
}

TEST_F(VstPluginTableTest, InAnXServerThePanelShowsTheTableOnWhite) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  X11TestHost parent(kWidth, kHeight);
  std::unique_ptr<platform::HostWindow> hostWindow =
      platform::OpenHostWindow(reinterpret_cast<std::uintptr_t>(parent.WindowHandle()), why);
  ASSERT_NE(hostWindow, nullptr) << why;
  {
    CQuillonViewVST view;
    view.SetRect(kRect);
    view.SetHostWindow(hostWindow.get());
    Show(view);
    hostWindow->PumpEvents();
    auto* table = Find<ControlClient_automation2>(*view.Root());
    ASSERT_NE(table, nullptr);
    const platform::RECT at = table->RectInWindow();
    ASSERT_GT(at.right - at.left, 0);
    ASSERT_GT(at.bottom - at.top, 0);
    const platform::Surface screen = parent.Grab(kWidth, kHeight);
    // The narrow empty column 1 of every parameter row is the table's white.
    std::int32_t white = 0, inside = 0;
    for (std::int32_t y = at.top; y < std::min(at.bottom, kHeight); ++y)
      for (std::int32_t x = at.left; x < std::min(at.right, kWidth); ++x, ++inside)
        if ((screen.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu) ++white;
    EXPECT_GT(white, inside / 4) << "the table's background";
    const std::string png = QUILLON_SCREENSHOT_DIR "/vst_plugin_table.png";
    EXPECT_EQ(platform::WritePng(screen, png), "");
    std::cout << "screenshot: " << png << '\n';
  }
  EXPECT_EQ(parent.Errors(), 0u);
}

}  // namespace vst_plugin_table_test
}  // namespace
}  // namespace quillon::test
