// A project with three "Slider" controls and "List Entry" controls on its panel: a track bar
// and a skinned knob whose signals sum on the right output, and a drop-down list choosing the
// waveform of the oscillator on the left output, beside a list that nothing feeds. The editor
// shows them where the project put them, in the skin's styles. Dragging the knob, typing into a
// read-out and choosing an item (headless, through the plug-in object; a drag also through
// quillon.so in a real X server) move the patch parameter, the value the host reads and the
// sound; Tab, Enter and the arrows move the focus and the values; text that does not parse sets
// 0, an over-long number is read as far as a float holds it, and a value beyond the range stops
// at its end (as the host's position does).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "document/structure/CContainer.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/labels/CUGWndTitle.h"
#include "panel/controls/list/Ctl_Combo.h"
#include "panel/controls/native/CMyComboBox3.h"
#include "panel/controls/native/CMyEdit.h"
#include "panel/controls/native/CMySliderCtrl.h"
#include "panel/controls/slider/Ctl_Slider.h"
#include "panel/frames/control_frame_grab.h"
#include "panel/visual/PanelState.h"
#include "patches/PatchParameter_base.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/gui/Window.h"
#include "platform/text/TextCodec.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/editor/qn_vst_editor.h"
#include "plugin/vst/QnVst.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/PluginInProcess.h"
#include "tests/plugin/support/SliderProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"
#include "tests/support/X11TestDisplay.h"
#include "tools/projectwriter/ControlParameters.h"

namespace quillon::test {
namespace {
namespace slider_panel_test {

constexpr std::int32_t kWidth = 320, kHeight = 180;
constexpr std::int32_t kBlock = 512;
constexpr std::uint32_t kEditColour = kSliderEditColour;

template <class T>
T* FindFace(CVisualOb& root) {
  if (auto* found = dynamic_cast<T*>(&root)) return found;
  const auto it = root.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next())
    if (T* found = FindFace<T>(*it->Current())) return found;
  return nullptr;
}

// All faces of a type, in tree order.
template <class T>
void FindFaces(CVisualOb& root, std::vector<T*>& out) {
  if (auto* found = dynamic_cast<T*>(&root)) out.push_back(found);
  const auto it = root.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) FindFaces(*it->Current(), out);
}

// The module's frame around a face.
CVisualOb* FrameOf(CVisualOb& face) {
  CVisualOb* at = face.GetParent();
  while (at && !dynamic_cast<control_frame_grab*>(at)) at = at->GetParent();
  return at;
}

// The control document whose face this is.
template <class Control>
Control* ControlOf(CVisualOb& face) {
  CVisualOb* frame = FrameOf(face);
  return frame ? dynamic_cast<Control*>(frame->GetModel()) : nullptr;
}

float ParameterValue(Ctl_Slider& slider) {
  const FieldBytes bytes = slider.ValueParameter()->GetField(patch_field::kValue, 0, -1);
  float value = -1.0f;
  if (bytes && bytes->size() == 4) std::memcpy(&value, bytes->data(), 4);
  return value;
}

// The top-left corner of a face in the editor's window.
platform::POINT Corner(CVisualOb& face) { return face.MapToScreen(0, 0); }

void Type(CWndOb& control, std::u16string_view text) {
  for (char16_t c : text) control.Wnd()->Handler().WmChar(c, 1, 0);
}

// The plug-in's outputs after enough blocks for an edit to be heard and its ramps to settle.
struct Sound {
  std::vector<float> left;
  float right = 0.0f;
};
Sound Settled(PluginInProcess& plugin) {
  std::vector<float> left;
  for (int i = 0; i < 8; ++i) left = plugin.Run(0.0f);
  return {left, plugin.LastRight().back()};
}

// Peak over RMS: a sine's is the square root of 2, a pulse's (band-limited) close to 1.
float CrestFactor(const std::vector<float>& block) {
  double sum = 0.0, peak = 0.0;
  for (float s : block) sum += double{s} * s, peak = std::max(peak, std::fabs(double{s}));
  return sum > 0.0 ? static_cast<float>(peak / std::sqrt(sum / block.size())) : 0.0f;
}

// What the screen shows: a window's pixels with its child windows (the native controls) on top.
void PutWindow(const platform::HeadlessWindow& window, platform::POINT at,
               platform::Surface& screen) {
  const platform::Surface& pixels = window.Pixels();
  for (std::int32_t y = 0; y < pixels.Height(); ++y)
    for (std::int32_t x = 0; x < pixels.Width(); ++x)
      if (at.x + x >= 0 && at.x + x < screen.Width() && at.y + y >= 0 && at.y + y < screen.Height())
        screen.Row(at.y + y)[at.x + x] = pixels.Pixel(x, y);
  const auto& children = window.Children();  // top first
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const platform::RECT r = (*it)->RectInParent();
    PutWindow(**it, {at.x + r.left, at.y + r.top}, screen);
  }
}

class SliderPanelTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

// A host rendering offline never opens the editor: the sliders' values stored in the project's
// patch memory are heard, 10 V giving a level of 1.
TEST_F(SliderPanelTest, StoredSliderValuesAreHeardWithTheEditorClosed) {
  PluginInProcess plugin(BundleForTest(QUILLON_PLUGIN, SliderProject(true, {{5.0f, 2.0f}}),
                                       folder_.Path(), "Stored.so"),
                         kWidth, kHeight);
  ASSERT_TRUE(plugin.loaded);
  plugin.Start(kBlock);
  EXPECT_NEAR(Settled(plugin).right, 0.7f, 1e-4f);
}

// The host lists each slider whose value the project stores under the title the panel shows
// above it (the lists' parameters, which the project does not store, are made by the loader).
TEST_F(SliderPanelTest, TheHostListsEachStoredSliderUnderItsTitle) {
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN, SliderProject(true, {{5.0f, 2.0f}}),
                                      folder_.Path(), "Names.so")))
      << host.error();
  ASSERT_EQ(host.effect()->numParams, 4);
  EXPECT_EQ(host.parameterName(kLevel), "Level");
  EXPECT_EQ(host.parameterName(kTone), "Tone");
}

void EditOnTheHeadlessPanel(const std::filesystem::path& folder);

// The project's skin goes into this process's skin manager: a process of its own.
TEST_F(SliderPanelTest, DragTypeAndChooseOnTheHeadlessPanelMoveParametersHostValuesAndSound) {
  InFreshProcess([&] { EditOnTheHeadlessPanel(folder_.Path()); });
}

void EditOnTheHeadlessPanel(const std::filesystem::path& folder) {
  InstallTestFont(folder);  // the titles' style names the tests' own bitmap font
  ScopedMessageBoxRecorder boxes;
  PluginInProcess plugin(BundleForTest(QUILLON_PLUGIN, SliderProject(), folder, "Panel.so"), kWidth,
                         kHeight);
  ASSERT_TRUE(plugin.loaded);
  plugin.Start(kBlock);
  ASSERT_TRUE(plugin.OpenEditor());
  ASSERT_EQ(plugin.Plugin().getAeffect()->numParams, 4);
  CWndOb& view = plugin.View();
  plugin.Window();

  auto* knob = FindFace<CMyBmpCtrl3>(view);
  auto* bar = FindFace<CMySliderCtrl>(view);
  std::vector<CMyEdit*> readouts;
  FindFaces(view, readouts);
  std::vector<CMyComboBox3*> lists;
  FindFaces(view, lists);
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(readouts.size(), 2u);
  ASSERT_EQ(lists.size(), 2u);
  CMyComboBox3* waveList = lists[0]->GetRect().top < lists[1]->GetRect().top ? lists[0] : lists[1];
  CMyComboBox3* emptyList = waveList == lists[0] ? lists[1] : lists[0];
  // Each control stands at its module's panel rectangle inside the module's frame, laid out at
  // its size, under the module's title in the skin's label style.
  for (auto [face, rect] : {std::pair<CVisualOb*, platform::RECT>{bar, kLevelRect},
                            {knob, kToneRect},
                            {waveList, kWaveRect},
                            {emptyList, kEmptyRect}}) {
    CVisualOb* frame = FrameOf(*face);
    ASSERT_NE(frame, nullptr);
    CVisualOb* content = face;
    while (content->GetParent() != frame) content = content->GetParent();
    const std::int32_t margin = control_frame_grab::kMargin;
    EXPECT_EQ(Corner(*frame), (platform::POINT{rect.left - margin, rect.top - margin}));
    EXPECT_EQ(Corner(*content), (platform::POINT{rect.left, rect.top}));
    std::vector<CUGWndTitle*> titles;
    FindFaces(*frame, titles);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->Text(), frame->GetModel()->GetTitle());
    EXPECT_EQ(titles[0]->StyleName(), u"control_label");
    EXPECT_TRUE(titles[0]->TestFlags(vflag::kVisible));
    // Drawn in the skin's label style: its yellow text is on the screen.
    platform::HeadlessWindow& window = plugin.Window();
    const platform::POINT at = Corner(*titles[0]);
    const platform::RECT r = titles[0]->GetRect();
    bool yellow = false;
    for (std::int32_t y = at.y; y < at.y + r.bottom - r.top; ++y)
      for (std::int32_t x = at.x; x < at.x + r.right - r.left; ++x)
        yellow = yellow || (window.Pixels().Pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
    EXPECT_TRUE(yellow) << "a title in yellow";
    const platform::POINT corner = Corner(*face);
    EXPECT_GE(corner.x, rect.left);
    EXPECT_GE(corner.y, rect.top);
    EXPECT_GT(face->GetRect().right, face->GetRect().left) << "laid out at its size";
  }
  EXPECT_NE(knob->Image(), nullptr) << "the skin's knob_med";

  auto* tone = ControlOf<Ctl_Slider>(*knob);
  auto* level = ControlOf<Ctl_Slider>(*bar);
  auto* wave = ControlOf<Ctl_Combo>(*waveList);
  auto* empty = ControlOf<Ctl_Combo>(*emptyList);
  ASSERT_TRUE(tone && level && wave && empty);
  ASSERT_NE(tone->ValueParameter(), nullptr);
  CMyEdit* toneReadout =
      readouts[0]->GetParameter() == &tone->Parameter() ? readouts[0] : readouts[1];
  CMyEdit* levelReadout = toneReadout == readouts[0] ? readouts[1] : readouts[0];
  Sound sound = Settled(plugin);
  EXPECT_NEAR(sound.right, 0.0f, 1e-6f);
  EXPECT_NEAR(CrestFactor(sound.left), std::sqrt(2.0f), 0.05f) << "a sine on the left";
  auto& automations = PluginInProcess::Automations();

  // Dragging the knob: a press and 40 pixels upwards at 0.005 a pixel.
  automations.clear();
  const platform::POINT at = Corner(*knob);
  view.WmLButtonDown(0x1, at.x + 12, at.y + 12);
  view.WmMouseMove(0x1, at.x + 12, at.y - 28);
  view.WmLButtonUp(0, at.x + 12, at.y - 28);
  EXPECT_NEAR(ParameterValue(*tone), 2.0f, 1e-4f) << "range 0..10";
  EXPECT_EQ(toneReadout->Edit().Text(), u"2") << "the value text of 2.0";
  EXPECT_NEAR(plugin.Plugin().getParameter(kTone), 0.2f, 1e-6f);
  ASSERT_FALSE(automations.empty());
  EXPECT_EQ(automations.back().first, kTone);
  EXPECT_NEAR(Settled(plugin).right, 0.2f, 1e-5f) << "2 V, in engine units";

  // Arrows on the focused knob step it by a hundredth of its range; Tab moves on to its read-out.
  ASSERT_EQ(Panel().focusOwner, knob) << "the press gave it the focus";
  view.WmKeyDown(38, 1, 0);
  EXPECT_NEAR(ParameterValue(*tone), 2.1f, 1e-4f);
  view.WmChar(9, 1, 0);
  EXPECT_EQ(Panel().focusOwner, toneReadout);

  // Typing into the level's read-out (focused as Tab brings it: the text selected) and Enter.
  levelReadout->SetFocus();
  Type(*levelReadout, u"7.5\r");
  EXPECT_FLOAT_EQ(ParameterValue(*level), 7.5f);
  EXPECT_NE(Panel().focusOwner, levelReadout) << "Enter commits by moving the focus on";
  EXPECT_EQ(levelReadout->Edit().Text(), u"7.5");
  EXPECT_EQ(bar->Bar().GetPos(), 25) << "the track bar follows";
  EXPECT_NEAR(plugin.Plugin().getParameter(kLevel), 0.75f, 1e-6f);
  EXPECT_EQ(automations.back().first, kLevel);
  EXPECT_NEAR(Settled(plugin).right, 0.96f, 1e-5f) << "7.5 V and 2.1 V";

  // Text that does not parse sets 0; an over-long number is read as far as a float holds it; a
  // value outside the range stops at its end, so the sound is what the host's position says.
  struct Typed {
    std::u16string text;
    float stored;
    std::u16string shown;
    float host;
  } const typed[] = {
      {u"loud", 0.0f, u"0", 0.0f},
      {u"4", 4.0f, u"4", 0.4f},
      {u"3." + std::u16string(400, u'1'), 3.1111112f, u"3.111", 0.31111112f},
      {u"15", 10.0f, u"10", 1.0f},
      {u"-27.5", 0.0f, u"0", 0.0f},
  };
  for (const Typed& t : typed) {
    levelReadout->SetFocus();
    Type(*levelReadout, t.text + u"\t");
    SCOPED_TRACE(platform::Utf16ToUtf8(t.text.substr(0, 10)));
    EXPECT_FLOAT_EQ(ParameterValue(*level), t.stored);
    EXPECT_EQ(levelReadout->Edit().Text(), t.shown);
    EXPECT_NEAR(plugin.Plugin().getParameter(kLevel), t.host, 1e-6f);
  }

  // Choosing "Saw" in the drop-down list: the list hangs below the box.
  platform::controls::ComboBox& box = waveList->Combo();
  ASSERT_EQ(box.Count(), 7) << "the oscillator's waveforms";
  EXPECT_EQ(box.ItemText(box.GetCurSel()), u"Sine");
  automations.clear();
  waveList->Wnd()->Handler().WmLButtonDown(1, 5, 5);
  ASSERT_TRUE(box.DroppedDown());
  box.ListWindow()->Handler().WmLButtonDown(1, 5, kSaw * box.RowHeight() + 2);
  EXPECT_EQ(wave->GetIntValue(-1), kSaw);
  EXPECT_EQ(wave->GetDisplayText(), u"Saw");
  EXPECT_NEAR(plugin.Plugin().getParameter(kWave), kSaw / 6.0f, 1e-6f);
  ASSERT_FALSE(automations.empty());
  EXPECT_EQ(automations.back().first, kWave);
  EXPECT_NEAR(CrestFactor(Settled(plugin).left), std::sqrt(3.0f), 0.1f) << "a saw on the left";
  // Arrows on the focused list step through the items.
  waveList->Wnd()->Handler().WmKeyDown(38, 1, 0);
  EXPECT_EQ(wave->GetIntValue(-1), 0);
  EXPECT_EQ(box.ItemText(box.GetCurSel()), u"Sine");
  EXPECT_NEAR(CrestFactor(Settled(plugin).left), std::sqrt(2.0f), 0.05f) << "a sine again";

  // The list that nothing feeds offers nothing to choose: the value stays.
  EXPECT_EQ(empty->GetListText(), u"<none>");
  EXPECT_EQ(emptyList->Combo().Count(), 0);
  emptyList->Wnd()->Handler().WmLButtonDown(1, 5, 5);
  if (emptyList->Combo().DroppedDown())
    emptyList->Combo().ListWindow()->Handler().WmLButtonDown(1, 5, 2);
  EXPECT_EQ(empty->GetIntValue(-1), 0);
  EXPECT_EQ(plugin.Plugin().getParameter(kEmpty), 0.0f);

  // The track bar's thumb (at the top) dragged to position 40: about 6.
  platform::WindowHandler& thumb = bar->Wnd()->Handler();
  const platform::RECT grip = bar->Bar().ThumbRect();
  const std::int32_t x = (grip.left + grip.right) / 2;
  thumb.WmLButtonDown(1, x, (grip.top + grip.bottom) / 2);
  thumb.WmMouseMove(1, x, bar->Bar().YOf(40));
  thumb.WmLButtonUp(0, x, bar->Bar().YOf(40));
  // A short bar has fewer pixels than positions: the thumb stops near 40.
  EXPECT_NEAR(bar->Bar().GetPos(), 40, 2);
  EXPECT_FLOAT_EQ(ParameterValue(*level), (100 - bar->Bar().GetPos()) / 10.0f);
  EXPECT_EQ(levelReadout->Edit().Text(), level->GetValueText());
  EXPECT_NEAR(Settled(plugin).right, ParameterValue(*level) * 0.1f + 0.21f, 1e-5f);

  // A module added to the open panel (notice 17) shows at once, framed and titled, at its
  // rectangle.
  constexpr platform::RECT kAddedRect{70, 110, 110, 170};
  auto* structure = dynamic_cast<CContainer*>(level->GetParent());
  ASSERT_NE(structure, nullptr);
  auto* added = new Ctl_Slider(ModuleFactory::Instance().FindInfo(u"Slider"));
  added->SetTitle(u"Added");
  added->SetRect(kPanelView, kAddedRect);
  // As the editor adds a module: its parameters first, then into the structure.
  added->SetParent(structure);
  added->ConnectParameters(true);
  structure->AddChild(added);
  std::vector<control_frame_grab*> frames;
  FindFaces(view, frames);
  control_frame_grab* addedFrame = nullptr;
  for (control_frame_grab* frame : frames)
    if (frame->GetModel() == added) addedFrame = frame;
  ASSERT_NE(addedFrame, nullptr);
  EXPECT_TRUE(addedFrame->TestFlags(vflag::kVisible));
  const std::int32_t margin = control_frame_grab::kMargin;
  EXPECT_EQ(Corner(*addedFrame),
            (platform::POINT{kAddedRect.left - margin, kAddedRect.top - margin}));
  std::vector<CUGWndTitle*> addedTitles;
  FindFaces(*addedFrame, addedTitles);
  ASSERT_EQ(addedTitles.size(), 1u);
  EXPECT_EQ(addedTitles[0]->Text(), u"Added");

  const std::string png = QUILLON_SCREENSHOT_DIR "/slider_panel_headless.png";
  platform::HeadlessWindow& window = plugin.Window();
  platform::Surface screen(window.Pixels().Width(), window.Pixels().Height());
  PutWindow(window, {0, 0}, screen);
  EXPECT_EQ(platform::WritePng(screen, png), "");
  std::cout << "screenshot: " << png << '\n';
  EXPECT_TRUE(boxes->Texts().empty());
  plugin.Dispatch(vst2::effMainsChanged, 0, 0);
}

TEST_F(SliderPanelTest, DraggingTheKnobInTheHostsWindowMovesTheHostValueAndTheSound) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  // Without read-outs: text would take the plug-in's font engine, which stays behind when the
  // host unloads the plug-in (the headless test shows the read-outs).
  const std::vector<std::uint8_t> project = SliderProject(false);
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN, project, folder_.Path(), "Knob.so")))
      << host.error();
  host.start();
  ASSERT_EQ(host.effect()->numParams, 4);
  const std::int32_t tone = kTone;
  const float hostBefore = host.getParameter(tone);
  EXPECT_NEAR(SettledSound(host), 0.0f, 1e-6f);

  X11TestHost parent(kWidth, kHeight);
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  host.dispatch(vst2::effEditIdle);
  ASSERT_FALSE(parent.Children().empty());
  const unsigned long editor = parent.Children().front();
  const platform::POINT knob = KnobCentre(parent.Grab(kWidth, kHeight));
  ASSERT_GE(knob.x, kToneRect.left) << "the knob on the screen, in its module's rectangle";
  ASSERT_GE(knob.y, kToneRect.top);
  // A press on the knob and 60 pixels upwards, then the release.
  parent.SendButton(editor, true, 1, knob.x, knob.y);
  parent.SendMotion(editor, knob.x, knob.y - 60, 0x100);
  parent.SendButton(editor, false, 1, knob.x, knob.y - 60, 0x100);
  for (int i = 0; i < 5; ++i) host.dispatch(vst2::effEditIdle);

  EXPECT_NEAR(host.getParameter(tone) - hostBefore, 0.3f, 1e-4f) << "0.005 a pixel";
  EXPECT_NEAR(SettledSound(host), 0.3f, 1e-4f) << "3 V of a 0..10 range, in engine units";
  EXPECT_EQ(host.parameterDisplay(tone), "3");

  const std::string png = QUILLON_SCREENSHOT_DIR "/slider_panel.png";
  EXPECT_EQ(platform::WritePng(parent.Grab(kWidth, kHeight), png), "");
  std::cout << "screenshot: " << png << '\n';
  host.dispatch(vst2::effEditClose);
  EXPECT_EQ(parent.Errors(), 0u);
}

// A host setting the list from another thread reads back the item the list chose (what the
// document holds and saves), not the value it sent; on the GUI thread too, where a value within
// the same item changes nothing and so tells no one.
TEST_F(SliderPanelTest, AListSetByTheHostReadsBackAsItsItemOnAnyThread) {
  InProcessHost host;
  ASSERT_TRUE(
      host.load(BundleForTest(QUILLON_PLUGIN, SliderProject(false), folder_.Path(), "List.so")))
      << host.error();
  host.start();
  std::thread([&] { host.setParameter(kWave, 0.2f); }).join();
  AudioBlock block = host.makeBlock(kBlock);
  host.run(block);
  EXPECT_FLOAT_EQ(host.getParameter(kWave), kSaw / 6.0f);
  host.getChunk(ChunkKind::bank);  // brings the DSP side's value into the document
  EXPECT_EQ(host.parameterDisplay(kWave), "Saw");
  host.setParameter(kWave, 0.19f);
  EXPECT_FLOAT_EQ(host.getParameter(kWave), kSaw / 6.0f) << "the same item";
}

}  // namespace slider_panel_test
}  // namespace
}  // namespace quillon::test
