// Text in a right-to-left script. A line is shown in its reading order as the bidirectional
// algorithm lays it out: runs of Hebrew from the right, the line's direction taken from its first
// letter, brackets mirrored inside a run, marks kept on their letter. A font without Hebrew (the
// tests' ASCII font) draws it from an installed face that holds it, each glyph as it draws alone,
// not as a blank or a missing-glyph box. An edit box's caret, clicks and selection follow the
// runs where they are shown.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Surface.h"
#include "platform/gui/controls/ControlCore.h"
#include "platform/gui/controls/EditBox.h"
#include "platform/text/TextCodec.h"
#include "platform/text/VisualOrder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon::test {
namespace {
namespace right_to_left_text_test {

using platform::Font;
using platform::Surface;

constexpr char16_t kAlef = u'\u05D0', kBet = u'\u05D1', kGimel = u'\u05D2';
constexpr std::uint32_t kPaper = 0xF8F0E0, kInk = 0x102030;

std::shared_ptr<Font> AsciiFont() {
  static TempFolder folder;
  static const bool installed = (InstallTestFont(folder.Path()), true);
  (void)installed;
  return Font::Create({kTestFontFamily, kTestGlyphHeight});
}

TEST(RightToLeftTextTest, ALineIsShownInItsReadingOrder) {
  struct Case {
    std::u16string line;
    bool rightToLeft;
    std::vector<std::int32_t> shownIndexes;  // UTF-16 index of each shown character
    std::u16string shown;                    // the characters as drawn, left to right
  };
  const Case cases[] = {
      {u"abc", false, {0, 1, 2}, u"abc"},
      // A Hebrew word inside a left-to-right line reads from its right end.
      {u"ab \u05D0\u05D1\u05D2 cd",
       false,
       {0, 1, 2, 5, 4, 3, 6, 7, 8},
       u"ab \u05D2\u05D1\u05D0 cd"},
      // A line that starts in Hebrew runs from the right, and its Latin word keeps its order.
      {u"\u05D0\u05D1\u05D2 abc", true, {4, 5, 6, 3, 2, 1, 0}, u"abc \u05D2\u05D1\u05D0"},
      // Digits read left to right inside it.
      {u"\u05D0\u05D1 12", true, {3, 4, 2, 1, 0}, u"12 \u05D1\u05D0"},
      // Brackets face the way the run reads.
      {u"\u05D0(\u05D1)", true, {3, 2, 1, 0}, u"(\u05D1)\u05D0"},
      // An emoji (a surrogate pair) stays whole; marks stay after their letter.
      {u"\u05D0\U0001F600\u05D1", true, {3, 1, 0}, u"\u05D1\U0001F600\u05D0"},
      {u"\u05E9\u05B8\u05C1x", true, {3, 0, 1, 2}, u"x\u05E9\u05B8\u05C1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.line));
    const platform::VisualLine visual = platform::VisualOrder(c.line);
    EXPECT_EQ(visual.rightToLeft, c.rightToLeft);
    std::vector<std::int32_t> indexes;
    std::u32string shown;
    for (const platform::ShownChar& s : visual.chars) {
      indexes.push_back(s.index);
      shown.push_back(s.shown);
    }
    EXPECT_EQ(indexes, c.shownIndexes);
    std::u32string want;
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      const char32_t u = c.shown[i];
      if (u >= 0xD800 && u < 0xDC00) {
        want.push_back(0x10000 + ((u - 0xD800) << 10) + (c.shown[++i] - 0xDC00));
      } else {
        want.push_back(u);
      }
    }
    EXPECT_EQ(shown, want);
  }
}

// The characters drawn one by one, each alone at its place, left to right.
Surface OneByOne(const Font& font, std::u16string_view shown, std::int32_t x, std::int32_t baseline,
                 std::int32_t width) {
  Surface s(width, 20);
  s.Fill(kPaper);
  for (const char16_t c : shown) {
    font.Draw(s, {0, 0, width, 20}, x, baseline, std::u16string_view(&c, 1), kInk);
    x += font.Advance(c);
  }
  return s;
}

int Differences(const Surface& a, const Surface& b) {
  int differ = 0;
  for (std::int32_t y = 0; y < a.Height(); ++y)
    for (std::int32_t x = 0; x < a.Width(); ++x) differ += a.Pixel(x, y) != b.Pixel(x, y);
  return differ;
}

int Ink(const Surface& s) {
  int ink = 0;
  for (std::int32_t y = 0; y < s.Height(); ++y)
    for (std::int32_t x = 0; x < s.Width(); ++x) ink += s.Pixel(x, y) != kPaper;
  return ink;
}

TEST(RightToLeftTextTest, AFontWithoutHebrewDrawsItFromAFaceThatHoldsItInReadingOrder) {
  const std::shared_ptr<Font> font = AsciiFont();
  ASSERT_NE(font, nullptr);
  // Each letter alone: ink, and three different glyphs, none the font's missing glyph (which the
  // unassigned U+0378 shows, whatever it looks like).
  std::vector<Surface> alone;
  for (const char16_t c : {kAlef, kBet, kGimel, u'\u0378'})
    alone.push_back(OneByOne(*font, std::u16string(1, c), 4, 12, 30));
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(Ink(alone[i]), 8) << "letter " << i;
    EXPECT_GT(Differences(alone[i], alone[3]), 0) << "letter " << i << " is the missing glyph";
    EXPECT_GT(Differences(alone[i], alone[(i + 1) % 3]), 0) << "letters " << i << " and next";
  }
  // Whole lines are those glyphs in reading order; the Latin letters stay the font's own.
  const struct {
    std::u16string line, shown;
  } lines[] = {
      {u"ab \u05D0\u05D1\u05D2 cd", u"ab \u05D2\u05D1\u05D0 cd"},
      {u"\u05D0\u05D1 12", u"12 \u05D1\u05D0"},
  };
  for (const auto& l : lines) {
    Surface drawn(120, 20);
    drawn.Fill(kPaper);
    font->Draw(drawn, {0, 0, 120, 20}, 4, 12, l.line, kInk);
    EXPECT_EQ(Differences(drawn, OneByOne(*font, l.shown, 4, 12, 120)), 0);
    EXPECT_EQ(font->TextExtent(l.line).x, font->TextExtent(l.shown).x);
  }
}

// "ab אבג cd" in a box: Latin cells of 6, the Hebrew word shown from the right at x 18.
struct RightToLeftEditBoxTest : ::testing::Test {
  void SetUp() override {
    font = AsciiFont();
    ASSERT_NE(font, nullptr);
    box.SetClientSize(202, 12);
    box.SetFont(font);
    box.SetText(u"ab \u05D0\u05D1\u05D2 cd");
    alef = font->Advance(kAlef), bet = font->Advance(kBet), gimel = font->Advance(kGimel);
    ASSERT_GT(alef, 0);
  }
  // The caret's x at each index, inside the 1-pixel border: where the next letter typed there
  // shows (Latin after "ab ", at 18; after a Hebrew letter, left of it).
  std::vector<std::int32_t> CaretXs() const {
    const std::int32_t w = alef + bet + gimel;
    return {1, 7, 13, 19, 19 + gimel + bet, 19 + gimel, 19 + w, 25 + w, 31 + w, 37 + w};
  }
  // Columns that show the selection's colour.
  std::set<std::int32_t> Highlighted() {
    Surface s(202, 12);
    platform::DC dc(s);
    box.Paint(dc);
    std::set<std::int32_t> columns;
    for (std::int32_t y = 0; y < s.Height(); ++y)
      for (std::int32_t x = 0; x < s.Width(); ++x)
        if (s.Pixel(x, y) == platform::controls::kHighlightColour) columns.insert(x);
    return columns;
  }
  static std::set<std::int32_t> Columns(std::int32_t from, std::int32_t to) {
    std::set<std::int32_t> columns;
    for (std::int32_t x = from; x < to; ++x) columns.insert(x);
    return columns;
  }

  std::shared_ptr<Font> font;
  platform::controls::EditBox box;
  std::int32_t alef = 0, bet = 0, gimel = 0;
};

TEST_F(RightToLeftEditBoxTest, TheCaretAndAClickFollowTheRunWhereItIsShown) {
  const std::vector<std::int32_t> xs = CaretXs();
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(xs.size()); ++i) {
    SCOPED_TRACE(i);
    box.SetSel(i, i);
    EXPECT_EQ(box.CaretPoint().x, xs[static_cast<std::size_t>(i)]);
    EXPECT_EQ(box.IndexAt(xs[static_cast<std::size_t>(i)], 5), i) << "a click there";
  }
  // A click near the right end of alef (the run's rightmost letter) goes after the word.
  EXPECT_EQ(box.IndexAt(xs[6] - 1, 5), 6);
  EXPECT_EQ(box.IndexAt(xs[3] + 1, 5), 3) << "near the left end of gimel: before the word";
}

TEST_F(RightToLeftEditBoxTest, ASelectionAcrossTheRunsEdgeShowsInTwoPlaces) {
  box.SetFocus();
  const std::int32_t w = alef + bet + gimel;
  // Alef and bet: the right two thirds of the word.
  box.SetSel(3, 5);
  EXPECT_EQ(Highlighted(), Columns(19 + gimel, 19 + w));
  // The blank before the word and alef: the blank, and alef at the word's right end.
  box.SetSel(2, 4);
  std::set<std::int32_t> both = Columns(13, 19);
  both.merge(Columns(19 + gimel + bet, 19 + w));
  EXPECT_EQ(Highlighted(), both);
}

}  // namespace right_to_left_text_test
}  // namespace
}  // namespace quillon::test
