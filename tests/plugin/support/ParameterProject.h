#pragma once
// A project for quillon.so whose top structure "Knobs" publishes many float patch parameters
// (range 0..100, persistent, one value per program) and, through a "QN Patch Automator", the
// project's programs. Parameter i is owned by its own "Denormal Cleaner" module (the modules
// stand in the structure in parameter order) and holds i + p in program p. Test thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::test {

struct ParameterProjectOptions {
  std::int32_t parameters = 9;
  bool likeNamed = false;  // every parameter is named "Level"; else "Knob 1", "Knob 2"...
  std::int32_t programCount = 8;
  std::u16string uniqueId = u"QnKn";
};

// The value parameter i holds in program p before anyone changes it.
inline float StoredKnobValue(std::int32_t parameter, std::int32_t program) {
  return static_cast<float>(parameter + program);
}

std::vector<std::uint8_t> WriteParameterProject(const ParameterProjectOptions& options = {});

}  // namespace quillon::test
