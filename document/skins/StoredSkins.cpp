/*
 * Decodes the skins of a project archive into plain structs. ReadStoredSkins drives it: for each
 * skin the archive builds image and font records through their Serialize methods, and their
 * contents are copied out. The Serialize methods consult the loading file's version to decide
 * which fields are present, so a wrong gate would shift the reads after it. Stored counts are
 * checked against the bytes left before memory is reserved.
 */
#include "document/skins/StoredSkins.h"

#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/files/MessageLog.h"
#include "platform/gfx/Font.h"
#include "platform/text/TextCodec.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CSkinBitmap, platform::CObject, 1)
QUILLON_IMPLEMENT_SERIAL(CAnimBitmap, CSkinBitmap, 1)
QUILLON_IMPLEMENT_SERIAL(SkinFontInfo, platform::CObject, 1)

namespace {

constexpr std::int32_t kLastRawPixelsVersion = 94960;
constexpr std::int32_t kFirstKindVersion = 95163;
constexpr std::int32_t kFirstPaddingVersion = 95061;
constexpr std::int32_t kFirstStyleColoursVersion = 95130;

// A stored byte count: not negative, and no more than what is left.
std::size_t ReadByteCount(platform::CArchive& ar, std::int32_t count, std::size_t bytesEach) {
  // Tested before the cast, since -1 as an unsigned count would become 18446744073709551615.
  if (count < 0)
    ar.Fail(platform::CArchiveException::genericException, "a skin image has a negative size");
  // For 100 pixels of 4 bytes the archive must still hold 400 bytes, and 400 is returned.
  return ar.CheckCount(static_cast<std::uint64_t>(count), bytesEach) * bytesEach;
}

}  // namespace

void CSkinBitmap::Serialize(platform::CArchive& ar) {
  const std::int32_t version = LoadingFileVersion();
  ar >> image.height >> image.width;
  ArchiveReadWstring(ar, image.name);
  if (version >= kFirstKindVersion) ar >> image.kind;
  std::size_t size = 0;
  if (version <= kLastRawPixelsVersion) {
    const std::int32_t pixels = ar.Read<std::int32_t>();
    // Read and dropped, to bring the archive to the pixel data.
    ar.Read<std::int32_t>();
    image.rawPixels = true;
    // Here a negative count gives an empty image; in the newer format it is refused.
    size = pixels > 0 ? ReadByteCount(ar, pixels, 4) : 0;
  } else {
    size = ReadByteCount(ar, ar.Read<std::int32_t>(), 1);
  }
  image.bytes.resize(size);
  if (size > 0) ar.ReadBytes(image.bytes.data(), size);
}

void CAnimBitmap::Serialize(platform::CArchive& ar) {
  CSkinBitmap::Serialize(ar);
  for (std::int32_t& value : image.layout) ar >> value;
  // Older files leave the padding at zero.
  if (LoadingFileVersion() >= kFirstPaddingVersion)
    for (std::int32_t& value : image.padding) ar >> value;
}

void SkinFontInfo::Serialize(platform::CArchive& ar) {
  ArchiveReadWstring(ar, style.category);
  ArchiveReadWstring(ar, style.face);
  ar >> style.size >> style.colour;
  // Older files keep the defaults, background -1 and flags 1.
  if (LoadingFileVersion() >= kFirstStyleColoursVersion) ar >> style.background >> style.flags;
  // A size past what a panel can show would only exhaust memory when the text is drawn.
  if (style.size > platform::kMaxFontPixelHeight) {
    platform::AppendToMessageLog(
        platform::MessageLogPath(),
        "The text style \"" +
            platform::Utf16ToUtf8(std::u16string_view(style.category).substr(0, 64)) +
            "\" asks for " + std::to_string(style.size) + " px; it is drawn at " +
            std::to_string(platform::kMaxFontPixelHeight) + " px, the largest a panel shows.");
    style.size = platform::kMaxFontPixelHeight;
  }
}

std::vector<StoredSkin> ReadStoredSkins(platform::CArchive& ar) {
  const std::int32_t count = ar.Read<std::int32_t>();
  if (count < 0) ar.Fail(platform::CArchiveException::genericException, "a negative skin count");
  // A skin takes at least its name's length byte, a null reference and a list count.
  std::vector<StoredSkin> skins(ar.CheckCount(static_cast<std::uint64_t>(count), 5));
  for (StoredSkin& skin : skins) {
    ArchiveReadWstring(ar, skin.name);
    // The null reference that ends the list is consumed by the failing test.
    while (const CAnimBitmap* bitmap = ar.ReadObjectAs<CAnimBitmap>())
      skin.images.push_back(bitmap->image);
    // Each style needs at least 2 bytes; a null reference among them is skipped and still counts
    // as one.
    const std::uint32_t styles = ar.ReadCount(2);
    for (std::uint32_t i = 0; i < styles; ++i)
      if (const SkinFontInfo* style = ar.ReadObjectAs<SkinFontInfo>())
        skin.styles.push_back(style->style);
  }
  return skins;
}

}  // namespace quillon
