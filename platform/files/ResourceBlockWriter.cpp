/*
 * Puts resources behind an image's bytes: first the data, then one record each, then a trailer
 * saying where both begin. AppendResourceBlock builds this in memory. WriteFileWithResources reads
 * the source, merges the entries of its old block with the new ones, cuts the bytes back to the
 * image size the reader reports and appends a single fresh block. Only then is the target
 * replaced, so earlier failures never touch it.
 */
#include "platform/files/ResourceBlockWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/files/LittleEndian.h"
#include "platform/files/ReplaceFile.h"
#include "platform/files/ResourceBlock.h"

namespace quillon::platform {
namespace {

// Each resource is compared only with those before it, so a pair is reported at its second member.
// The work grows with the square of the count.
void CheckResources(std::span<const Resource> resources) {
  for (auto it = resources.begin(); it != resources.end(); ++it) {
    // The length must stay below the field size so that at least one zero byte ends the text in
    // its record.
    if (it->type.empty() || it->type.size() >= kResourceTypeSize ||
        it->type.find('\0') != std::string::npos)
      throw std::invalid_argument("resource type \"" + it->type + "\" must be 1 to " +
                                  std::to_string(kResourceTypeSize - 1) + " bytes without NUL");
    const bool twice = std::any_of(resources.begin(), it, [&](const Resource& other) {
      return other.type == it->type && other.id == it->id;
    });
    if (twice)
      throw std::invalid_argument("resource " + it->type + " " + std::to_string(it->id) +
                                  " given twice");
  }
}

// Adds kResourceTypeSize + 24 bytes: the padded type, two 32-bit words and two 64-bit words.
// `offset` counts from the start of the image, not of the block.
void AppendRecord(std::vector<std::uint8_t>& out, const Resource& resource, std::uint64_t offset) {
  const std::size_t typeStart = out.size();
  out.insert(out.end(), resource.type.begin(), resource.type.end());
  out.resize(typeStart + kResourceTypeSize, 0);
  AppendLittleEndian(out, static_cast<std::uint32_t>(resource.id));
  AppendLittleEndian(out, std::uint32_t{0});
  AppendLittleEndian(out, offset);
  AppendLittleEndian(out, static_cast<std::uint64_t>(resource.bytes.size()));
}

// Failure shows only in `error`: an empty result may also come from an empty file.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(file, ec);
  const std::uintmax_t size = regular ? std::filesystem::file_size(file, ec) : 0;
  std::ifstream in;
  if (regular && !ec) in.open(file, std::ios::binary);
  if (!in.is_open()) {
    error = "cannot open " + file.string();
    return {};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A file that shrank after its size was taken fails here, since a short read sets the stream's
  // fail state. An empty file passes.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    error = "cannot read " + file.string();
  return bytes;
}

// The source's own resources merged with the new ones; false when its block is damaged.
bool MergeResources(const std::vector<std::uint8_t>& source, std::span<const Resource> added,
                    std::vector<Resource>& merged, std::uint64_t& imageSize, std::string& error) {
  const ResourceReader reader = ResourceReader::FromMemory(source);
  if (reader.GetStatus() == ResourceReader::Status::damaged) {
    error = reader.Error();
    return false;
  }
  imageSize = reader.ImageSize();
  for (const ResourceEntry& entry : reader.Entries()) {
    const bool replaced = std::any_of(added.begin(), added.end(), [&](const Resource& r) {
      return r.type == entry.type && r.id == entry.id;
    });
    if (!replaced) merged.push_back({entry.type, entry.id, *reader.Read(entry)});
  }
  // Kept entries come first, then the new ones in their given order: old A, B with new B, C gives
  // A, new B, C.
  merged.insert(merged.end(), added.begin(), added.end());
  return true;
}

// The copy keeps the source's permissions.
bool WriteReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                    const std::vector<std::uint8_t>& bytes, std::string& error) {
  struct stat sourceInfo {};
  // Taken before the target is replaced, because both paths may name one file.
  const mode_t mode = ::stat(source.c_str(), &sourceInfo) == 0 ? sourceInfo.st_mode : 0644;
  const ReplaceResult written = ReplaceFile(target, bytes, mode);
  if (!written) error = written.error;
  return static_cast<bool>(written);
}

}  // namespace

void AppendResourceBlock(std::vector<std::uint8_t>& image, std::span<const Resource> resources) {
  CheckResources(resources);
  // With a 100-byte image and resources of 10 and 5 bytes, start is 100, the offsets are 100 and
  // 110, and the table begins at 115.
  const std::uint64_t start = image.size();
  std::vector<std::uint64_t> offsets;
  for (const Resource& resource : resources) {
    offsets.push_back(image.size());
    image.insert(image.end(), resource.bytes.begin(), resource.bytes.end());
  }
  const std::uint64_t table = image.size();
  for (std::size_t i = 0; i < resources.size(); ++i) AppendRecord(image, resources[i], offsets[i]);
  AppendLittleEndian(image, start);
  AppendLittleEndian(image, table);
  AppendLittleEndian(image, static_cast<std::uint32_t>(resources.size()));
  AppendLittleEndian(image, kResourceBlockVersion);
  image.insert(image.end(), std::begin(kResourceBlockMagic), std::end(kResourceBlockMagic));
}

bool WriteFileWithResources(const std::filesystem::path& source,
                            const std::filesystem::path& target,
                            std::span<const Resource> resources, std::string& error) {
  try {
    // A bad list is refused before the source is even read.
    CheckResources(resources);
    std::vector<std::uint8_t> bytes = ReadWholeFile(source, error);
    if (!error.empty()) return false;
    std::vector<Resource> merged;
    std::uint64_t imageSize = 0;
    if (!MergeResources(bytes, resources, merged, imageSize, error)) {
      error = source.string() + ": " + error;
      return false;
    }
    // Drops the old block; without this the new one would be stacked on top of it.
    bytes.resize(static_cast<std::size_t>(imageSize));
    // Checks again, now over the merged list, so two equal entries carried over from the old block
    // would throw here.
    AppendResourceBlock(bytes, merged);
    return WriteReplacing(source, target, bytes, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace quillon::platform
