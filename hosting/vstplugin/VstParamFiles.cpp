/*
 * Writes and reads VST 2 parameter files, either a single program or a bank, as bytes in memory. A
 * bank is a padded header followed by complete program records, each with its own header, name and
 * values, so both forms share PutProgram and the same reading loop. Reading checks each header and
 * count against the bytes left before using them, and an error returns no programs, even those
 * already read.
 */
#include "hosting/vstplugin/VstParamFiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/text/FourCC.h"

namespace quillon::vstfile {
namespace {

constexpr std::int32_t kChunkMagic = MakeFourCC("CcnK");
constexpr std::int32_t kBankMagic = MakeFourCC("FxBk");
constexpr std::int32_t kProgramMagic = MakeFourCC("FxCk");

// Highest byte first, whatever the machine's own order: 0x01020304 is stored as 01 02 03 04.
// GetInt undoes this.
void PutInt(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Does no range check; the caller must know that at + 4 lies within bytes.
std::uint32_t GetInt(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

// 'CcnK', byteSize 0, magic, version 1, id, version, count.
void PutHeader(std::vector<std::uint8_t>& out, std::int32_t magic, std::int32_t fxId,
               std::int32_t fxVersion, std::int32_t count) {
  // Seven words make 28 bytes, which puts the id at offset 16, the count at 24 and a program's
  // name at 28, the offsets used in reading. The byteSize of 0 is not consulted there; lengths
  // come from the counts.
  for (const std::int32_t word : {kChunkMagic, 0, magic, 1, fxId, fxVersion, count})
    PutInt(out, static_cast<std::uint32_t>(word));
}

void PutProgram(std::vector<std::uint8_t>& out, std::int32_t fxId, std::int32_t fxVersion,
                const ProgramValues& program) {
  PutHeader(out, kProgramMagic, fxId, fxVersion, static_cast<std::int32_t>(program.values.size()));
  std::array<std::uint8_t, kNameSize> name{};
  // A long name is cut to kNameSize - 1 bytes, so the zeroed array always keeps a closing zero.
  std::memcpy(name.data(), program.name.data(), std::min(program.name.size(), kNameSize - 1));
  out.insert(out.end(), name.begin(), name.end());
  for (const float value : program.values) PutInt(out, std::bit_cast<std::uint32_t>(value));
}

// A header's form, or the error that refuses the file.
ParamFileError CheckHeader(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size,
                           std::int32_t magic, std::int32_t ownId) {
  // Needs at <= bytes.size(), or the unsigned subtraction would wrap. ReadParamFile keeps to this
  // by checking each record's length before moving past it.
  if (bytes.size() - at < size) return ParamFileError::cutShort;
  if (static_cast<std::int32_t>(GetInt(bytes, at)) != kChunkMagic ||
      static_cast<std::int32_t>(GetInt(bytes, at + 8)) != magic)
    return ParamFileError::foreignForm;
  if (static_cast<std::int32_t>(GetInt(bytes, at + 16)) != ownId) return ParamFileError::foreignId;
  return ParamFileError::none;
}

}  // namespace

std::vector<std::uint8_t> WriteParamFile(bool program, std::int32_t fxId, std::int32_t fxVersion,
                                         std::span<const ProgramValues> programs) {
  std::vector<std::uint8_t> out;
  // Only the first program is written; with none, the result is empty and has no header.
  if (program) {
    if (!programs.empty()) PutProgram(out, fxId, fxVersion, programs.front());
    return out;
  }
  PutHeader(out, kBankMagic, fxId, fxVersion, static_cast<std::int32_t>(programs.size()));
  // Pads with zeros from byte 28 to the full bank header, so the first program starts where
  // ReadParamFile looks for it.
  out.resize(kBankHeaderSize, 0);
  for (const ProgramValues& p : programs) PutProgram(out, fxId, fxVersion, p);
  return out;
}

ParamFileRead ReadParamFile(std::span<const std::uint8_t> bytes, bool program, std::int32_t ownId) {
  ParamFileRead result;
  std::size_t at = 0;
  // A program file has no bank header and is read as one record at offset 0.
  std::uint32_t count = 1;
  if (!program) {
    result.error = CheckHeader(bytes, 0, kBankHeaderSize, kBankMagic, ownId);
    if (result.error != ParamFileError::none) return result;
    count = GetInt(bytes, 24);
    at = kBankHeaderSize;
    // Each program needs its header at least: a count the file cannot hold is refused.
    if (count > (bytes.size() - at) / kProgramHeaderSize) return {ParamFileError::cutShort, {}};
  }
  // A bank with a count of 0 skips the loop and is a valid, empty result. Bytes after the last
  // program are ignored.
  for (std::uint32_t i = 0; i < count; ++i) {
    result.error = CheckHeader(bytes, at, kProgramHeaderSize, kProgramMagic, ownId);
    if (result.error != ParamFileError::none) return {result.error, {}};
    const std::uint32_t numParams = GetInt(bytes, at + 24);
    const std::size_t start = at + kProgramHeaderSize;
    // Dividing the space left avoids an overflow that multiplying could cause: 0x40000000 * 4 is 0
    // in 32 bits and would pass. It also bounds the resize below by the file's real size.
    if (numParams > (bytes.size() - start) / 4) return {ParamFileError::cutShort, {}};
    ProgramValues p;
    const char* name = reinterpret_cast<const char*>(bytes.data() + at + 28);
    // A name that fills its whole field has no closing zero, so the search stops at kNameSize.
    p.name.assign(name, strnlen(name, kNameSize));
    p.values.resize(numParams);
    for (std::uint32_t j = 0; j < numParams; ++j)
      p.values[j] = std::bit_cast<float>(GetInt(bytes, start + 4 * j));
    result.programs.push_back(std::move(p));
    // The next record follows directly after the values: with 10 parameters, 40 bytes past start.
    at = start + 4 * std::size_t{numParams};
  }
  return result;
}

}  // namespace quillon::vstfile
