#pragma once
// XML text from outside (presets, module descriptions) handed to the XML parser safely. The
// parser recurses once per nested element, so a text nested a few thousand deep would overflow
// the stack of a host thread: such a text is refused before parsing. And the parser steps over
// a whole UTF-8 sequence at once, past the terminating zero when the text ends inside one: it
// is given spare zeros to land on. Reentrant, any thread.

#include <cstdint>
#include <string_view>

class TiXmlDocument;

namespace quillon {

// Deeper than any of the system's XML formats needs (module descriptions nest five deep,
// presets two) and far below what the smallest host thread stack survives.
inline constexpr std::int32_t kMaxXmlNesting = 32;

// The deepest element nesting the parser could reach in `text`; never less than it really
// reaches. Comments, CDATA, declarations and quoted attribute values open nothing; a text cut
// short counts the elements it opened.
std::int32_t XmlNestingDepth(std::string_view text);

// Parses `text` (up to a first zero byte) into `document`; false, the document untouched, when
// it nests deeper than kMaxXmlNesting. Parse errors are the document's.
bool ParseXmlText(TiXmlDocument& document, std::string_view text);

}  // namespace quillon
