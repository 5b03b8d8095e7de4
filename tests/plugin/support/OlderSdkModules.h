#pragma once
// Older-SDK modules of the test libraries (tests/registry/libraries/TestOlderSdkLibrary.cpp) in a
// play-through project: the libraries' bytes to embed, and a module of one of their types as a
// project stores it. Test thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PlayThroughProjects.h"

namespace quillon::test {

std::vector<std::uint8_t> ReadFile(const char* path);

// The pins both gain modules (and the asker) list: 0 "Signal In", 1 "Gain", 2 "Signal Out",
// 3 "MIDI In", 4 "MIDI Out", 5 "Label".
std::vector<PinLayout> GainPins();

// A module of an older-SDK type as a project stores it: the type's record with the library's
// fields (`index` in the library `file`), the document class of its generation.
ModuleRecord& AddOlder(PlayThroughParts& p, const std::u16string& id, std::int32_t index,
                       const std::u16string& file, std::vector<PinLayout> pins, bool second);
// The same in any structure `top` of the records `r`, taking handles from `handle`.
ModuleRecord& AddOlder(DocumentRecords& r, ModuleRecord& top, std::int32_t& handle,
                       const std::u16string& id, std::int32_t index, const std::u16string& file,
                       std::vector<PinLayout> pins, bool second);

}  // namespace quillon::test
