#pragma once
// Program (fxp) and bank (fxb) files in their opaque-chunk form: a big-endian header and the
// owner's patch memory as one chunk.
//
//   offset  program file                 bank file
//   0       'CcnK'                       'CcnK'
//   4       byteSize, written as 0       byteSize, written as 0
//   8       'FPCh'                       'FBCh'
//   12      version 1                    version 1
//   16      fxID                         fxID
//   20      fxVersion                    fxVersion
//   24      numPrograms 1                numPrograms
//   28      name, 28 bytes, zero-ended   128 bytes zero
//   56      chunk size                   -
//   60      chunk                        -
//   156     -                            chunk size
//   160     -                            chunk
//
// Reading trusts nothing in the file: a header cut short, a chunk size that is negative or runs
// past the end of the file, or a file of another form (a parameter list instead of a chunk) is
// refused. byteSize, version and numPrograms are not read. Reentrant, any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/FourCC.h"

namespace quillon::fxfile {

inline constexpr std::int32_t kChunkMagic = MakeFourCC("CcnK");
inline constexpr std::int32_t kProgramMagic = MakeFourCC("FPCh");
inline constexpr std::int32_t kBankMagic = MakeFourCC("FBCh");
// The generic id: a file of it loads into any project, and a project of it takes any file.
inline constexpr std::int32_t kGenericId = MakeFourCC("QNdt");
inline constexpr std::int32_t kBlankId = MakeFourCC("    ");
inline constexpr std::size_t kProgramHeaderSize = 60;
inline constexpr std::size_t kBankHeaderSize = 160;
inline constexpr std::size_t kNameSize = 28;

struct FxFileHeader {
  std::int32_t fxId = 0;
  std::int32_t fxVersion = 0;
  std::int32_t numPrograms = 1;  // 1 for a program file
  std::u16string name;           // program files only: cut to 27 bytes of the system code page
};

std::vector<std::uint8_t> WriteFxFile(bool program, const FxFileHeader& header,
                                      std::span<const std::uint8_t> chunk);

enum class FxReadError {
  none,
  truncatedHeader,  // shorter than its header
  foreignId,        // another plug-in's file (AcceptsFxId)
  foreignForm,      // not an opaque-chunk file of the kind asked for
  chunkPastEnd,     // the chunk size is negative or runs past the end of the file
};

struct FxReadResult {
  FxReadError error = FxReadError::none;
  std::int32_t fxId = 0;                // set once the header holds it
  std::u16string name;                  // program files only
  std::span<const std::uint8_t> chunk;  // into the bytes read
};

// `ownId` is the reading owner's fxID.
FxReadResult ReadFxFile(std::span<const std::uint8_t> bytes, bool program, std::int32_t ownId);

// A file's fxID is taken when it is the owner's own, four blanks or the generic id, or when the
// owner's own id is the generic one.
bool AcceptsFxId(std::int32_t fileId, std::int32_t ownId);

}  // namespace quillon::fxfile
