#pragma once
// Project trees that the loader must refuse, each damaged in one way, for the document tests
// and the fuzz seeds: the root holds A ("Doc Source") wired to B ("Doc Thru"), then one fault.
// Test thread only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

using namespace quillon::projectwriter;

std::vector<PinLayout> SourcePins();
std::vector<PinLayout> ThruPins();
std::vector<PinLayout> SinkPins();

struct DamagedProject {
  const char* name;
  const char* message;  // a part of the refusal's text
  std::vector<std::uint8_t> (
      *write)();  // the tree bytes (root and type list) at the current version
};

std::span<const DamagedProject> DamagedProjects();

// The sound project every case starts from.
std::vector<std::uint8_t> SoundChainProject();
// The sound project with a module "L" of "Doc Thru" that stores a third pin "Extra" (an output,
// default "3") the registered type lacks.
std::vector<std::uint8_t> PinTheTypeLacksProject();

}  // namespace quillon::test
