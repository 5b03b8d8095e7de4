/*
 * Both queries read one constant table through a range-checked lookup, so a negative or too large
 * field code gets a shared fallback entry instead of reading outside the array.
 */
#include "engine/midi/ParameterFields.h"

#include <iterator>

namespace quillon {
namespace {

struct FieldType {
  std::int32_t datatype;
  std::int32_t size;
};

// Datatypes: 1 text, 4 bool, 6 float, 8 int; indexed by field code.
constexpr FieldType kFields[] = {
    {-1, -1}, {1, -1}, {1, -1}, {1, -1}, {8, 4},   {-1, -1}, {-1, -1}, {1, -1}, {1, 0},
    {4, 1},   {4, 1},  {8, 4},  {1, -1}, {-1, -1}, {4, 1},   {6, 4},   {4, 1},  {8, 4},
};

constexpr FieldType kUnknown = {-1, -1};

// Codes 0 to 17 index the table, 18 gives kUnknown; both are static, so the reference stays valid.
const FieldType& fieldType(std::int32_t field) {
  return field >= 0 && field < static_cast<std::int32_t>(std::size(kFields)) ? kFields[field]
                                                                             : kUnknown;
}

}  // namespace

std::int32_t ParameterFieldDatatype(std::int32_t field) { return fieldType(field).datatype; }

std::int32_t ParameterFieldSize(std::int32_t field) { return fieldType(field).size; }

}  // namespace quillon
