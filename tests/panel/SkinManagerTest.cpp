// Skins and text styles: finding skins by name with the fallback to "default", lending images
// from the project and from the skins folder, the global.txt styles, the font cache, and text
// drawn in a style, compared pixel for pixel with the test font's own glyphs.

#include <gtest/gtest.h>

#include <algorithm>

#include "panel/skins/FontCache.h"
#include "panel/skins/GlobalStyles.h"
#include "panel/skins/SkinManager.h"
#include "panel/skins/TextStyleScope.h"
#include "platform/gfx/PngDump.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon {
namespace {

using skins::SkinManager;
using skins::TextStyle;

// The two statics are set up on the first call and last until the process ends, so the font file
// stays on disk for each later test that draws with it. Later calls do no more than return the
// path.
const std::filesystem::path& FontFolder() {
  static test::TempFolder folder;
  // The comma expression turns the install call into a value a static can hold, which makes it run
  // once. It must come after folder, whose path it needs.
  static const bool installed = (test::InstallTestFont(folder.Path()), true);
  (void)installed;
  return folder.Path();
}

// Widens the family name char by char, which gives the right UTF-16 as long as the name is plain
// ASCII.
std::u16string TestFamily() {
  return std::u16string(test::kTestFontFamily,
                        test::kTestFontFamily + std::strlen(test::kTestFontFamily));
}

// Makes a stored image whose two grey samples, 9 and 200, differ, so a test can tell by pixel (1,
// 0) that this image was lent. Its width of 2 also sets it apart from an image of the same name in
// the built-in skin.
StoredSkinImage Image(std::u16string name, std::int32_t kind = 0) {
  StoredSkinImage image;
  image.name = std::move(name);
  image.kind = kind;
  test::PngPicture png;
  png.width = 2, png.colourType = 0, png.bitDepth = 8, png.samples = {9, 200};
  image.bytes = test::EncodePng(png);
  image.layout = {5, -1, 50, 0, 0, 0, 10, 10, 2, 1, 0, 1};
  return image;
}

// Both lists default to empty, so a test that is about names alone can leave them out.
StoredSkin Skin(std::u16string name, std::vector<StoredSkinImage> images = {},
                std::vector<TextStyle> styles = {}) {
  return {std::move(name), std::move(images), std::move(styles)};
}

// The skin's folder need not exist yet: the parents are created first, since a file can't be
// written into a missing folder.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  test::WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Three managers take the lookup through its steps: no project skins at all, a match or a skin
// called "default", and last the first skin added when neither exists.
TEST(SkinManagerFind, ByNameIgnoringCaseElseDefaultElseFirst) {
  // Without any project's skin, the plug-in's own default skin.
  SkinManager none;
  // Comparing addresses shows that the built-in object itself is returned, not a copy. It isn't
  // counted among the skins, hence the 0 below.
  EXPECT_EQ(none.FindSkin(u"anything"), &none.BuiltIn());
  EXPECT_EQ(none.SkinCount(), 0u);

  SkinManager manager;
  manager.AddStoredSkins({Skin(u"Alpha"), Skin(u"Default", {Image(u"first")})});
  manager.AddStoredSkins(
      {Skin(u"default", {Image(u"second")}), Skin(u"Beta")});  // a second project
  // Four skins were added, but "Default" and "default" are one name when case is ignored, so three
  // remain.
  EXPECT_EQ(manager.SkinCount(), 3u);
  EXPECT_EQ(manager.FindSkin(u"BETA")->Name(), u"Beta");
  EXPECT_EQ(manager.FindSkin(u"DEFAULT")->Name(), u"Default");
  EXPECT_EQ(manager.FindSkin(u"missing")->Name(), u"Default");  // wherever it stands
  // The first "Default" wins whole: its image is found, while the image of the second project's
  // "default" is not merged into it.
  EXPECT_TRUE(manager.FindSkin(u"default")->LoadBitmap(u"first", 0));
  EXPECT_FALSE(manager.FindSkin(u"default")->LoadBitmap(u"second", 0));

  SkinManager noDefault;
  noDefault.AddStoredSkins({Skin(u"Alpha"), Skin(u"Beta")});
  // With no match and no "default", the order of adding decides: Alpha came first.
  EXPECT_EQ(noDefault.FindSkin(u"missing")->Name(), u"Alpha");
}

// Goes from the cache of one skin's own image to files on disk, then to names that fail. The steps
// share one skin object, so later checks also depend on what earlier ones left in its cache.
TEST(SkinManagerBitmaps, CachedByNameAndKindAndLookedForInTheDefaultFolder) {
  test::TempFolder root;
  test::PngPicture png;
  png.width = 3, png.colourType = 0, png.bitDepth = 8, png.samples = {1, 2, 3};
  std::filesystem::create_directories(root / "default");
  std::filesystem::create_directories(root / "Mine");
  test::WriteFileBytes(root / "default" / "disk.png", test::EncodePng(png));
  test::WriteFileBytes(root / "secret.png", test::EncodePng(png));  // beside the skins, not in one

  SkinManager manager;
  // The root is set before the skin is added and before an image is asked for, so that the disk
  // lookups below have folders to search.
  manager.SetSkinsRoot(root.Path());
  manager.AddStoredSkins({Skin(u"Mine", {Image(u"knob")})});
  skins::SkinInfo& skin = *manager.FindSkin(u"mine");

  const skins::AnimRef withExtension = skin.LoadBitmap(u"knob.png", 0);
  const skins::AnimRef without = skin.LoadBitmap(u"knob", 0);
  ASSERT_TRUE(withExtension);
  // The same pointer for "knob.png" and "knob" means that the extension plays no part in the cache
  // key.
  EXPECT_EQ(withExtension.get(), without.get());
  EXPECT_EQ(without->References(), 3);  // the cache and the two borrowers
  // The grey sample 200 is 0xC8, repeated in the three colour channels with the top byte left at
  // zero.
  EXPECT_EQ(without->PixelAt(1, 0), 0x00C8C8C8u);

  // From the "default" folder, as 8-bit coverage too: a separate entry.
  const skins::AnimRef disk = skin.LoadBitmap(u"disk", 0);
  // The kind is part of the key, so asking for the same file as coverage makes a second image
  // instead of reusing the colour one.
  const skins::AnimRef diskMask = skin.LoadBitmap(u"disk.png", skins::kCoverageKind);
  ASSERT_TRUE(disk);
  ASSERT_TRUE(diskMask);
  EXPECT_NE(disk.get(), diskMask.get());
  // A coverage image has one byte per pixel, so the third sample, 3, is read back as it stands.
  EXPECT_EQ(diskMask->BytePixelAt(2, 0), 3);

  // A name that failed is not tried again, even once the file exists.
  EXPECT_FALSE(skin.LoadBitmap(u"late", 0));
  // The file now exists where the lookup would find it. The next call still gives nothing, which
  // shows that the failure itself was cached.
  test::WriteFileBytes(root / "Mine" / "late.png", test::EncodePng(png));
  EXPECT_FALSE(skin.LoadBitmap(u"late", 0));

  // Names from the project never leave the skin's folders.
  for (const char16_t* name : {u"../secret.png", u"..\\secret", u"/tmp/../secret.png", u"..",
                               u"C:\\skins\\..\\secret.png"})
    EXPECT_FALSE(skin.LoadBitmap(name, 0))
        << std::string(name, name + std::char_traits<char16_t>::length(name));

  // A damaged file in the skin's folder gives nothing and changes no other image; the "default"
  // folder's image of that name stands in.
  const auto good = test::EncodePng(png);
  // Forty bytes hold the 8-byte PNG signature and the 25-byte header chunk, then stop 7 bytes into
  // the next chunk. The size can thus be read, but the pixels can't.
  test::WriteFileBytes(root / "Mine" / "cut.png",
                       std::vector<std::uint8_t>(good.begin(), good.begin() + 40));
  // No image called "cut" exists in the "default" folder, so nothing can stand in for the damaged
  // one.
  EXPECT_FALSE(skin.LoadBitmap(u"cut", 0));
  test::WriteFileBytes(root / "Mine" / "disk2.png",
                       std::vector<std::uint8_t>(good.begin(), good.begin() + 40));
  test::WriteFileBytes(root / "default" / "disk2.png", good);
  // Here both folders have the name: the damaged file in Mine is passed over and the good one in
  // "default" is lent.
  EXPECT_TRUE(skin.LoadBitmap(u"disk2", 0));
  EXPECT_EQ(skin.LoadBitmap(u"knob", 0)->PixelAt(1, 0), 0x00C8C8C8u);
  // This reference was borrowed before the damaged files were read, and its pixels are unchanged:
  // the sample 3 in three channels.
  EXPECT_EQ(disk->PixelAt(2, 0), 0x00030303u);
}

// Without a root nothing is read from disk: the plug-in's own default skin stands in for the
// skins folder's "default", for images and styles a project's skin lacks.
TEST(SkinManagerBitmaps, WithoutARootTheBuiltInDefaultSkinStandsIn) {
  // No call to SetSkinsRoot follows, and that is the condition under test.
  SkinManager manager;
  TextStyle own = skins::MakeTextStyle(u"control_label", 0x123456);
  manager.AddStoredSkins({Skin(u"Mine", {Image(u"knob_med")}, {own})});
  skins::SkinInfo& skin = *manager.FindSkin(u"mine");
  EXPECT_FALSE(skin.LoadBitmap(u"anything", 0));
  // The stored image is 2 pixels wide, so the width tells which of the two images called
  // "knob_med" was lent.
  EXPECT_EQ(skin.LoadBitmap(u"knob_med", 0)->Width(), 2);  // the project's own first
  const skins::AnimRef background = skin.LoadBitmap(u"background.png", 0);
  ASSERT_TRUE(background);
  // Equal pointers mean that the project's skin borrows the built-in skin's cached image instead
  // of decoding one of its own.
  EXPECT_EQ(background.get(), manager.BuiltIn().LoadBitmap(u"background", 0).get());
  EXPECT_EQ(background->mouseResponse, 0);  // tiled
  // The project's colour shows that its own style hides a built-in style of the same name. The
  // next two lookups go further: to the built-in skin, then to the fallback style.
  EXPECT_EQ(skin.FindStyle(u"control_label").colour, 0x123456);
  EXPECT_EQ(skin.FindStyle(u"control_edit").face, u"DejaVu Sans Mono");
  EXPECT_EQ(skin.FindStyle(u"no such style").face, u"Arial");
}

// The default skin's images are drawn, not blank: every film strip has its frames, each frame
// differs from the one before, and each has opaque and clear pixels.
TEST(SkinManagerBitmaps, TheBuiltInImagesAreFilmStripsOfDistinctFrames) {
  SkinManager manager;
  for (const char16_t* name :
       {u"knob_med", u"knob_sm", u"vslider_med", u"hslider_med", u"button", u"button_sm", u"led"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    const skins::AnimRef image = manager.BuiltIn().LoadBitmap(name, 0);
    ASSERT_TRUE(image);
    // lastFrame is an index counted from zero, so at least 1 means two frames or more.
    ASSERT_GE(image->lastFrame, 1);
    const platform::POINT f = image->frameSize;
    // Frames are stacked from top to bottom. With lastFrame 3 and frames 20 high, the image must
    // be 80 high.
    EXPECT_EQ(image->Height(), f.y * (image->lastFrame + 1));
    // Copies frame i out row by row, starting at image row i * f.y, so that whole frames can be
    // compared as vectors.
    auto frame = [&](std::int32_t i) {
      std::vector<std::uint32_t> pixels;
      for (std::int32_t y = 0; y < f.y; ++y)
        for (std::int32_t x = 0; x < f.x; ++x) pixels.push_back(image->PixelAt(x, i * f.y + y));
      return pixels;
    };
    for (std::int32_t i = 1; i <= image->lastFrame; ++i) EXPECT_NE(frame(i), frame(i - 1)) << i;
    // The top byte of a pixel is its alpha. Frame 0 must have a pixel at 0, where the panel shows
    // through, and one at 255, which hides it.
    const auto first = frame(0);
    EXPECT_TRUE(
        std::any_of(first.begin(), first.end(), [](std::uint32_t p) { return p >> 24 == 0; }));
    EXPECT_TRUE(
        std::any_of(first.begin(), first.end(), [](std::uint32_t p) { return p >> 24 == 255; }));
  }
}

TEST(GlobalStyles, ParsesCategoriesAndTheirProperties) {
  // The list of families is passed in, so the result doesn't depend on the fonts of the machine
  // that runs the test.
  const std::vector<std::u16string> families{u"Arial", u"DejaVu Sans"};
  const std::string text =
      "font-size 99\n"  // before any category: ignored
      "FONT_CATEGORY Heading 1\n"
      "font-family \"No Such Face\", 'arial'\n"
      "font-size 14px\n"
      "font-color #0000FF\n"
      "font-weight 300\n"
      "; font-size 50\n"
      "FONT_CATEGORY Bold\n"
      "font-weight 551\n"
      "background-color 255\n"
      "text-align Centre\n"
      "text-decoration underline\n"
      "font-style Italic ; a comment\n"
      "FONT_CATEGORY Medium\n"
      "font-weight 450\n"
      "font-family nothing\n"
      "font-color\n"
      "FONT_CATEGORY Letters\n"
      "font-weight bold\n"
      "text-align right\n"
      "font-size x\n";
  // The text has four FONT_CATEGORY lines, giving four styles in the order of the text.
  const auto styles = skins::ParseGlobalStyles(text, families);
  ASSERT_EQ(styles.size(), 4u);
  EXPECT_EQ(styles[0].category, u"heading");  // "1" is a second value
  // The unknown face is skipped and the next one tried. It matches ignoring case and takes the
  // spelling of the families list.
  EXPECT_EQ(styles[0].face, u"Arial");
  // The unit after the number is dropped. The later "font-size 50" starts with a semicolon, so it
  // is a comment and doesn't replace the 14.
  EXPECT_EQ(styles[0].size, 14);
  EXPECT_EQ(styles[0].colour, 0x0000FF);  // a window colour: red
  // Weight 300 counts as light. The style stays transparent because its category names no
  // background colour.
  EXPECT_EQ(styles[0].flags, skins::kStyleTransparent | skins::kStyleLight);
  // Weight 551 counts as bold, and the background colour takes away the transparent flag. "Centre"
  // and "Italic" are understood despite their capitals.
  EXPECT_EQ(styles[1].flags, skins::kStyleBold | skins::kStyleCentred | skins::kStyleUnderline |
                                 skins::kStyleItalic);
  EXPECT_EQ(styles[1].background, 255);
  // Weight 450 lies between light and bold and sets neither flag.
  EXPECT_EQ(styles[2].flags, skins::kStyleTransparent);
  // A family that isn't in the list leaves the default face, and the "font-color" line without a
  // value leaves the default white.
  EXPECT_EQ(styles[2].face, u"Arial");
  EXPECT_EQ(styles[2].colour, 0xFFFFFF);
  // The weight may also be the word "bold" instead of a number.
  EXPECT_EQ(styles[3].flags, skins::kStyleTransparent | skins::kStyleBold | skins::kStyleRight);
  // A size that isn't a number gives 0, not an error and not the previous category's size.
  EXPECT_EQ(styles[3].size, 0);

  // Blanks and commas both separate values, while quotes keep a name with blanks together and are
  // themselves removed.
  EXPECT_EQ(skins::SplitStyleLine("font-family 'Times New Roman',serif"),
            (std::vector<std::string>{"font-family", "Times New Roman", "serif"}));
  // A quote that is never closed runs to the end of the line.
  EXPECT_EQ(skins::SplitStyleLine("a \"unclosed b c"),
            (std::vector<std::string>{"a", "unclosed b c"}));
}

TEST(SkinStyles, ProjectStylesComeFirstAndMatchIgnoringCase) {
  test::TempFolder root;
  // The file repeats a style the project also stores and adds one it lacks, so the two sizes 40
  // and 7 show which source answered.
  WriteText(root / "Look" / "global.txt",
            "FONT_CATEGORY control_label\nfont-size 40\nFONT_CATEGORY extra\nfont-size 7\n");
  SkinManager manager;
  manager.SetSkinsRoot(root.Path());
  TextStyle stored = skins::MakeTextStyle(u"Control_Label", 0x123456);
  stored.size = 9;
  manager.AddStoredSkins({Skin(u"Look", {}, {stored})});
  const skins::SkinInfo& skin = *manager.FindSkin(u"look");
  // 9 is the stored size. The file's 40 would appear here if the skin's folder were asked first.
  EXPECT_EQ(skin.FindStyle(u"control_label").size, 9);
  EXPECT_EQ(skin.FindStyle(u"CONTROL_LABEL").size, 9);
  EXPECT_EQ(skin.FindStyle(u"extra").size, 7);
  // Neither source has this category, so the lookup returns a fallback style instead of failing.
  // Callers need no check for a missing style.
  const TextStyle& fallback = skin.FindStyle(u"nothing");
  EXPECT_EQ(fallback.face, u"Arial");
  EXPECT_EQ(fallback.size, 12);
  EXPECT_EQ(fallback.colour, 0);
  EXPECT_EQ(fallback.flags, 1);
}

TEST(SkinFonts, RequestsMapGenericFacesAndWeights) {
  TextStyle style = skins::MakeTextStyle(u"x", 0);
  style.face = u"monospace";
  // Bold and light contradict each other on purpose, to see which one decides the weight.
  style.flags |=
      skins::kStyleBold | skins::kStyleLight | skins::kStyleItalic | skins::kStyleUnderline;
  const platform::FontRequest request = skins::FontRequestFor(style);
  EXPECT_EQ(request.family, "Courier New");
  EXPECT_EQ(request.weight, 300);  // light wins over bold
  EXPECT_TRUE(request.italic);
  EXPECT_TRUE(request.underline);
  // A face name of 40 characters is cut to 31 in the request.
  style.face.assign(40, u'f');
  EXPECT_EQ(skins::FontRequestFor(style).family.size(), 31u);
}

// Faces the system lacks ("Arial", "Courier New" on most Linux machines) get fontconfig's
// substitute and still draw.
TEST(SkinFonts, FacesComeFromFontconfigWithSubstitutes) {
  // Called for its effect, not its result: the test font must be installed before the families are
  // listed.
  FontFolder();
  const std::vector<std::string> families = platform::InstalledFontFamilies();
  EXPECT_NE(std::find(families.begin(), families.end(), test::kTestFontFamily), families.end());
  EXPECT_GT(families.size(), 1u);
  for (const char* face : {"Arial", "Courier New", "No Such Face At All"}) {
    const auto font = platform::Font::Create({face, 14, 700, true, true});
    ASSERT_TRUE(font) << face;
    platform::Surface surface(60, 20);
    platform::DC dc(surface);
    dc.SelectFont(font);
    dc.SetTextColor(0xFFFFFF);
    // In transparent mode the background isn't painted, so the pixels counted below come from the
    // text itself.
    dc.SetBkMode(platform::BackgroundMode::transparent);
    dc.TextOut(1, 1, u"Wg");
    const platform::POINT extent = dc.GetTextExtent(u"Wg");
    EXPECT_GT(extent.x, 10) << face;
    EXPECT_GE(extent.y, 14) << face;
    // Substitute faces differ between machines, so the test counts lit pixels instead of comparing
    // them with fixed glyphs.
    int lit = 0;
    for (std::int32_t y = 0; y < 20; ++y)
      for (std::int32_t x = 0; x < 60; ++x) lit += surface.Pixel(x, y) != 0;
    EXPECT_GT(lit, 20) << face;
  }
}

// Looks up sizes 1 to 12 in turn, one more than the cache holds. Size 1 is the oldest and goes,
// while size 2 stays.
TEST(SkinFonts, TheTwelfthFontEvictsTheFirstWhileItsHolderKeepsIt) {
  FontFolder();
  skins::FontCache cache;
  TextStyle style = skins::MakeTextStyle(u"x", 0);
  style.face = TestFamily();
  std::shared_ptr<platform::Font> first;
  for (std::int32_t size = 1; size <= 12; ++size) {
    style.size = size;
    const skins::CachedFont entry = cache.Lookup(style);
    ASSERT_TRUE(entry.font);
    // This shared pointer is what keeps the first font alive once the cache has dropped its own
    // reference.
    if (size == 1) first = entry.font;
    // The test font is a bitmap font with one cell size, so the averages are the same whatever
    // size is asked for.
    EXPECT_EQ(entry.averageWidth, test::kTestGlyphWidth);
    EXPECT_EQ(entry.averageHeight, test::kTestGlyphHeight);
  }
  EXPECT_EQ(cache.Size(), skins::kFontCacheSize);
  style.size = 1;
  EXPECT_FALSE(cache.Holds(style));
  style.size = 2;
  EXPECT_TRUE(cache.Holds(style));
  // Flags outside the font bits share an entry.
  style.flags |= skins::kStyleCentred;
  EXPECT_TRUE(cache.Holds(style));
  platform::Surface surface(8, 12);
  platform::DC dc(surface);
  dc.SelectFont(first);
  dc.SetTextColor(0xFFFFFF);
  dc.TextOut(0, 0, u"A");  // the evicted font still draws for whoever holds it
  EXPECT_NE(surface.Pixel(0, 0), 0u);
}

// Text in a style against the test font's glyphs, bit for bit; also written as a PNG to look at.
TEST(SkinText, AStyleDrawsKnownTextInItsFontAndColours) {
  FontFolder();
  // This is the process-wide manager, so the skin stays in it after the test. Its name must
  // therefore differ from those other tests add.
  SkinManager& manager = SkinManager::Instance();
  TextStyle style = skins::MakeTextStyle(u"Readout", 0x0000FF);  // red
  style.face = TestFamily();
  style.size = 10;
  style.background = 0x00FF00;  // green
  // Centred and right are both set, yet the checks after Begin expect left alignment, which shows
  // that Begin ignores them.
  style.flags = skins::kStyleCentred | skins::kStyleRight;
  manager.AddStoredSkins({Skin(u"Text Test Skin", {}, {style})});
  skins::SkinInfo* skin = manager.FindSkin(u"text test skin");
  // FindSkin falls back to another skin when a name is missing, so a returned pointer alone
  // wouldn't prove that the right one was found.
  ASSERT_EQ(skin->Name(), u"Text Test Skin");

  platform::Surface surface(64, 24);
  // Neither black nor the style's green, so a painted background would show up in the comparison
  // below.
  surface.Fill(0x202020);
  platform::DC dc(surface);
  dc.SetViewportOrg({2, 3});
  const std::uint32_t before[] = {dc.TextAlign(), dc.TextColor(), dc.BkColor()};
  const auto beforeMode = dc.BkMode();
  skins::TextStyleScope scope;
  // Found ignoring case; Begin draws transparent and left-aligned whatever the style's flags.
  scope.Begin(skin, dc, u"READOUT", -1);
  EXPECT_EQ(dc.TextAlign(), platform::kTextAlignLeft | platform::kTextAlignTop);
  EXPECT_EQ(dc.BkMode(), platform::BackgroundMode::transparent);
  const std::u16string text = u"8M q";
  dc.TextOut(4, 5, text);
  scope.Restore(dc);
  // No font was selected before Begin, so Restore must bring back that null and not leave the
  // style's font in place.
  EXPECT_EQ(dc.CurrentFont(), nullptr);

  // The viewport origin is added to the text's point, so the first cell starts at (6, 8) on the
  // surface.
  const std::int32_t left = 2 + 4, top = 3 + 5;
  for (std::int32_t y = 0; y < 24; ++y)
    for (std::int32_t x = 0; x < 64; ++x) {
      std::uint32_t expected = 0x202020;
      // For x = 13 the distance from left is 7: cell 1, column 1, tested with a shift of 4. Left
      // of the text the division rounds toward zero and can give cell 0, which is why x >= left is
      // checked as well.
      const std::int32_t cell = (x - left) / test::kTestGlyphWidth,
                         col = (x - left) % test::kTestGlyphWidth;
      const std::int32_t row = y - top;
      // The order of the checks matters: the range tests come first and keep the text index and
      // the glyph row in bounds before the bits are fetched.
      if (x >= left && cell < static_cast<std::int32_t>(text.size()) && row >= 0 &&
          row < test::kTestGlyphHeight &&
          (test::TestGlyphBits(static_cast<char>(text[static_cast<std::size_t>(cell)]), row) >>
               (5 - col) &
           1))
        expected = 0xFF0000;
      ASSERT_EQ(surface.Pixel(x, y), expected) << "at " << x << "," << y;
    }
  // WritePng returns an error text, so an empty string means that the file was written.
  EXPECT_EQ(platform::WritePng(surface, std::string(QUILLON_PANEL_PNG_DIR) + "/skin_text.png"), "");
  EXPECT_EQ(dc.TextAlign(), before[0]);
  EXPECT_EQ(dc.TextColor(), before[1]);
  EXPECT_EQ(dc.BkColor(), before[2]);
  EXPECT_EQ(dc.BkMode(), beforeMode);
}

// Where the text's box lands for each alignment: two cells of 6 x 10, ascent 8, point (20, 12).
TEST(SkinText, AlignmentPlacesTheTextBox) {
  FontFolder();
  struct Case {
    std::uint32_t align;
    std::int32_t left, top;
  };
  // The box is 12 wide and 10 high. Right puts its left edge at 20 - 12 = 8 and centre at 20 - 6 =
  // 14. Baseline puts its top at 12 - 8 = 4 and bottom at 12 - 10 = 2.
  const Case cases[] = {
      {platform::kTextAlignLeft | platform::kTextAlignTop, 20, 12},
      {platform::kTextAlignRight, 8, 12},
      {platform::kTextAlignCenter, 14, 12},
      {platform::kTextAlignBaseline, 20, 4},
      {platform::kTextAlignBottom | platform::kTextAlignRight, 8, 2},
  };
  for (const Case& c : cases) {
    platform::Surface surface(40, 30);
    platform::DC dc(surface);
    dc.SelectFont(platform::Font::Create({test::kTestFontFamily, 10}));
    dc.SetBkColor(0x0000FF);
    dc.SetTextAlign(c.align);
    // Blanks have no ink, so what appears is the background box alone. The background mode is left
    // at the context's initial one, which must be opaque for this.
    dc.TextOut(20, 12, u"  ");
    for (std::int32_t y = 0; y < 30; ++y)
      for (std::int32_t x = 0; x < 40; ++x) {
        const bool inside = x >= c.left && x < c.left + 12 && y >= c.top && y < c.top + 10;
        ASSERT_EQ(surface.Pixel(x, y), inside ? 0xFF0000u : 0u)
            << "align " << c.align << " at " << x << "," << y;
      }
  }
}

TEST(SkinText, ByCategoryCentresAndFillsTheBackgroundThenRestoresAllFive) {
  FontFolder();
  SkinManager manager;
  TextStyle style = skins::MakeTextStyle(u"heading 1", 0x0000FF);
  style.face = TestFamily();
  style.size = 10;
  style.background = 0x00FF00;
  // Two bits are set, 0x10 and 0x08. The 0x10 alone gives right alignment further down, and the
  // two together must give centre.
  style.flags = 0x18;
  manager.AddStoredSkins({Skin(u"default", {}, {style})});
  skins::SkinInfo* skin = manager.FindSkin(u"default");

  platform::Surface surface(40, 12);
  platform::DC dc(surface);
  const std::shared_ptr<platform::Font> font = platform::Font::Create({test::kTestFontFamily, 10});
  dc.SelectFont(font);
  // None of these values is one the style would set apart from chance, so a setting that Restore
  // forgot would be seen.
  dc.SetTextAlign(platform::kTextAlignBaseline);
  dc.SetTextColor(0x010203);
  dc.SetBkColor(0x040506);
  dc.SetBkMode(platform::BackgroundMode::transparent);
  skins::TextStyleScope scope;
  // The number 1 selects the style called "heading 1", as 6 selects "user 3" below.
  scope.BeginByCategory(skin, dc, 1, -1);
  EXPECT_EQ(dc.TextAlign(), platform::kTextAlignCenter);
  EXPECT_EQ(dc.BkMode(), platform::BackgroundMode::opaque);
  EXPECT_EQ(dc.BkColor(), 0x00FF00u);
  dc.TextOut(20, 0, u"  ");  // two blanks, centred on x = 20: a green box from 14 to 26
  EXPECT_EQ(surface.Pixel(13, 5), 0u);
  EXPECT_EQ(surface.Pixel(14, 5), 0x00FF00u);
  EXPECT_EQ(surface.Pixel(25, 9), 0x00FF00u);
  EXPECT_EQ(surface.Pixel(26, 5), 0u);
  scope.Restore(dc);
  EXPECT_EQ(dc.CurrentFont(), font);
  EXPECT_EQ(dc.TextAlign(), platform::kTextAlignBaseline);
  EXPECT_EQ(dc.TextColor(), 0x010203u);
  EXPECT_EQ(dc.BkColor(), 0x040506u);
  EXPECT_EQ(dc.BkMode(), platform::BackgroundMode::transparent);

  // A style without background: white, transparent; right alignment alone.
  style.background = skins::kNoBackground;
  style.flags = 0x10;
  style.category = u"user 3";
  // The style was copied into the first skin, so changing it and adding it again under a new skin
  // name leaves that one as it was.
  manager.AddStoredSkins({Skin(u"plain", {}, {style})});
  // The same scope can begin again because Restore has ended its first use.
  scope.BeginByCategory(manager.FindSkin(u"plain"), dc, 6, -1);
  EXPECT_EQ(dc.TextAlign(), platform::kTextAlignRight);
  EXPECT_EQ(dc.BkColor(), 0xFFFFFFu);
  EXPECT_EQ(dc.BkMode(), platform::BackgroundMode::transparent);
  scope.Restore(dc);
}

}  // namespace
}  // namespace quillon
