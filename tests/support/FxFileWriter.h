#pragma once
// Program (fxp) and bank (fxb) files written field by field, as a host or an older writer makes
// them around a chunk, independently of the plug-in's own writer. Test thread only.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/FourCC.h"

namespace quillon::test {

struct FxFileSpec {
  bool program = true;
  std::string chunkMagic = "CcnK", fxMagic;  // fxMagic empty: the kind's own
  std::int32_t byteSize = 0, version = 1;
  std::string fxId = "QTst";
  std::int32_t numPrograms = 1;
  std::string name;
  std::vector<std::uint8_t> chunk;
  std::int64_t declaredSize = -1;  // -1: the chunk's size
};

inline std::vector<std::uint8_t> WriteFxFileByHand(const FxFileSpec& fields) {
  const std::size_t header = fields.program ? 60 : 160;
  std::vector<std::uint8_t> bytes(header, 0);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  auto four = [](const std::string& t) { return static_cast<std::uint32_t>(MakeFourCC(t)); };
  put(0, four(fields.chunkMagic));
  put(4, static_cast<std::uint32_t>(fields.byteSize));
  put(8, four(fields.fxMagic.empty() ? (fields.program ? "FPCh" : "FBCh") : fields.fxMagic));
  put(12, static_cast<std::uint32_t>(fields.version));
  put(16, four(fields.fxId));
  put(24, static_cast<std::uint32_t>(fields.numPrograms));
  if (fields.program) std::copy(fields.name.begin(), fields.name.end(), bytes.begin() + 28);
  const std::int64_t size = fields.declaredSize < 0 ? static_cast<std::int64_t>(fields.chunk.size())
                                                    : fields.declaredSize;
  put(header - 4, static_cast<std::uint32_t>(size));
  bytes.insert(bytes.end(), fields.chunk.begin(), fields.chunk.end());
  return bytes;
}

}  // namespace quillon::test
