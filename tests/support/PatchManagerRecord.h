#pragma once
// A stored patch manager for test projects (DocumentRecords' ModuleRecord::patchManager): program
// 1 named "Second", MIDI channel -1, and one float parameter "Cutoff" (handle 31, range 0..100)
// owned by `owner`, whose program p holds p / 4. Test thread only.

#include <cstdint>

#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::test {

using namespace quillon::projectwriter;

inline constexpr std::int32_t kRecordCutoffHandle = 31;

ArchiveObject& PatchManagerRecord(ArchiveModel& model, const ArchiveObject* owner);

}  // namespace quillon::test
