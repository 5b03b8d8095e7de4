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

inline std::vector<std::uint8_t> WriteFxFileByHand(const FxFileSpec& spec) {
  const std::size_t header = spec.program ? 60 : 160;
  std::vector<std::uint8_t> bytes(header, 0);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  auto four = [](const std::string& t) { return static_cast<std::uint32_t>(MakeFourCC(t)); };
  put(0, four(spec.chunkMagic));
  put(4, static_cast<std::uint32_t>(spec.byteSize));
  put(8, four(spec.fxMagic.empty() ? (spec.program ? "FPCh" : "FBCh") : spec.fxMagic));
  put(12, static_cast<std::uint32_t>(spec.version));
  put(16, four(spec.fxId));
  put(24, static_cast<std::uint32_t>(spec.numPrograms));
  if (spec.program) std::copy(spec.name.begin(), spec.name.end(), bytes.begin() + 28);
  const std::int64_t size =
      spec.declaredSize < 0 ? static_cast<std::int64_t>(spec.chunk.size()) : spec.declaredSize;
  put(header - 4, static_cast<std::uint32_t>(size));
  bytes.insert(bytes.end(), spec.chunk.begin(), spec.chunk.end());
  return bytes;
}

}  // namespace quillon::test
