#pragma once
// The pin tables the registry holds for module types. A project addresses pins by index, so
// order, names, datatypes, defaults, metadata and flags must be exactly those of the types'
// definitions.

#include <cstdint>
#include <vector>

namespace quillon::test {

struct Pin {
  const char16_t* name;
  std::int32_t direction;
  std::int32_t datatype;
  const char16_t* defaultText;
  const char16_t* metadata;
  std::uint32_t flags;
  const char16_t* notes = nullptr;  // checked when given
};

struct Table {
  const char16_t* id;
  std::int32_t flags;
  std::vector<Pin> pins;
};

// Fails the test where the registered type of `table.id` differs from the table.
void ExpectPinTable(const Table& table);

}  // namespace quillon::test
