#pragma once
// Bytes written by hand as text: pairs of hex digits separated by blanks, "..." for ASCII bytes,
// '#' comments to the end of the line. For golden files that must not come from our own writer.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quillon::test {

// Throws std::runtime_error on anything else (with the offending text).
std::vector<std::uint8_t> ParseHexBytes(std::string_view text);
std::vector<std::uint8_t> ReadHexFile(const std::filesystem::path& path);

}  // namespace quillon::test
