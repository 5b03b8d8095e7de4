/*
 * Names come in two passes, list labels first and then numbered fallbacks for the blanks, and a
 * namespace-level reference forces the process-wide table to be built at load.
 */
#include "engine/midi/MidiControllers.h"

#include "engine/text/EnumList.h"
#include "engine/text/FormatWide.h"

namespace quillon {

void BuildControllerNameTable(std::vector<std::u16string>& table, std::u16string_view enumList) {
  if (table.size() == kControllerCount) return;
  table.assign(kControllerCount, std::u16string());
  it_enum_list it(enumList);
  for (it.First(); !it.IsDone(); it.Next())
    if (it.value() >= 0 && it.value() < kControllerCount) table[it.value()] = it.label();
  for (std::int32_t number = 0; number < kControllerCount; ++number) {
    if (!table[number].empty()) continue;
    // Needs five characters at most, as in "CC127", plus the terminator.
    char16_t name[16];
    FormatWide(name, 16, u"CC%3d", number);
    table[number] = name;
  }
}

const std::vector<std::u16string>& ControllerNames() {
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> table;
    BuildControllerNameTable(table);
    return table;
  }();
  return names;
}

namespace {
// Built at load, so that no audio-thread user ever builds it.
[[maybe_unused]] const auto& kControllerNamesAtLoad = ControllerNames();
}  // namespace

}  // namespace quillon
