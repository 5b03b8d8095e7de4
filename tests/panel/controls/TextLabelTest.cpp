// Text labels, text buttons and the multi-line label: style word, the style-colour sentinel,
// titles and parameter texts, the button's writes and colours, sizes and word-broken painting;
// one rendering of labels in a skin's styles written as a PNG and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/features/generic_parameter.h"
#include "document/features/variable.h"
#include "document/modules/CUG.h"
#include "panel/controls/labels/CMyTextButton.h"
#include "panel/controls/labels/CMyTextLabel.h"
#include "panel/controls/labels/CMyTextLabel2.h"
#include "panel/controls/native/CMyEdit2.h"
#include "panel/skins/SkinManager.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/DrawText.h"
#include "platform/gfx/PngDump.h"
#include "platform/gfx/PngRead.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/gui/VirtualKeys.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon::test {
namespace {
namespace text_label_test {

using platform::RECT;

// Window colours (0x00BBGGRR) and the surface words (0x00RRGGBB) they paint.
constexpr std::uint32_t kLabelStyleColour = 0x000000FF, kRed = 0xFF0000;
constexpr std::uint32_t kGreenWindow = 0x0000FF00, kGreen = 0x00FF00;
constexpr std::uint32_t kNormalColour = 0x0000FFFF, kYellow = 0xFFFF00;
constexpr std::uint32_t kNormalBackground = 0x00800000, kNavy = 0x000080;
constexpr std::uint32_t kBlack = 0;

std::u16string TestFamily() {
  return {kTestFontFamily, kTestFontFamily + std::strlen(kTestFontFamily)};
}

// A parameter over a value text of any datatype; a write notifies code 31 as document controls do.
class FakeParameter : public generic_parameter {
 public:
  FakeParameter(std::int32_t datatype, std::u16string value, std::u16string list = u"")
      : datatype_(datatype), value_(std::move(value)), list_(std::move(list)) {}
  std::u16string GetValueText() override { return value_; }
  void SetValueText(const std::u16string& text) override {
    value_ = text;
    writes.push_back(text);
    Notify(31, 0);
  }
  std::int32_t GetDatatype() override { return datatype_; }
  std::u16string GetListText() override { return list_; }
  std::vector<std::u16string> writes;

 private:
  std::int32_t datatype_;
  std::u16string value_, list_;
};

struct SkinnedWindow : TestWindow {
  explicit SkinnedWindow(skins::SkinInfo* skin_) : TestWindow({0, 0, 200, 64}, true), skin(skin_) {}
  skins::SkinInfo* GetSkin() override { return skin; }
  std::int32_t GetViewType() override { return viewType; }
  skins::SkinInfo* skin;
  std::int32_t viewType = 0;
};

struct TextLabelTest : ::testing::Test {
  static void SetUpTestSuite() {
    static TempFolder folder;
    static const bool installed = (InstallTestFont(folder.Path()), true);
    (void)installed;
  }
  void SetUp() override {
    manager.AddStoredSkins(
        {{u"labels",
          {},
          {{u"control_label", TestFamily(), 10, static_cast<std::int32_t>(kLabelStyleColour), -1,
            1},
           {u"normal", TestFamily(), 10, static_cast<std::int32_t>(kNormalColour),
            static_cast<std::int32_t>(kNormalBackground), 0x8}}}});
    window = std::make_unique<SkinnedWindow>(manager.FindSkin(u"labels"));
  }
  template <class T>
  T* Place(T* object) {
    window->AddOwnedChild(object);
    object->Show();
    return object;
  }
  const platform::Surface& Pumped() {
    window->Headless().Pump();
    return window->Headless().Pixels();
  }

  skins::SkinManager manager;
  std::unique_ptr<SkinnedWindow> window;
};

// Counts the pixels of the text's cells at (x, y) that differ from the test font's glyphs in
// `ink` over `paper`.
template <class PixelAt>
int WrongTextPixels(PixelAt pixel, std::int32_t x, std::int32_t y, const std::string& text,
                    std::uint32_t ink, std::uint32_t paper) {
  int wrong = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    for (int row = 0; row < kTestGlyphHeight; ++row)
      for (int col = 0; col < kTestGlyphWidth; ++col) {
        const bool on = (TestGlyphBits(text[i], row) >> (kTestGlyphWidth - 1 - col)) & 1;
        const std::int32_t px = x + static_cast<std::int32_t>(i) * kTestGlyphWidth + col;
        if (pixel(px, y + row) != (on ? ink : paper) && ++wrong < 4)
          ADD_FAILURE() << text << " at " << px << "," << y + row << ": " << std::hex
                        << pixel(px, y + row);
      }
  return wrong;
}

TEST_F(TextLabelTest, LabelsRenderInTheirStylesPlacementAndBackgroundsAsAPng) {
  // Opaque on the left, transparent and centred (on x = 50 of a 100-wide label), opaque and
  // right-aligned; the style gives red text, the labels' own background is green.
  Place(new CMyTextLabel(u"AB", {0, 0, 100, 12}, false))->SetBackgroundColour(kGreenWindow);
  auto* centred = Place(new CMyTextLabel(u"AB", {0, 20, 100, 32}, true));
  centred->SetCentred(true);
  centred->SetBackgroundColour(kGreenWindow);
  auto* right = Place(new CMyTextLabel(u"AB", {100, 40, 200, 52}, false));
  right->SetRightAligned(true);
  right->SetBackgroundColour(kGreenWindow);
  Pumped();
  const std::string png = std::string(QUILLON_PANEL_PNG_DIR) + "/text_labels.png";
  ASSERT_EQ(platform::WritePng(window->Headless().Pixels(), png), "");

  platform::DecodedImage image;
  ASSERT_EQ(platform::ReadPngFile(png, image, platform::PixelDepth::bits32),
            platform::PngResult::ok);
  ASSERT_EQ(image.width, 200);
  auto pixel = [&](std::int32_t x, std::int32_t y) {
    return image.pixels[static_cast<std::size_t>(y * image.width + x)] & 0xFFFFFF;
  };
  EXPECT_EQ(WrongTextPixels(pixel, 0, 0, "AB", kRed, kGreen), 0);
  EXPECT_EQ(pixel(99, 11), kGreen);  // the whole client rect is filled
  EXPECT_EQ(pixel(100, 0), kBlack);
  EXPECT_EQ(WrongTextPixels(pixel, 44, 20, "AB", kRed, kBlack), 0);
  EXPECT_EQ(pixel(10, 25), kBlack);  // the panel shows around the glyphs
  EXPECT_EQ(WrongTextPixels(pixel, 188, 40, "AB", kRed, kGreen), 0);
  EXPECT_EQ(pixel(101, 41), kGreen);
}

TEST_F(TextLabelTest, TextLongerThanTheLabelIsClippedToIt) {
  Place(new CMyTextLabel(u"ABCDEFGH", {10, 0, 22, 12}, false))->SetBackgroundColour(kGreenWindow);
  const platform::Surface& s = Pumped();
  for (std::int32_t y = 0; y < 12; ++y) {
    EXPECT_EQ(s.Pixel(9, y) & 0xFFFFFF, kBlack) << y;
    EXPECT_EQ(s.Pixel(22, y) & 0xFFFFFF, kBlack) << y;
  }
}

// A label keeps the first kMaxText units of a longer text, never half a surrogate pair, and shows
// its start as a short text would.
TEST_F(TextLabelTest, ALabelKeepsABoundedTextWholeCharactersOnly) {
  const std::size_t bound = CMyTextLabel::kMaxText;
  auto* label = Place(new CMyTextLabel(u"AB" + std::u16string(5000, u'C'), {0, 0, 100, 12}, true));
  EXPECT_EQ(label->Text(), u"AB" + std::u16string(bound - 2, u'C'));
  // A pair whose first half would be the last unit kept goes whole.
  label->SetText(std::u16string(bound - 1, u'D') + u"\U0001F600tail");
  EXPECT_EQ(label->Text(), std::u16string(bound - 1, u'D'));
  label->SetText(std::u16string(bound - 2, u'D') + u"\U0001F600tail");
  EXPECT_EQ(label->Text(), std::u16string(bound - 2, u'D') + u"\U0001F600");
  label->SetText(u"AB" + std::u16string(5000, u'C'));
  const platform::Surface& s = Pumped();
  EXPECT_EQ(
      WrongTextPixels([&s](std::int32_t x, std::int32_t y) { return s.Pixel(x, y) & 0xFFFFFF; }, 0,
                      0, "ABCCCCCC", kRed, kBlack),
      0);
}

TEST_F(TextLabelTest, TheWhiteSentinelTakesTheStyleColourAtShow) {
  struct Case {
    const char* what;
    std::u16string style;
    bool setBeforeShow;
    std::uint32_t colour, shown;
  };
  for (const Case& c : {
           Case{"left at construction", u"control_label", false, 0, kLabelStyleColour},
           Case{"white set before show", u"control_label", true, 0xFFFFFF, kLabelStyleColour},
           Case{"a colour set before show", u"control_label", true, 0x123456, 0x123456},
           Case{"a style the skin lacks", u"no such style", false, 0, 0},
       }) {
    SCOPED_TRACE(c.what);
    auto* label = new CMyTextLabel(u"x", {0, 0, 20, 12}, false);
    label->SetStyleName(c.style);
    if (c.setBeforeShow) label->SetTextColour(c.colour);
    Place(label);
    EXPECT_EQ(label->TextColour(), c.shown);
    window->DeleteChild(label);
  }
  // Once shown, white can be set, and it draws white until the label is shown again.
  auto* label = Place(new CMyTextLabel(u"x", {0, 0, 20, 12}, false));
  label->SetTextColour(0xFFFFFF);
  EXPECT_EQ(label->TextColour(), 0xFFFFFFu);
  label->Show();
  EXPECT_EQ(label->TextColour(), kLabelStyleColour);
}

TEST_F(TextLabelTest, SizeIsTheTextExtentAndAnEmptyLabelIsOneBlank) {
  auto* label = Place(new CMyTextLabel(u"", {}, true));
  EXPECT_EQ(label->CalcSize(1000, 1000), (VisualSize{kTestGlyphWidth, kTestGlyphHeight}));
  label->SetText(u"Gain");
  EXPECT_EQ(label->CalcSize(1000, 1000), (VisualSize{4 * kTestGlyphWidth, kTestGlyphHeight}));
  EXPECT_EQ(label->GetCalcSize(), (VisualSize{4 * kTestGlyphWidth, kTestGlyphHeight}));
}

TEST_F(TextLabelTest, ATitleNoticeFromTheObservedModuleSetsTheText) {
  CUG module;
  module.SetTitle(u"Osc");
  auto* label = Place(new CMyTextLabel(u"", {0, 0, 60, 12}, false));
  module.Attach(label);
  module.SetTitle(u"Filter");
  EXPECT_EQ(label->Text(), u"Filter");
  const platform::Surface& s = Pumped();
  auto pixel = [&](std::int32_t x, std::int32_t y) { return s.Pixel(x, y) & 0xFFFFFF; };
  // Repainted without an explicit invalidation; the default background 0xFF0000 is blue.
  EXPECT_EQ(WrongTextPixels(pixel, 0, 0, "Filter", kRed, 0x0000FF), 0);
  // A notice 10 from something that is not a document object names no title.
  Notifier other;
  other.Attach(label);
  other.Notify(10, 0);
  EXPECT_EQ(label->Text(), u"Filter");
  other.Detach(label);
}

TEST_F(TextLabelTest, AWatchedParameterShowsItsDisplayTextUntilItGoes) {
  auto parameter = std::make_unique<FakeParameter>(0, u"1", u"Sine,Saw,Square");
  auto* label = Place(new CMyTextLabel(u"", {0, 0, 60, 12}, false));
  label->Attach(parameter.get());
  EXPECT_EQ(label->Text(), u"Saw");
  parameter->SetValueText(u"2");
  EXPECT_EQ(label->Text(), u"Square");
  parameter.reset();
  EXPECT_EQ(label->Text(), u"Square");  // the last text stays
  EXPECT_EQ(label->GetParameter(), nullptr);
}

TEST_F(TextLabelTest, TheTextButtonWritesOneOnPressAndZeroOnReleaseAlsoFromTheSpaceBar) {
  FakeParameter parameter(4, u"0");
  auto* button = Place(new CMyTextButton(u"Go", {0, 0, 30, 12}, 0x111111, 0x222222));
  button->Attach(&parameter);
  window->WmLButtonDown(0, 5, 5);
  EXPECT_EQ(CVisualOb::CaptureOwner(), button);
  EXPECT_EQ(button->TextColour(), 0x222222u);  // the change came back and recoloured it
  window->WmLButtonUp(0, 5, 5);
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
  Panel().focusOwner = button;
  window->WmKeyDown(32, 1, 0);
  window->WmKeyUp(32, 1, 0);
  window->WmKeyDown('A', 1, 0);  // other keys do nothing
  EXPECT_EQ(parameter.writes, (std::vector<std::u16string>{u"1", u"0", u"1", u"0"}));
  EXPECT_EQ(button->TextColour(), 0x111111u);

  button->SetFlags(vflag::kReadOnly, true);
  window->WmLButtonDown(0, 5, 5);
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
  EXPECT_EQ(parameter.writes.size(), 4u);
}

TEST_F(TextLabelTest, TheTextButtonIsOnOnlyAboveHalf) {
  // A double parameter's normalised value is a tenth of its value.
  struct Case {
    std::u16string value;
    bool on;
  };
  for (const Case& c : {Case{u"0", false}, Case{u"5", false}, Case{u"5.01", true},
                        Case{u"10", true}, Case{u"-3", false}}) {
    FakeParameter parameter(3, c.value);
    CMyTextButton button(u"Go", {0, 0, 30, 12}, 0x111111, 0x222222);
    button.Attach(&parameter);
    EXPECT_EQ(button.TextColour(), c.on ? 0x222222u : 0x111111u)
        << std::string(c.value.begin(), c.value.end());
  }
  CMyTextButton unbound(u"Go", {0, 0, 30, 12}, 0x111111, 0x222222);
  unbound.OnLButtonDown(0, 1, 1);  // writes nothing, breaks nothing
  unbound.OnLButtonUp(0, 1, 1);
  EXPECT_EQ(unbound.TextColour(), 0x111111u);
}

TEST(TextBreaking, LinesEndAtFeedsAndBeforeWordsThatWouldPassTheWidth) {
  static TempFolder folder;
  InstallTestFont(folder.Path());
  auto font = platform::Font::Create({kTestFontFamily, kTestGlyphHeight});
  ASSERT_NE(font, nullptr);
  using Lines = std::vector<std::u16string>;
  struct Case {
    std::u16string text;
    std::uint32_t format;
    Lines lines;
  };
  constexpr std::uint32_t kBreak = platform::kDrawWordBreak;
  // 60 pixels hold ten characters.
  for (const Case& c : {
           Case{u"one two three four", kBreak, {u"one two", u"three four"}},
           Case{u"abcdefghijklmnop qr", kBreak, {u"abcdefghijklmnop", u"qr"}},
           Case{u"ten chars!", kBreak, {u"ten chars!"}},
           Case{u"a\r\nb", kBreak, {u"a", u"b"}},
           Case{u"one two three four", 0, {u"one two three four"}},
           Case{u"a\r\nb", kBreak | platform::kDrawSingleLine, {u"a b"}},
           Case{u"", kBreak, {u""}},
       }) {
    EXPECT_EQ(platform::BreakTextLines(*font, c.text, 60, c.format), c.lines)
        << std::string(c.text.begin(), c.text.end());
  }
}

// ---- CMyTextLabel2 ----

// A text feature that counts the writes that changed it.
class CountedText : public variable<std::u16string, MetaData_none> {
 public:
  using variable::variable;
  int changes = 0;

 protected:
  void OnChanged() override { ++changes; }
};

struct Label2Test : TextLabelTest {
  void TearDown() override { platform::SetFocusWindow(nullptr); }
  CMyTextLabel2* Label(RECT rect) {
    auto* label = new CMyTextLabel2();
    label->text.Attach(&textFeature);
    label->style.Attach(&styleFeature);
    label->multiline.Attach(&multilineFeature);
    window->AddOwnedChild(label);
    label->SetRect(rect);
    label->Show();
    return label;
  }
  CountedText textFeature{u"AB CD"};
  variable<std::int16_t, MetaData_enum> styleFeature{0};
  variable<bool, MetaData_none> multilineFeature{true};
};

TEST_F(Label2Test, SizeIsThatOfTheSizingTextPlusSixOnThePanel) {
  // "8888.8" is 36 x 10 in the test font.
  struct Case {
    std::int32_t viewType, maxWidth;
    VisualSize size;
  };
  for (const Case& c : {Case{0, 1000, {36, 10}}, Case{kPanelView, 1000, {42, 16}},
                        Case{kPanelView, 20, {20, 16}}, Case{0, 4, {10, 10}}}) {
    window->viewType = c.viewType;
    CMyTextLabel2* label = Label({0, 0, 50, 20});
    EXPECT_EQ(label->CalcSize(c.maxWidth, 1000), c.size) << c.viewType << " " << c.maxWidth;
    window->DeleteChild(label);
  }
}

TEST_F(Label2Test, DescribesItsFourFeatures) {
  CMyTextLabel2* label = Label({0, 0, 50, 20});
  FeatureDescription d;
  ASSERT_TRUE(label->DescribeFeature(0, d));
  EXPECT_EQ(d.name, u"Text");
  EXPECT_EQ(d.feature, &textFeature);
  EXPECT_EQ(d.flags, 1);
  ASSERT_TRUE(label->DescribeFeature(1, d));
  EXPECT_EQ(d.name, u"Style");
  EXPECT_EQ(d.metadata, u"Normal,Heading 1,Heading 2,Heading 3,User 1, User 2, User 3");
  ASSERT_TRUE(label->DescribeFeature(2, d));
  EXPECT_EQ(d.metadata, u"Normal,Read-Only");
  ASSERT_TRUE(label->DescribeFeature(3, d));
  EXPECT_EQ(d.name, u"Multiline");
  EXPECT_EQ(d.datatype, 4);
  EXPECT_FALSE(label->DescribeFeature(4, d));
}

TEST_F(Label2Test, PaintsWordBrokenAndCentredInTheStyleInsideTheMargin) {
  // 3-pixel margins leave 28 x 34 at (13, 3), centred on x = 27: "AB CD" breaks into two lines
  // of 12 at x = 21 on a navy fill, yellow text.
  Label({10, 0, 44, 40});
  const platform::Surface& s = Pumped();
  auto pixel = [&](std::int32_t x, std::int32_t y) { return s.Pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(pixel(12, 20), kBlack);  // the margin
  EXPECT_EQ(pixel(13, 3), kNavy);
  EXPECT_EQ(WrongTextPixels(pixel, 21, 3, "AB", kYellow, kNavy), 0);
  EXPECT_EQ(WrongTextPixels(pixel, 21, 13, "CD", kYellow, kNavy), 0);

  // On one line, changed through the features: "ABC DEF" (42 wide) from x = 6, clipped to the
  // box (13 to 41), and no second line.
  multilineFeature.SetValue(false, nullptr);
  textFeature.SetValue(u"ABC DEF", nullptr);
  Pumped();
  EXPECT_EQ(WrongTextPixels(pixel, 18, 3, "C D", kYellow, kNavy), 0);
  for (std::int32_t y = 3; y < 13; ++y) {
    EXPECT_EQ(pixel(12, y), kBlack) << y;
    EXPECT_EQ(pixel(41, y), kBlack) << y;
  }
  EXPECT_EQ(pixel(27, 14), kNavy);
}

void Type(CVisualOb* editor, std::u16string_view text) {
  auto* window = dynamic_cast<CWndOb*>(editor);
  ASSERT_NE(window, nullptr);
  for (char16_t c : text) window->Wnd()->Handler().WmChar(c, 1, 0);
}

TEST_F(Label2Test, EnterOpensTheEditorAndClickingElsewhereCommitsOnceAndRemovesIt) {
  CMyTextLabel2* label = Label({10, 0, 70, 20});
  label->SetFocus();
  window->WmChar(platform::vk::kReturn, 1, 0);
  auto* editor = dynamic_cast<CMyEdit2*>(label->Editor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetRect(), (RECT{0, 0, 60, 20}));  // over the label, in its coordinates
  EXPECT_EQ(editor->Edit().Text(), u"AB CD");
  EXPECT_EQ(platform::FocusWindow(), editor->Wnd());
  label->BeginEdit();  // one editor at a time
  EXPECT_EQ(label->Editor(), editor);

  Type(editor, u"XY");  // replaces the selected text
  EXPECT_EQ(textFeature.changes, 0);
  window->SetFocus();  // a click elsewhere on the panel
  EXPECT_EQ(textFeature.GetValue(), u"XY");
  EXPECT_EQ(textFeature.changes, 1);
  EXPECT_EQ(label->Editor(), nullptr);
  EXPECT_TRUE(window->Headless().Children().empty());
  const platform::Surface& s = Pumped();
  EXPECT_EQ(WrongTextPixels([&](auto x, auto y) { return s.Pixel(x, y) & 0xFFFFFF; }, 34, 3, "XY",
                            kYellow, kNavy),
            0);  // the label shows what was typed, centred on x = 40
}

TEST_F(Label2Test, AClickOpensTheEditorUnlessTheLabelIsReadOnly) {
  variable<std::int16_t, MetaData_enum> modeFeature{0};
  CMyTextLabel2* label = Label({10, 0, 70, 20});
  label->mode.Attach(&modeFeature);
  window->WmLButtonDown(1, 20, 5);
  EXPECT_EQ(label->Editor(), nullptr);  // the release opens it
  window->WmLButtonUp(1, 20, 5);
  ASSERT_NE(label->Editor(), nullptr);
  window->SetFocus();  // nothing typed: nothing written
  EXPECT_EQ(label->Editor(), nullptr);
  EXPECT_EQ(textFeature.changes, 0);

  modeFeature.SetValue(CMyTextLabel2::kModeReadOnly, nullptr);
  window->WmLButtonDown(1, 20, 5);
  window->WmLButtonUp(1, 20, 5);
  label->OnChar(platform::vk::kReturn, 1, 0);
  EXPECT_EQ(label->Editor(), nullptr);
  EXPECT_FALSE(label->CanTakeFocus());
}

}  // namespace text_label_test
}  // namespace
}  // namespace quillon::test
