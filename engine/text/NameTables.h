#pragma once
// The name tables of the module-description vocabulary: datatypes, automation (controller) types
// and parameter fields. Names are narrow and compared exactly (case-sensitive). Reentrant, any
// thread.

#include <cstdint>
#include <string_view>

namespace quillon {

// `code` is first set to the table's default (datatype 6, automation type -1, field 0). An empty
// name keeps the default and answers true; a known name sets its code and answers true; an
// unknown name answers false.
bool DatatypeFromName(std::string_view name, std::int32_t& code);
bool AutomationTypeFromName(std::string_view name, std::int32_t& code);
bool ParameterFieldFromName(std::string_view name, std::int32_t& code);

// The name of the first table entry with the code, "" when none (datatype 5 gives "float").
std::string_view DatatypeToName(std::int32_t code);
std::string_view AutomationTypeToName(std::int32_t code);
std::string_view ParameterFieldToName(std::int32_t code);

}  // namespace quillon
