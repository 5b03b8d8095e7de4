#pragma once
// The plug pairs of a project's top structure, for the whole projects the tests write.

#include <cstdint>

#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

// A plug on the structure's boundary and its partner on the IO module inside, facing the other way.
inline projectwriter::PlugRecord& BoundaryPlug(projectwriter::DocumentRecords& r,
                                               projectwriter::ModuleRecord& structure,
                                               projectwriter::ModuleRecord& io,
                                               std::uint16_t direction, std::uint16_t datatype) {
  auto& outer = r.AddIoPlug(structure, direction, datatype);
  auto& inner = r.AddIoPlug(io, direction == 0 ? 1 : 0, datatype);
  projectwriter::DocumentRecords::Pair(outer, inner);
  return inner;
}

}  // namespace quillon::test
