/*
 * Looks up a text by id with a binary search over a compile-time table, so new rows must keep the
 * ids ascending.
 */
#include "registry/StringTable.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace quillon {
namespace {

struct Entry {
  std::int32_t id;
  const char16_t* text;
};

// Sorted by id.
constexpr std::array kStrings{
    Entry{494, u"VST Input"},  Entry{495, u"VST Output"},       Entry{32819, u"Oscillator"},
    Entry{32820, u"Waveform"}, Entry{32822, u"Phase Dist Osc"},
};

}  // namespace

std::u16string LoadResourceText(std::int32_t id) {
  // The search stops at the first id not below the key: 32821 lands on 32822, and the equality
  // test then answers empty.
  const auto it = std::lower_bound(kStrings.begin(), kStrings.end(), id,
                                   [](const Entry& e, std::int32_t key) { return e.id < key; });
  return it != kStrings.end() && it->id == id ? std::u16string(it->text) : std::u16string();
}

}  // namespace quillon
