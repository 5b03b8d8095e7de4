#pragma once
// A stored patch manager for test projects (DocumentRecords' ModuleRecord::patchManager): program
// 1 named "Second", MIDI channel -1, and one float parameter "Cutoff" (handle 31, range 0..100)
// owned by `owner`, whose program p holds p / 4; with `programOwner`, the Program host control
// (handle 32) too, owned by that structure and public. Test thread only.

#include <cstdint>
#include <string>

#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::test {

using namespace quillon::projectwriter;

inline constexpr std::int32_t kRecordCutoffHandle = 31;

ArchiveObject& PatchManagerRecord(ArchiveModel& model, const ArchiveObject* owner,
                                  const ArchiveObject* programOwner = nullptr);

// A stored patch manager (program 0, every MIDI channel) whose one parameter is the text
// parameter 0 of `owner`, `name`, as file-name and text pins keep theirs: private, persistent,
// ignoring program changes, `text` in its one patch, with the file extension `extension`.
ArchiveObject& TextParameterRecord(ArchiveModel& model, const ArchiveObject* owner,
                                   std::int32_t handle, const std::u16string& name,
                                   const std::u16string& text, const std::u16string& extension);

}  // namespace quillon::test
