/*
 * Translates between names and numeric codes by scanning small constant tables from the top. The
 * public functions choose the table and, for name lookups, the default code; fromName and toName
 * do the search, and the first matching row wins.
 */
#include "engine/text/NameTables.h"

#include <span>

namespace quillon {
namespace {

struct NameCode {
  std::string_view name;
  std::int32_t code;
};

// Order matters: the first "float" row wins a name lookup, so code 5 (audio) is never named.
constexpr NameCode kDatatypes[] = {
    {"float", 6}, {"float", 5}, {"int", 8},  {"string", 1}, {"blob", 10},
    {"midi", 2},  {"bool", 4},  {"enum", 0}, {"double", 3},
};

// Names and codes are both unique here, so a code survives the trip to its name and back.
constexpr NameCode kAutomationTypes[] = {
    {"CC", 2},
    {"RPN", 3},
    {"NRPN", 4},
    {"Voice/Trigger", 24},
    {"Voice/Gate", 20},
    {"Voice/Pitch", 19},
    {"Voice/VelocityKeyOn", 21},
    {"Voice/VelocityKeyOff", 22},
    {"Voice/Aftertouch", 23},
    {"Voice/Active", 25},
    {"Bender", 6},
    {"ChannelPressure", 7},
};

// Code 2 has no row, so its name comes back empty.
constexpr NameCode kParameterFields[] = {
    {"Value", 0},         {"ShortName", 1},     {"MenuItems", 3},
    {"MenuSelection", 4}, {"RangeMinimum", 5},  {"RangeMaximum", 6},
    {"EnumList", 7},      {"FileExtension", 8}, {"IgnoreProgramChange", 9},
    {"Private", 10},      {"Automation", 11},   {"Automation Sysex", 12},
    {"Default", 13},      {"Grab", 14},         {"Normalized", 15},
};

bool fromName(std::span<const NameCode> table, std::int32_t fallback, std::string_view name,
              std::int32_t& code) {
  // Set before the search, so the caller's variable holds the default even when the answer is
  // false.
  code = fallback;
  if (name.empty()) return true;
  for (const auto& row : table) {
    if (row.name == name) {
      code = row.code;
      return true;
    }
  }
  return false;
}

// The views returned point into string literals and stay valid for the life of the program.
std::string_view toName(std::span<const NameCode> table, std::int32_t code) {
  for (const auto& row : table)
    if (row.code == code) return row.name;
  return {};
}

}  // namespace

bool DatatypeFromName(std::string_view name, std::int32_t& code) {
  return fromName(kDatatypes, 6, name, code);
}

bool AutomationTypeFromName(std::string_view name, std::int32_t& code) {
  // -1 matches no row, so the default stays distinct from the listed types.
  return fromName(kAutomationTypes, -1, name, code);
}

bool ParameterFieldFromName(std::string_view name, std::int32_t& code) {
  return fromName(kParameterFields, 0, name, code);
}

// Codes 5 and 6 share a name, so turning 5 into "float" and back gives 6.
std::string_view DatatypeToName(std::int32_t code) { return toName(kDatatypes, code); }

std::string_view AutomationTypeToName(std::int32_t code) { return toName(kAutomationTypes, code); }

std::string_view ParameterFieldToName(std::int32_t code) { return toName(kParameterFields, code); }

}  // namespace quillon
