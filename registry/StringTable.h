#pragma once
// The string table compiled into the plug-in: display names and groups of module types by
// string id. Any thread.

#include <cstdint>
#include <string>

namespace quillon {

// The text of a string id; empty when the table has none.
std::u16string LoadResourceText(std::int32_t id);

}  // namespace quillon
