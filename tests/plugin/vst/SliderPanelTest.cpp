// A project with two "Slider" controls on its panel, a track bar and a skinned knob: the editor
// shows them where the project put them; dragging the knob (headless, then through quillon.so in
// a real X server) moves the patch parameter, the value the host reads and the sound; the
// read-out shows the value's text; typed text that does not parse sets 0, as the control's rule
// says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "document/structure/CContainer.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/native/CMyEdit.h"
#include "panel/controls/native/CMySliderCtrl.h"
#include "panel/controls/slider/Ctl_Slider.h"
#include "panel/controls/labels/CUGWndTitle.h"
#include "panel/frames/control_frame_grab.h"
#include "patches/PatchParameter_base.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/text/TextCodec.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/editor/qn_vst_editor.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/LocalProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace slider_panel_test {

constexpr std::int32_t kWidth = 240, kHeight = 160;
constexpr std::int32_t kFrame = 24, kFrames = 10;
constexpr std::int32_t kSignalOut = 6, kAppearance = 9, kShowReadout = 10;
constexpr platform::RECT kLevelRect{16, 16, 56, 120};
constexpr platform::RECT kToneRect{120, 40, 170, 100};

// "knob_med": ten opaque 24 x 24 frames, one above the other, each a shade lighter; a knob
// turned by vertical drags.
PngPicture KnobImage() {
  PngPicture knob;
  knob.width = kFrame, knob.height = kFrame * kFrames, knob.colourType = 2, knob.bitDepth = 8;
  for (std::int32_t y = 0; y < knob.height; ++y)
    for (std::int32_t x = 0; x < knob.width; ++x) {
      const auto shade = static_cast<std::uint16_t>(40 + 20 * (y / kFrame));
      knob.samples.insert(knob.samples.end(), {shade, shade, 200});
    }
  return knob;
}

TypeRecord& SliderType(DocumentRecords& r) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(u"Slider");
  EXPECT_NE(type, nullptr);
  std::vector<PinLayout> pins;
  for (const auto& [index, pin] : type->Plugs())
    pins.push_back({pin->NameRef(), pin->GetDirection(), pin->GetDatatype(), pin->GetFlags().Bits(),
                    pin->DefaultRef()});
  return r.Type(u"Slider", 0x1180, pins);
}

// "Level", a track bar, and "Tone", a knob whose signal is the right output; with read-outs or
// without.
std::vector<std::uint8_t> SliderProject(bool readouts = true) {
  PlayThroughOptions options;
  options.addition = [readouts](PlayThroughParts& p) {
    TypeRecord& type = SliderType(p.r);
    auto add = [&](const std::u16string& title, const platform::RECT& at, const char16_t* look) {
      ModuleRecord& m = p.r.Module(type, title, p.handle++, "Ctl_Slider");
      m.classFields = [at](ArchiveObject& o) { o.Rect(at.left, at.top, at.right, at.bottom); };
      p.Store(*m.plugs[kAppearance], look);
      if (!readouts) p.Store(*m.plugs[kShowReadout], u"0");
      p.r.AddChild(p.top, m.record);
      return &m;
    };
    add(u"Level", kLevelRect, u"0");
    ModuleRecord* tone = add(u"Tone", kToneRect, u"3");
    p.Wire(*tone->plugs[kSignalOut], *p.after.plugs[0]);
  };
  options.header = [](ArchiveModel& model, projectwriter::ProjectHeader& header) {
    const std::int32_t v = kCurrentFileVersion;
    header.skinFlag = 1;
    header.skins = {
        {u"Default",
         {&MakeSkinImage(model, v, u"knob_med", kFrame, kFrame * kFrames, 0, EncodePng(KnobImage()),
                         {5, 0, 50, 0, 0, 0, 10, 10, kFrame, kFrame, kFrames - 1, 1}, {})},
         // Module titles in yellow, so that the screenshot shows them.
         {&MakeTextStyle(model, v, u"control_label", u"Quillon Test Fixed", 10, 0x00FFFF, 0, 0)}}};
  };
  return WritePlayThroughProject(options);
}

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

float ParameterValue(Ctl_Slider& slider) {
  const FieldBytes bytes = slider.ValueParameter()->GetField(patch_field::kValue, 0, -1);
  float value = -1.0f;
  if (bytes && bytes->size() == 4) std::memcpy(&value, bytes->data(), 4);
  return value;
}

// The top-left corner of a face in the editor's window.
platform::POINT Corner(CVisualOb& face) { return face.MapToScreen(0, 0); }

// The module's frame around a face.
CVisualOb* FrameOf(CVisualOb& face) {
  CVisualOb* at = face.GetParent();
  while (at && !dynamic_cast<control_frame_grab*>(at)) at = at->GetParent();
  return at;
}

class SliderPanelTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

void DragOnTheHeadlessPanel(const std::filesystem::path& folder);

// The project's skin goes into this process's skin manager: a process of its own.
TEST_F(SliderPanelTest, DraggingTheKnobOnTheHeadlessPanelMovesTheParameterAndTheReadout) {
  InFreshProcess([&] { DragOnTheHeadlessPanel(folder_.Path()); });
}

void DragOnTheHeadlessPanel(const std::filesystem::path& folder) {
  InstallTestFont(folder);  // the titles' style names the tests' own bitmap font
  LocalProject local(SliderProject(), folder);
  ASSERT_TRUE(local.loaded);
  CContainer* structure = local.Top().PanelStructure();
  ASSERT_NE(structure, nullptr);
  platform::WindowHandler nobody;
  platform::HeadlessWindow host(nullptr, {0, 0, kWidth, kHeight}, nobody);
  qn_vst_editor editor(nullptr, structure, kWidth, kHeight);
  ASSERT_TRUE(editor.OpenIn(host));
  auto& window = static_cast<platform::HeadlessWindow&>(*editor.View().Wnd());
  window.Pump();

  auto* knob = FindFace<CMyBmpCtrl3>(editor.View());
  auto* bar = FindFace<CMySliderCtrl>(editor.View());
  std::vector<CMyEdit*> readouts;
  FindFaces(editor.View(), readouts);
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(readouts.size(), 2u);
  // Each control stands at the module's panel rectangle, inside the module's frame.
  for (auto [face, rect] :
       {std::pair<CVisualOb*, platform::RECT>{bar, kLevelRect}, {knob, kToneRect}}) {
    CVisualOb* frame = FrameOf(*face);
    ASSERT_NE(frame, nullptr);
    CVisualOb* content = face;
    while (content->GetParent() != frame) content = content->GetParent();
    const std::int32_t margin = control_frame_grab::kMargin;
    EXPECT_EQ(Corner(*frame), (platform::POINT{rect.left - margin, rect.top - margin}));
    EXPECT_EQ(Corner(*content), (platform::POINT{rect.left, rect.top}));
    const platform::POINT corner = Corner(*face);
    EXPECT_GE(corner.x, rect.left);
    EXPECT_GE(corner.y, rect.top);
    EXPECT_GT(face->GetRect().right, face->GetRect().left) << "laid out at its size";
  }
  EXPECT_NE(knob->Image(), nullptr) << "the skin's knob_med";

  auto* tone = dynamic_cast<Ctl_Slider*>(FrameOf(*knob)->GetModel());
  ASSERT_NE(tone, nullptr);
  ASSERT_NE(tone->ValueParameter(), nullptr);
  CMyEdit* toneReadout =
      readouts[0]->GetParameter() == &tone->Parameter() ? readouts[0] : readouts[1];
  const float before = ParameterValue(*tone);

  // A press in the knob and 40 pixels upwards: 0.005 a pixel.
  const platform::POINT at = Corner(*knob);
  editor.View().WmLButtonDown(0x1, at.x + 12, at.y + 12);
  editor.View().WmMouseMove(0x1, at.x + 12, at.y - 28);
  editor.View().WmLButtonUp(0, at.x + 12, at.y - 28);
  window.Pump();
  const float after = ParameterValue(*tone);
  EXPECT_NEAR(after - before, 10.0f * 0.2f, 1e-4f) << "range 0..10";
  EXPECT_EQ(toneReadout->Edit().Text(), tone->GetValueText());
  EXPECT_EQ(tone->GetValueText(), u"2") << "the value text of 2.0";

  // Typed text: a number sets it, text that does not parse sets 0.
  tone->SetValueText(u"7.125");
  EXPECT_FLOAT_EQ(ParameterValue(*tone), 7.125f);
  EXPECT_EQ(toneReadout->Edit().Text(), u"7.125");
  EXPECT_FLOAT_EQ(knob->PositionPin().GetValue(), 0.7125f) << "the knob follows";
  tone->SetValueText(u"loud");
  EXPECT_FLOAT_EQ(ParameterValue(*tone), 0.0f);
  EXPECT_EQ(toneReadout->Edit().Text(), u"0");

  // The track bar's thumb from the bottom to position 25 (a quarter from the top): about 7.5.
  auto* level = dynamic_cast<Ctl_Slider*>(FrameOf(*bar)->GetModel());
  ASSERT_NE(level, nullptr);
  CMyEdit* levelReadout = toneReadout == readouts[0] ? readouts[1] : readouts[0];
  platform::WindowHandler& thumb = bar->Wnd()->Handler();
  const std::int32_t x = (bar->Bar().ThumbRect().left + bar->Bar().ThumbRect().right) / 2;
  thumb.WmLButtonDown(1, x, bar->Bar().YOf(100));
  thumb.WmMouseMove(1, x, bar->Bar().YOf(25));
  thumb.WmLButtonUp(0, x, bar->Bar().YOf(25));
  // A short bar has fewer pixels than positions: the thumb stops near 25.
  EXPECT_NEAR(bar->Bar().GetPos(), 25, 2);
  EXPECT_FLOAT_EQ(ParameterValue(*level), (100 - bar->Bar().GetPos()) / 10.0f);
  EXPECT_EQ(levelReadout->Edit().Text(), level->GetValueText());
  EXPECT_NE(level->GetValueText(), u"0");

  // Each frame carries its module's title in the skin's label style.
  for (CVisualOb* face : {static_cast<CVisualOb*>(bar), static_cast<CVisualOb*>(knob)}) {
    std::vector<CUGWndTitle*> titles;
    FindFaces(*FrameOf(*face), titles);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->Text(), FrameOf(*face)->GetModel()->GetTitle());
    EXPECT_EQ(titles[0]->StyleName(), u"control_label");
    EXPECT_TRUE(titles[0]->TestFlags(vflag::kVisible));
    // Drawn in the skin's label style: its yellow text is on the screen.
    window.Pump();
    const platform::POINT at = Corner(*titles[0]);
    const platform::RECT r = titles[0]->GetRect();
    bool yellow = false;
    for (std::int32_t y = at.y; y < at.y + r.bottom - r.top; ++y)
      for (std::int32_t x = at.x; x < at.x + r.right - r.left; ++x)
        yellow = yellow || (window.Pixels().Pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
    EXPECT_TRUE(yellow) << "a title in yellow";
  }

  // A module added to the open panel (notice 17) shows at once, framed and titled, at its
  // rectangle.
  constexpr platform::RECT kAddedRect{180, 16, 230, 76};
  Module_Info* sliderType = ModuleFactory::Instance().FindInfo(u"Slider");
  ASSERT_NE(sliderType, nullptr);
  auto* added = new Ctl_Slider(sliderType);
  ASSERT_NE(added, nullptr);
  added->SetTitle(u"Added");
  added->SetRect(kPanelView, kAddedRect);
  // As the editor adds a module: its parameters first, then into the structure.
  added->SetParent(structure);
  added->ConnectParameters(true);
  structure->AddChild(added);
  std::vector<control_frame_grab*> frames;
  FindFaces(editor.View(), frames);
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
  window.Pump();

  const std::string png = QUILLON_SCREENSHOT_DIR "/slider_panel_headless.png";
  EXPECT_EQ(platform::WritePng(window.Pixels(), png), "");
  std::cout << "screenshot: " << png << '\n';
  editor.close();
}

// The centre of the knob's first frame (its colour) in what the screen shows; (-1, -1) when it
// is not there.
platform::POINT KnobCentre(const platform::Surface& screen) {
  for (std::int32_t y = 0; y < screen.Height(); ++y)
    for (std::int32_t x = 0; x < screen.Width(); ++x)
      if ((screen.Pixel(x, y) & 0xFFFFFF) == 0x2828C8) return {x + kFrame / 2, y + kFrame / 2};
  return {-1, -1};
}

// The right output (the knob's signal) once its ramp has settled.
float SettledSound(InProcessHost& host) {
  AudioBlock block = host.makeBlock(512);
  for (int i = 0; i < 8; ++i) host.run(block);
  return block.outputs[1].back();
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
  // The host lists the parameters in the order of their modules: "Level", then "Tone".
  ASSERT_EQ(host.effect()->numParams, 2);
  const std::int32_t tone = 1;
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

}  // namespace slider_panel_test
}  // namespace
}  // namespace quillon::test
