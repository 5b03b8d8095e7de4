// Reading a patch-memory block (the plug-in's chunk, the payload of program and bank files) of
// every version still read. The whole block is read into a plan first; only a block read to its
// end (or to the defined stop of version 852171) is applied, so damaged bytes change nothing.
//
// | version | after the version int32                                                        |
// | 852154  | B; B ids; names; B old-style blocks taken in list order                         |
// | 852170  | B; B ids; names; B old-style blocks (by old-style index, else searched)          |
// | 852171  | B; N; B+N ids; names; B old-style; N new-style blocks without datatype           |
// | 852172  | as 852171, each new-style block preceded by its datatype                         |
// | 852173  | N; N handles; names; N x {datatype; values}                                      |
// | 852174  | as 852173, each block ending with the automation code and the SysEx text         |
// | 852218  | B; B parameter names; names; B old-style blocks matched by name                  |
// Old-style (indexed) parameters are those whose stored-handle kind is not 0; their old-style
// index is their stored handle.

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/patch/PatchValue.h"
#include "engine/text/EnumList.h"
#include "engine/text/NumberText.h"
#include "patches/CPatchManager.h"
#include "patches/IPatchOwner.h"
#include "patches/PatchParameter.h"
#include "patches/PatchValuesBlock.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/gui/MessageBox.h"

namespace quillon {

using platform::CArchive;
using platform::CArchiveException;

class PatchMemoryReader {
 public:
  PatchMemoryReader(CPatchManager& manager, bool preset) : manager_(manager), preset_(preset) {}

  // False for a version that is not read. Damaged bytes raise the archive's exception.
  bool Read(CArchive& ar);
  void Commit();

 private:
  struct Action {
    PatchParameter_base* parameter = nullptr;
    bool isRecord = false;
    PatchValuesRecord record;
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> values;
  };

  std::int32_t readCount(CArchive& ar, std::size_t minimumBytesEach);
  void readNames(CArchive& ar);
  void readOldStyle(CArchive& ar, std::int32_t count);
  void readNewStyle(CArchive& ar, std::int32_t count);
  PatchParameter_base* findOldStyle(std::size_t index);
  PatchParameter_base* findNewStyle(std::int32_t id) const;
  void readEnumValues(CArchive& ar, PatchParameter_base* parameter);

  CPatchManager& manager_;
  bool preset_;
  std::int32_t version_ = 0;
  std::vector<std::int32_t> ids_;
  std::vector<std::u16string> oldNames_;
  std::vector<PatchParameter_base*> oldList_;
  std::size_t oldCursor_ = 0;
  // Programs the block holds values for: one (a preset) or the count of its names.
  std::int32_t blockPrograms_ = 0;
  std::vector<std::pair<std::int32_t, std::u16string>> names_;
  std::vector<Action> actions_;
  bool unknownOldParameter_ = false;
};

std::int32_t PatchMemoryReader::readCount(CArchive& ar, std::size_t minimumBytesEach) {
  std::int32_t count = 0;
  ar >> count;
  if (count < 0) ar.Fail(CArchiveException::genericException, "negative count in patch memory");
  ar.CheckCount(static_cast<std::uint64_t>(count), minimumBytesEach);
  return count;
}

bool PatchMemoryReader::Read(CArchive& ar) {
  ar >> version_;
  if (!IsReadPatchMemoryVersion(version_)) return false;
  const bool oldStyleCount =
      version_ == 852154 || (version_ >= 852170 && version_ <= 852172) || version_ == 852218;
  const std::int32_t oldCount = oldStyleCount ? readCount(ar, 1) : 0;
  const std::int32_t newCount = version_ >= 852171 && version_ <= 852174 ? readCount(ar, 4) : 0;
  if (version_ == 852218) {
    oldNames_.resize(static_cast<std::size_t>(oldCount));
    for (auto& name : oldNames_) ArchiveReadWstring(ar, name);
  } else {
    ids_.resize(ar.CheckCount(static_cast<std::uint64_t>(oldCount) + newCount, 4));
    for (auto& id : ids_) ar >> id;
  }
  readNames(ar);
  if (oldCount > 0) readOldStyle(ar, oldCount);
  readNewStyle(ar, newCount);
  return true;
}

void PatchMemoryReader::readNames(CArchive& ar) {
  // Every stored name is read, whatever the mode, so the blocks after them stay in step.
  blockPrograms_ = readCount(ar, 1);
  for (std::int32_t i = 0; i < blockPrograms_; ++i) {
    std::u16string name;
    ArchiveReadWstring(ar, name);
    if (preset_ && i == 0) names_.emplace_back(-1, name);
    if (!preset_ && i < CPatchManager::kPrograms) names_.emplace_back(i, name);
  }
}

PatchParameter_base* PatchMemoryReader::findOldStyle(std::size_t index) {
  if (version_ == 852154) return oldCursor_ < oldList_.size() ? oldList_[oldCursor_++] : nullptr;
  const auto matches = [&](const PatchParameter_base* p) {
    return version_ == 852218 ? p->Name() == oldNames_[index] : p->StoredHandle() == ids_[index];
  };
  if (oldCursor_ < oldList_.size() && matches(oldList_[oldCursor_])) return oldList_[oldCursor_++];
  const auto found = std::find_if(oldList_.begin(), oldList_.end(), matches);
  if (found == oldList_.end()) return nullptr;
  oldCursor_ = static_cast<std::size_t>(found - oldList_.begin()) + 1;
  return *found;
}

void PatchMemoryReader::readOldStyle(CArchive& ar, std::int32_t count) {
  for (PatchParameter_base* p : manager_.ParameterList())
    if (p->StoredHandleKind() != 0) oldList_.push_back(p);
  std::stable_sort(oldList_.begin(), oldList_.end(),
                   [](const auto* a, const auto* b) { return a->Name() < b->Name(); });
  ar.CheckCount(static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(blockPrograms_), 1);
  for (std::int32_t i = 0; i < count; ++i) {
    Action action;
    action.parameter = findOldStyle(static_cast<std::size_t>(i));
    for (std::int32_t slot = 0; slot < blockPrograms_; ++slot) {
      std::u16string text;
      ArchiveReadWstring(ar, text);
      const std::int32_t program = preset_ ? manager_.GetProgram() : slot;
      if (!action.parameter || (preset_ && slot > 0) || program >= action.parameter->PatchCount())
        continue;
      std::vector<std::uint8_t> raw;
      const std::int32_t type = action.parameter->Datatype();
      if (type == 0 || type == 8) {
        const std::int32_t value = StringToInt(text, 10);
        raw.assign(reinterpret_cast<const std::uint8_t*>(&value),
                   reinterpret_cast<const std::uint8_t*>(&value) + 4);
      } else if (type == 6) {
        const float value = StringToFloat(text);
        raw.assign(reinterpret_cast<const std::uint8_t*>(&value),
                   reinterpret_cast<const std::uint8_t*>(&value) + 4);
      } else if (type == 1) {
        raw.assign(RawDataOfWstring(text), RawDataOfWstring(text) + RawSizeOfWstring(text));
      } else {
        continue;
      }
      action.values.emplace_back(program, std::move(raw));
    }
    if (action.parameter) actions_.push_back(std::move(action));
  }
}

PatchParameter_base* PatchMemoryReader::findNewStyle(std::int32_t id) const {
  for (PatchParameter_base* p : manager_.ParameterList()) {
    if (!IsPatchMemoryDatatype(p->Datatype())) continue;
    if (version_ >= 852173 ? p->GetHandle() == id
                           : p->StoredHandleKind() == 0 && p->StoredHandle() == id)
      return p;
  }
  return nullptr;
}

void PatchMemoryReader::readEnumValues(CArchive& ar, PatchParameter_base* parameter) {
  const std::int32_t count = readCount(ar, 2);
  Action action;
  action.parameter = parameter;
  const auto* typed = dynamic_cast<PatchParameterEnum*>(parameter);
  const std::int32_t first = preset_ ? manager_.GetProgram() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int16_t stored = 0;
    ar >> stored;
    std::int32_t value = stored;
    const std::int32_t program = first + i;
    if (!typed || (preset_ && i > 0) || program >= parameter->PatchCount()) continue;
    const std::u16string& list = typed->Metadata().GetEnumList();
    if (value == 0 && !IsValueInEnumList(list, 0)) value = EnumListFirstValue(list);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    action.values.emplace_back(program, std::vector<std::uint8_t>(bytes, bytes + 4));
  }
  if (typed) actions_.push_back(std::move(action));
}

void PatchMemoryReader::readNewStyle(CArchive& ar, std::int32_t count) {
  const auto oldCount = ids_.size() - static_cast<std::size_t>(count);
  for (std::int32_t j = 0; j < count; ++j) {
    PatchParameter_base* parameter = findNewStyle(ids_[oldCount + static_cast<std::size_t>(j)]);
    const bool hasDatatype = version_ >= 852172;
    std::int32_t datatype = -1;
    if (hasDatatype) ar >> datatype;
    if (parameter && (!hasDatatype || datatype == parameter->Datatype())) {
      if (version_ >= 852173 || parameter->Datatype() != 0) {
        Action action;
        action.parameter = parameter;
        action.isRecord = true;
        action.record = ReadPatchValuesRecord(ar, parameter->Datatype(), version_);
        actions_.push_back(std::move(action));
      } else {
        readEnumValues(ar, parameter);
      }
    } else if (version_ == 852172 && datatype == 0) {
      readEnumValues(ar, nullptr);
    } else if (hasDatatype) {
      // Read as a block of its datatype and dropped; a datatype no block has cannot be skipped.
      ReadPatchValuesRecord(ar, datatype, version_);
    } else {
      unknownOldParameter_ = true;
      return;
    }
  }
}

void PatchMemoryReader::Commit() {
  for (const auto& [program, name] : names_) manager_.SetProgramName(name, program);
  const std::int32_t program = preset_ ? manager_.GetProgram() : -1;
  for (const Action& action : actions_) {
    if (action.isRecord) {
      ApplyPatchValuesRecord(*action.parameter, action.record, program, true);
      continue;
    }
    for (const auto& [patch, raw] : action.values)
      action.parameter->LoadValue(patch, raw.data(), static_cast<std::int32_t>(raw.size()), true);
    action.parameter->AnnounceLoaded(preset_ ? program : 0,
                                     preset_ ? program : std::max(blockPrograms_ - 1, 0));
  }
  if (unknownOldParameter_) platform::MessageBox(kOldPatchMemoryMessage, platform::MB_OK);
  if (manager_.Owner()) manager_.Owner()->UpdateHostDisplay();
}

bool IsReadPatchMemoryVersion(std::int32_t version) {
  return version == 852154 || (version >= 852170 && version <= kPatchMemoryVersion) ||
         version == 852218;
}

bool CPatchManager::LoadPatchMemory(CArchive& ar, bool preset) {
  PatchMemoryReader reader(*this, preset);
  // A damaged block raises the archive's exception here, before anything changed.
  if (!reader.Read(ar)) return false;
  reader.Commit();
  if (owner_ && owner_->HasEngine() && !owner_->GetDspQueue()) dspPending_ = true;
  return true;
}

void CPatchManager::SendPendingValuesToDsp() {
  if (!dspPending_ || !owner_ || !owner_->GetDspQueue()) return;
  dspPending_ = false;
  for (auto& [key, parameter] : parameters_)
    if (parameter->HasDspTwin()) parameter->SendLoadedValuesToDsp();
}

bool CPatchManager::LoadPatchMemory(const std::uint8_t* data, std::size_t size, bool preset) {
  try {
    CArchive ar(std::span<const std::uint8_t>(data, data ? size : 0));
    return LoadPatchMemory(ar, preset);
  } catch (const std::exception&) {
    // A damaged or truncated block, or one too large to hold: nothing was changed.
    return false;
  }
}

}  // namespace quillon
