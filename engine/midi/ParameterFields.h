#pragma once
// Datatype and byte size of each field of a patch parameter (0 Value ... 17 host parameter
// index). Datatype -1 stands for the parameter's own value datatype; size -1 is not fixed by the
// field, 0 marks a variable-size text. Unknown fields give -1 for both. Any thread.

#include <cstdint>

namespace quillon {

std::int32_t ParameterFieldDatatype(std::int32_t field);
std::int32_t ParameterFieldSize(std::int32_t field);

}  // namespace quillon
