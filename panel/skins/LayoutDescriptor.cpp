/*
 * Turns the text of a layout descriptor into a set of optional fields. ParseLayoutDescriptor cuts
 * the text into lines, SplitDescriptorLine cuts a line into tokens, and ApplyLine matches the
 * first token against the known keys and stores the converted rest. Nothing is kept between calls,
 * and a field stays empty until a line sets it, so a caller can tell a missing key from a zero.
 */
#include "panel/skins/LayoutDescriptor.h"

#include <algorithm>
#include <limits>

namespace quillon::skins {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Token 0 is the key, so N values need N + 1 tokens; extra tokens are ignored. "padding 1 2 3" has
// four tokens where five are needed and gives nullopt, which leaves the field as it was.
template <std::size_t N>
std::optional<std::array<std::int32_t, N>> Numbers(const std::vector<std::string>& tokens) {
  if (tokens.size() < N + 1) return std::nullopt;
  std::array<std::int32_t, N> values{};
  for (std::size_t i = 0; i < N; ++i) values[i] = DescriptorNumber(tokens[i + 1]);
  return values;
}

std::optional<std::int32_t> TypeWord(const std::string& word) {
  if (word == "slider") return 0;
  if (word == "knob" || word == "animated") return 1;
  if (word == "button") return 2;
  if (word == "bargraph") return 3;
  return std::nullopt;
}

// Only the first letter counts. The "tiled" key shares this table and its field with
// "mouse_response": "true" gives 0 and "false" gives 1.
std::optional<std::int32_t> ResponseLetter(const std::string& word) {
  switch (word.empty() ? '\0' : word[0]) {
    case 'v':
    case 't':
      return 0;
    case 'h':
    case 'f':
      return 1;
    case 'c':
      return 2;
    case 'r':
      return 3;
    case 's':
      return 4;
    default:
      return std::nullopt;
  }
}

void ApplyLine(const std::vector<std::string>& t, LayoutDescriptor& d) {
  if (t.size() < 2) return;
  const std::string& key = t[0];
  if (key == "type") {
    if (auto type = TypeWord(t[1])) d.type = type;
  } else if (key == "frame_size") {
    if (auto v = Numbers<2>(t)) d.frameSize = v;
  } else if (key == "padding") {
    if (auto v = Numbers<4>(t)) d.padding = v;
  } else if (key == "handle_rect") {
    if (auto v = Numbers<4>(t)) d.handleRect = v;
  } else if (key == "handle_range" || key == "segment") {
    if (auto v = Numbers<2>(t)) d.handleRange = v;
  } else if (key == "orientation" || key == "tiled" || key == "mouse_response") {
    if (auto r = ResponseLetter(t[1])) d.mouseResponse = r;
  } else if (key == "line_end_length" || key == "segment_count") {
    d.segmentCount = DescriptorNumber(t[1]);
  } else if (key == "transparent_pixel") {
    if (auto v = Numbers<2>(t)) d.transparentPixel = v;
  }
}

}  // namespace

std::vector<std::string> SplitDescriptorLine(std::string_view line) {
  std::vector<std::string> tokens;
  while (!line.empty()) {
    const std::size_t at = line.find_first_of(" ,");
    if (at == std::string_view::npos) {
      tokens.emplace_back(line);
      break;
    }
    // An empty token holds its place: "padding 1,,2,3" yields 1, 0, 2, 3. Blanks after a separator
    // are skipped, so "1, 2" is two tokens, not three.
    std::string_view token = line.substr(0, at);
    line.remove_prefix(at + 1);
    while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
    if (!token.empty() && token.front() == ';') break;
    tokens.emplace_back(token);
  }
  return tokens;
}

std::int32_t DescriptorNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  std::int64_t value = 0;
  // Clamping after each digit keeps the value below 2^31, so the next multiplication by ten fits
  // in 64 bits however long the number is.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'),
                                   std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value);
}

LayoutDescriptor ParseLayoutDescriptor(std::string_view text) {
  LayoutDescriptor d;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The npos case needs its own branch: npos + 1 wraps to 0, nothing would be removed and the
    // loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r')) line.remove_suffix(1);
    ApplyLine(SplitDescriptorLine(line), d);
  }
  return d;
}

}  // namespace quillon::skins
