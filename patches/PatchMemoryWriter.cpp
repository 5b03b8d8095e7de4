// The patch manager's records: the patch-memory block it writes and its project record.

#include "engine/patch/PersistanceRegister.h"
#include "patches/CPatchManager.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"

namespace quillon {

using platform::CArchive;
using platform::CArchiveException;

namespace {

// Editor-side classes a project record may name; the others (DSP classes) must not be made here.
bool isEditorClassId(std::int32_t id) {
  switch (id) {
    case 0:
    case 1:
    case 4:
    case 6:
    case 8:
    case 10:
    case 25:
    case 26:
    case 27:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CPatchManager::SavePatchMemory(CArchive& ar, bool preset) {
  // Gathered first because the count precedes the handles, and because the reader pairs the nth
  // handle with the nth value block: both loops below must walk this one list in the same order.
  std::vector<PatchParameter_base*> persistent;
  for (const auto& [key, parameter] : parameters_)
    if (parameter->IsPersistent() && parameter->Datatype() >= 0)
      persistent.push_back(parameter.get());
  ar << kPatchMemoryVersion << static_cast<std::int32_t>(persistent.size());
  for (PatchParameter_base* parameter : persistent) ar << parameter->GetHandle();
  ar << (preset ? 1 : kPrograms);
  if (preset) {
    ArchiveWriteWstring(ar, GetProgramName(-1));
  } else {
    for (std::int32_t p = 0; p < kPrograms; ++p) ArchiveWriteWstring(ar, GetProgramName(p));
  }
  for (PatchParameter_base* parameter : persistent) {
    // The datatype lets the reader consume and drop the block of a parameter it cannot match.
    ar << parameter->Datatype();
    // A preset holds the values of the current program, but the reader applies them to whichever
    // program is current at load.
    parameter->SerializePatchValues(ar, preset ? program_ : -1, kPatchMemoryVersion, false);
  }
}

std::vector<std::uint8_t> CPatchManager::SavePatchMemory(bool preset) {
  CArchive ar(CArchive::store);
  SavePatchMemory(ar, preset);
  return ar.TakeBytes();
}

void CPatchManager::Serialize(CArchive& ar) {
  // The version of the file being loaded decides which fields are present, so each read must keep
  // its place in the stream.
  const std::int32_t v = LoadingFileVersion();
  ar >> program_;
  if (program_ < 0 || program_ >= kPrograms)
    ar.Fail(CArchiveException::genericException, "current program out of range");
  if (v > 110999) {
    ar >> midiChannel_;
    std::uint8_t skippedByte = 0;
    std::int32_t skipped = 0;
    // Reached only by version 111000, which holds one byte here. Versions 111001 to 120239 hold
    // one int32, or three from 120210 on; all are read and dropped to keep the stream in step.
    if (v < 111001) {
      ar >> skippedByte;
    } else if (v < 120240) {
      ar >> skipped;
      if (v > 120209) ar >> skipped >> skipped;
    }
  }
  std::int32_t count = 0;
  ar >> count;
  if (count < 0) ar.Fail(CArchiveException::genericException, "negative program name count");
  // An entry takes at least five bytes, four for the program number and one for the text, so a
  // count of 100 needs 500.
  ar.CheckCount(static_cast<std::uint64_t>(count), 5);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t program = 0;
    std::u16string name;
    ar >> program;
    ArchiveReadWstring(ar, name);
    storeProgramName(program, name);
  }
  if (v < 95311) return;
  // Versions 95311 to 95320 store a count, though a negative class id ends their list early too.
  const bool counted = v <= 95320;
  std::int32_t parameterCount = 0;
  if (counted) {
    ar >> parameterCount;
    if (parameterCount < 0)
      ar.Fail(CArchiveException::genericException, "negative parameter count");
    ar.CheckCount(static_cast<std::uint64_t>(parameterCount), 4);
  }
  // Later versions end the list with a negative class id; every pass consumes bytes.
  for (std::int32_t i = 0; !counted || i < parameterCount; ++i) {
    std::int32_t classId = 0;
    ar >> classId;
    if (classId < 0) break;
    auto parameter = isEditorClassId(classId)
                         ? PersistanceRegisterMap::Instance().CreateAs<PatchParameter_base>(classId)
                         : nullptr;
    // No length precedes a parameter's data, so one that cannot be created cannot be skipped and
    // the load fails.
    if (!parameter) ar.Fail(CArchiveException::badClass, "unknown patch parameter class");
    // Read in full before insert, so a parameter whose bytes raise an exception is never added.
    parameter->Serialize(ar);
    parameter->SetManager(this);
    insert(std::move(parameter));
  }
}

}  // namespace quillon
