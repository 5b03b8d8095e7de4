/*
 * Moves one parameter's patch values between the archive and the parameter. Reading and applying
 * are separate steps: ReadPatchValuesRecord fills a PatchValuesRecord, and ApplyPatchValuesRecord
 * later hands it to the parameter, so damaged bytes raise their exception before the parameter is
 * touched. Writing goes straight from the parameter to the archive. Writing and applying share one
 * rule for the patches a program number covers, and reader and writer must keep the same byte
 * layout for each datatype.
 */
#include "patches/PatchValuesBlock.h"

#include <algorithm>

#include "engine/patch/PatchValue.h"
#include "patches/PatchParameter_base.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"

namespace quillon {
namespace {

// The smallest stored form of one value: bool and text one byte (an empty narrow string).
std::size_t minimumValueBytes(std::int32_t datatype) {
  // Bounds a count before memory is reserved for it: 1000 floats need at least 4000 bytes. A blob
  // counts 4 for its size field alone.
  return datatype == kDtBool || datatype == kDtText ? 1 : 4;
}

// The range of patches a load of `program` covers.
void patchRange(const PatchParameter_base& parameter, std::int32_t program, std::int32_t& first,
                std::int32_t& last) {
  // A single-patch parameter uses patch 0 whatever the program, so this test comes first.
  if (parameter.IsSinglePatch()) {
    first = last = 0;
  } else if (program == -1) {
    first = 0;
    last = PatchParameter_base::kPatches - 1;
  } else {
    first = last = program;
  }
}

}  // namespace

bool IsPatchMemoryDatatype(std::int32_t datatype) {
  switch (datatype) {
    case kDtEnum:
    case kDtText:
    case kDtBool:
    case kDtFloat:
    case kDtInt:
    case kDtBlob:
      return true;
    default:
      return false;
  }
}

std::vector<std::uint8_t> ReadPatchMemoryValue(platform::CArchive& ar, std::int32_t datatype) {
  switch (datatype) {
    case kDtBool: {
      std::uint8_t byte = 0;
      ar >> byte;
      return {static_cast<std::uint8_t>(byte != 0)};
    }
    case kDtText: {
      std::u16string text;
      ArchiveReadWstring(ar, text);
      const std::uint8_t* data = RawDataOfWstring(text);
      return {data, data + RawSizeOfWstring(text)};
    }
    case kDtBlob: {
      std::int32_t size = 0;
      ar >> size;
      // Tested before the cast, which would turn -1 into a huge unsigned size.
      if (size < 0) ar.Fail(platform::CArchiveException::genericException, "negative blob size");
      std::vector<std::uint8_t> bytes(ar.CheckCount(static_cast<std::uint64_t>(size), 1));
      ar.ReadBytes(bytes.data(), bytes.size());
      return bytes;
    }
    case kDtEnum:
    case kDtInt:
    case kDtFloat: {
      std::vector<std::uint8_t> bytes(4);
      ar.ReadBytes(bytes.data(), 4);
      return bytes;
    }
    default:
      ar.Fail(platform::CArchiveException::badClass, "unknown parameter datatype");
  }
}

void WritePatchMemoryValue(platform::CArchive& ar, std::int32_t datatype, const std::uint8_t* data,
                           std::int32_t size) {
  if (datatype == kDtText) {
    ArchiveWriteWstring(ar, WstringFromRaw(data, size));
    return;
  }
  // Only a blob carries its size here. Int, enum and float are read back as exactly 4 bytes, so
  // the caller must pass 4 for them or the rest of the block shifts.
  if (datatype == kDtBlob) ar << size;
  if (datatype == kDtBool) {
    // A missing value is written as 0, which keeps the one byte the reader expects.
    ar << static_cast<std::uint8_t>(data && size > 0 && data[0] != 0);
    return;
  }
  if (size > 0) ar.WriteBytes(data, static_cast<std::size_t>(size));
}

PatchValuesRecord ReadPatchValuesRecord(platform::CArchive& ar, std::int32_t datatype,
                                        std::int32_t version) {
  PatchValuesRecord record;
  std::int32_t count = 0;
  ar >> count;
  if (count < 0) ar.Fail(platform::CArchiveException::genericException, "negative value count");
  ar.CheckCount(static_cast<std::uint64_t>(count), minimumValueBytes(datatype));
  record.values.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i)
    record.values.push_back(ReadPatchMemoryValue(ar, datatype));
  // Other versions leave hasAutomation false, and applying such a record keeps the parameter's
  // automation code and SysEx text.
  if (version == 852174) {
    record.hasAutomation = true;
    ar >> record.automation;
    ArchiveReadWstring(ar, record.sysex);
  }
  return record;
}

void WritePatchValuesRecord(platform::CArchive& ar, PatchParameter_base& parameter,
                            std::int32_t program) {
  std::int32_t first = 0, last = 0;
  patchRange(parameter, program, first, last);
  ar << (last - first + 1);
  for (std::int32_t p = first; p <= last; ++p) {
    std::int32_t size = 0;
    const std::uint8_t* data = parameter.ValueData(0, p, size);
    WritePatchMemoryValue(ar, parameter.Datatype(), data, size);
  }
  // Written every time, so a block from here has to be read back as version 852174.
  ar << parameter.Automation();
  ArchiveWriteWstring(ar, parameter.AutomationSysex());
}

void ApplyPatchValuesRecord(PatchParameter_base& parameter, const PatchValuesRecord& record,
                            std::int32_t program, bool notify) {
  std::int32_t first = 0, last = 0;
  patchRange(parameter, program, first, last);
  const auto count = static_cast<std::int32_t>(record.values.size());
  // Stops at the end of the record or of the range, whichever comes first: of three values loaded
  // into program 5 only the first is stored, as 5 + 1 is past last.
  for (std::int32_t i = 0; i < count && first + i <= last; ++i) {
    const auto& value = record.values[static_cast<std::size_t>(i)];
    parameter.LoadValue(first + i, value.data(), static_cast<std::int32_t>(value.size()), notify);
  }
  // A parameter kept single-patch when the bank was written: its one value holds for them all.
  if (program == -1 && count == 1 && parameter.PatchCount() > 1) {
    const auto& value = record.values.front();
    // Starts at 1 because the loop above has already stored the value in patch 0.
    for (std::int32_t p = 1; p < parameter.PatchCount(); ++p)
      parameter.LoadValue(p, value.data(), static_cast<std::int32_t>(value.size()), notify);
  }
  if (record.hasAutomation) parameter.LoadAutomation(record.automation, record.sysex, notify);
  if (notify) parameter.AnnounceLoaded(first, last);
}

}  // namespace quillon
