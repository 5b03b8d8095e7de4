/*
 * Converts between a patch-memory chunk and the bytes of a program or bank file. WriteFxFile fills
 * a zeroed header and appends the chunk. ReadFxFile tests length, id, form and chunk bounds in
 * that order and stops at the first failure, so later fields are read only after the earlier tests
 * passed. The chunk it returns is a view, so the caller's bytes must outlive the result.
 */
#include "patches/files/FxpFxb.h"

#include <algorithm>

#include "engine/text/CodePages.h"

namespace quillon::fxfile {
namespace {

void PutBigEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
  // Unsigned, so the shifts are well defined for negative values too. The value 60 is stored as 00
  // 00 00 3C.
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::int32_t GetBigEndian(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | bytes[offset + i];
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::vector<std::uint8_t> WriteFxFile(bool program, const FxFileHeader& header,
                                      std::span<const std::uint8_t> chunk) {
  const std::size_t headerSize = program ? kProgramHeaderSize : kBankHeaderSize;
  std::vector<std::uint8_t> bytes(headerSize, 0);
  PutBigEndian(bytes, 0, kChunkMagic);
  PutBigEndian(bytes, 8, program ? kProgramMagic : kBankMagic);
  PutBigEndian(bytes, 12, 1);
  PutBigEndian(bytes, 16, header.fxId);
  PutBigEndian(bytes, 20, header.fxVersion);
  PutBigEndian(bytes, 24, program ? 1 : header.numPrograms);
  // For a bank the area from byte 28 keeps the zeros the vector was created with.
  if (program) {
    char name[kNameSize] = {};
    WstringToAnsiBuffer(header.name, name, static_cast<std::int32_t>(kNameSize));
    std::copy(name, name + kNameSize, bytes.begin() + 28);
  }
  // Both kinds keep the chunk size in the last four header bytes: 60 - 4 = 56 for a program, 160 -
  // 4 = 156 for a bank.
  PutBigEndian(bytes, headerSize - 4, static_cast<std::int32_t>(chunk.size()));
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  return bytes;
}

FxReadResult ReadFxFile(std::span<const std::uint8_t> bytes, bool program, std::int32_t ownId) {
  FxReadResult result;
  // The id is checked on the first 60 bytes, as for either kind; a bank needs all 160 after.
  if (bytes.size() < kProgramHeaderSize) {
    result.error = FxReadError::truncatedHeader;
    return result;
  }
  // Stored before any test that can refuse the file's id or form, because the caller shows it in
  // its message.
  result.fxId = GetBigEndian(bytes, 16);
  if (!AcceptsFxId(result.fxId, ownId)) {
    result.error = FxReadError::foreignId;
    return result;
  }
  if (GetBigEndian(bytes, 0) != kChunkMagic ||
      GetBigEndian(bytes, 8) != (program ? kProgramMagic : kBankMagic)) {
    result.error = FxReadError::foreignForm;
    return result;
  }
  const std::size_t headerSize = program ? kProgramHeaderSize : kBankHeaderSize;
  if (bytes.size() < headerSize) {
    result.error = FxReadError::truncatedHeader;
    return result;
  }
  const std::int32_t chunkSize = GetBigEndian(bytes, headerSize - 4);
  // The subtraction cannot wrap, since the header length was checked above. A program file of 100
  // bytes may declare at most 40; bytes after the chunk are ignored.
  if (chunkSize < 0 || static_cast<std::size_t>(chunkSize) > bytes.size() - headerSize) {
    result.error = FxReadError::chunkPastEnd;
    return result;
  }
  if (program) {
    const auto* name = reinterpret_cast<const char*>(bytes.data() + 28);
    // The search ends at the field's end, so a name without a zero is taken as all 28 bytes.
    result.name =
        AnsiStringToWstring(std::string_view(name, std::find(name, name + kNameSize, '\0') - name));
  }
  result.chunk = bytes.subspan(headerSize, static_cast<std::size_t>(chunkSize));
  return result;
}

bool AcceptsFxId(std::int32_t fileId, std::int32_t ownId) {
  return fileId == ownId || fileId == kBlankId || fileId == kGenericId || ownId == kGenericId;
}

}  // namespace quillon::fxfile
