#pragma once
// A parameter's block in the patch memory: int32 count, count values of voice 0 for consecutive
// patches, then (version 852174 only) the int32 automation code and the SysEx text. Values by
// datatype: int and enum int32, float 4 bytes, bool one byte, text a wide string, blob an int32
// size and the bytes; in memory they are the parameter's raw form.
//
// Reading bounds every count and size by the bytes left and raises the archive's exception on
// damaged bytes; nothing is stored until the whole block is read. GUI thread (or the thread of a
// chunk load while the engine is stopped).

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

namespace platform {
class CArchive;
}
class PatchParameter_base;

// The datatypes a block can hold: 0, 1, 4, 6, 8 and 10.
bool IsPatchMemoryDatatype(std::int32_t datatype);
std::vector<std::uint8_t> ReadPatchMemoryValue(platform::CArchive& ar, std::int32_t datatype);
void WritePatchMemoryValue(platform::CArchive& ar, std::int32_t datatype, const std::uint8_t* data,
                           std::int32_t size);

struct PatchValuesRecord {
  std::vector<std::vector<std::uint8_t>> values;
  bool hasAutomation = false;
  std::int32_t automation = -1;
  std::u16string sysex;
};

PatchValuesRecord ReadPatchValuesRecord(platform::CArchive& ar, std::int32_t datatype,
                                        std::int32_t version);
// Voice 0 of the program (-1: of every patch) with the automation code and SysEx text.
void WritePatchValuesRecord(platform::CArchive& ar, PatchParameter_base& parameter,
                            std::int32_t program);
// Stores the values from the first patch of the range (the program, all patches for -1, patch 0
// for a single-patch parameter); values beyond the range are dropped. A bank that gives a
// multi-patch parameter one value gives it to every patch; one that gives fewer values than
// patches changes only the patches it carries. With `notify` the values, the automation code
// and the SysEx text go to the DSP twin and fields 0, 15, 11, 12 are announced.
void ApplyPatchValuesRecord(PatchParameter_base& parameter, const PatchValuesRecord& record,
                            std::int32_t program, bool notify);

}  // namespace quillon
