// The records of a patch parameter: its project record and its block of the patch memory.

#include <algorithm>

#include "document/docob/CDocOb.h"
#include "patches/PatchParameter_base.h"
#include "patches/PatchValuesBlock.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/IPlug.h"

namespace quillon {

using platform::CArchive;
using platform::CArchiveException;

void PatchParameter_base::Serialize(CArchive& ar) {
  const std::int32_t v = LoadingFileVersion();
  std::int32_t handle = 0;
  ar >> handle;
  SetHandle(handle);
  if (v < 111000) storedHandle_ = handle;
  if (v <= 95310) return;
  // Shared references: the archive owns them, the parameter only points at them.
  plug_ = dynamic_cast<IPlug*>(ar.ReadObject());
  if (v <= 95390) return;
  ArchiveReadWstring(ar, name_);
  if (v <= 95400) return;
  ar >> ignoreProgramChange_ >> automation_;
  if (v >= 111000) ArchiveReadWstring(ar, sysex_);
  if (v <= 95600) return;
  ar >> private_;
  if (v < 111000) {
    parameterId_ = -1;
    return;
  }
  if (v >= 111360) ar >> storedHandleKind_;
  if (v >= 120243) {
    ar >> hostControl_;
  } else if (v == 120242) {
    std::uint8_t skipped = 0;
    ar >> skipped;
  }
  if (v >= 120244) ar >> hostParameterIndex_;
  if (v >= 120290) ar >> persistent_;
  ArchiveReadWstring(ar, hostControlName_);
  ar >> storedHandle_;
  owner_ = dynamic_cast<CDocOb*>(ar.ReadObject());
  std::int32_t voices = 0, patches = 0;
  ar >> parameterId_ >> polyphonic_ >> polyphonicGate_ >> voices >> patches;
  // The value loops below index the storage by these counts: they must match its shape.
  if (voices != (polyphonic_ ? kVoices : 1))
    ar.Fail(CArchiveException::genericException, "parameter voice count does not match its flags");
  if (patches < 1 || patches > kPatches)
    ar.Fail(CArchiveException::genericException, "parameter patch count out of range");
  // A multi-patch parameter stored with fewer patches gets all 128; the patches the file did not
  // hold take patch 0's value, and the ones it held keep theirs.
  const bool widen = !polyphonic_ && !ignoreProgramChange_ && patches < kPatches;
  AllocateStorage(!persistent_, widen ? kPatches : patches);
  if (persistent_) {
    ar.CheckCount(static_cast<std::uint64_t>(voices) * static_cast<std::uint64_t>(patches), 4);
    std::vector<std::uint8_t> bytes;
    for (std::int32_t voice = 0; voice < voices; ++voice) {
      for (std::int32_t patch = 0; patch < patches; ++patch) {
        std::int32_t size = 0;
        ar >> size;
        if (size < 0 || (!IsVariableSize() && size != ValueSize()))
          ar.Fail(CArchiveException::genericException,
                  "parameter value size does not fit its type");
        bytes.resize(ar.CheckCount(static_cast<std::uint64_t>(size), 1));
        ar.ReadBytes(bytes.data(), bytes.size());
        StoreValue(voice, patch, bytes.data(), size);
        if (!widen || patch != 0) continue;
        for (std::int32_t rest = patches; rest < kPatches; ++rest)
          StoreValue(voice, rest, bytes.data(), size);
      }
    }
  }
}

void PatchParameter_base::SerializePatchValues(CArchive& ar, std::int32_t program,
                                               std::int32_t version, bool notify) {
  if (ar.IsStoring()) {
    WritePatchValuesRecord(ar, *this, program);
    return;
  }
  ApplyPatchValuesRecord(*this, ReadPatchValuesRecord(ar, Datatype(), version), program, notify);
}

}  // namespace quillon
