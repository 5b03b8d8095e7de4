#pragma once
// A file's text as the tests read it back: whole, or line by line (an absent file reads empty).

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::test {

std::string ReadText(const std::filesystem::path& file);
std::vector<std::string> Lines(const std::filesystem::path& file);

}  // namespace quillon::test
