#pragma once
// A bound on how deep the elements of an XML text nest, found without parsing it. The XML parser
// recurses once per nested element, so a text nested a few thousand deep would overflow the
// stack of a host thread; readers refuse such a text before parsing. Reentrant, any thread.

#include <cstdint>
#include <string_view>

namespace quillon {

// Deeper than any of the system's XML formats needs (module descriptions nest five deep,
// presets two) and far below what the smallest host thread stack survives.
inline constexpr std::int32_t kMaxXmlNesting = 32;

// The deepest element nesting the parser could reach in `text`; never less than it really
// reaches. Comments, CDATA, declarations and quoted attribute values open nothing; a text cut
// short counts the elements it opened.
std::int32_t XmlNestingDepth(std::string_view text);

}  // namespace quillon
