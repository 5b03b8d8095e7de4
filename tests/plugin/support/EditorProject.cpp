/*
 * Builds the bytes of a project whose skin carries a small generated picture, and predicts that
 * picture's pixels. Red, Green and kBlue feed both the PNG samples and BackgroundPixel, so the
 * expected colours follow any change to them. WriteEditorProject adds the encoded picture in a
 * callback that edits the header.
 */
#include "tests/plugin/support/EditorProject.h"

#include "platform/archive/LoadingFileVersion.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PlayThroughProjects.h"

namespace quillon::test {

namespace {

// Across 5 x 3 pixels red runs from 10 to 170 and green from 20 to 140, so both fit in eight bits.
std::uint32_t Red(std::int32_t x) { return static_cast<std::uint32_t>(40 * x + 10); }
std::uint32_t Green(std::int32_t y) { return static_cast<std::uint32_t>(60 * y + 20); }
constexpr std::uint32_t kBlue = 100;

PngPicture BackgroundImage() {
  PngPicture png;
  png.width = kBackgroundWidth;
  png.height = kBackgroundHeight;
  png.colourType = 2;
  for (std::int32_t y = 0; y < kBackgroundHeight; ++y)
    for (std::int32_t x = 0; x < kBackgroundWidth; ++x)
      png.samples.insert(png.samples.end(), {static_cast<std::uint16_t>(Red(x)),
                                             static_cast<std::uint16_t>(Green(y)), kBlue});
  return png;
}

}  // namespace

// Pixel (2, 1) has red 90, green 80 and blue 100: 0x5A5064.
std::uint32_t BackgroundPixel(std::int32_t x, std::int32_t y) {
  return (Red(x) << 16) | (Green(y) << 8) | kBlue;
}

std::vector<std::uint8_t> WriteEditorProject(const EditorProjectParts& parts) {
  PlayThroughOptions options;
  options.skin = true;
  options.title = u"Editor";
  // The skin must already be in the header, as at(0) throws on an empty list.
  options.header = [&parts](ArchiveModel& model, projectwriter::ProjectHeader& header) {
    header.editorWidth = parts.width;
    header.editorHeight = parts.height;
    header.aboutText = parts.about;
    // Mouse response 0: tiled.
    header.skins.at(0).images.push_back(
        &MakeSkinImage(model, kCurrentFileVersion, u"background", kBackgroundWidth,
                       kBackgroundHeight, 0, EncodePng(BackgroundImage()),
                       {5, 0, 50, 0, 0, 0, 10, 10, kBackgroundWidth, kBackgroundHeight, 0, 1}, {}));
  };
  return WritePlayThroughProject(options);
}

}  // namespace quillon::test
