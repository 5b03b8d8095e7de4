#pragma once
// Program (fxp) and bank (fxb) files in their parameter-list form, for hosted plug-ins whose
// programs are not chunks. Every number big-endian:
//
//   bank: 'CcnK', byteSize 0, 'FxBk', version 1, fxID, fxVersion, numPrograms, 128 bytes zero
//         (156 bytes), then numPrograms programs;
//   program: 'CcnK', byteSize 0, 'FxCk', version 1, fxID, fxVersion, numParams, the name in 28
//         bytes zero-ended (56 bytes), then numParams float32 values.
//
// A program file is one program. Reading checks the whole file before anything is used: the
// 'CcnK' magic and the form of every header, every fxID against the owner's, and that every
// program's values lie inside the file. Reentrant, any thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillon::vstfile {

inline constexpr std::size_t kBankHeaderSize = 156;
inline constexpr std::size_t kProgramHeaderSize = 56;
inline constexpr std::size_t kNameSize = 28;

struct ProgramValues {
  std::string name;  // as the plug-in gives it; cut to 27 bytes when written
  std::vector<float> values;
  bool operator==(const ProgramValues&) const = default;
};

// `program`: one program file of programs[0]; otherwise a bank of them all.
std::vector<std::uint8_t> WriteParamFile(bool program, std::int32_t fxId, std::int32_t fxVersion,
                                         std::span<const ProgramValues> programs);

enum class ParamFileError { none, cutShort, foreignForm, foreignId };

struct ParamFileRead {
  ParamFileError error = ParamFileError::none;
  std::vector<ProgramValues> programs;
};

ParamFileRead ReadParamFile(std::span<const std::uint8_t> bytes, bool program, std::int32_t ownId);

}  // namespace quillon::vstfile
