#include "tools/bundle/InputOverwrite.h"

#include <system_error>

namespace quillon::tools {

std::string OutputIsAnInput(const std::filesystem::path& output,
                            std::initializer_list<NamedInput> inputs) {
  for (const NamedInput& input : inputs) {
    std::error_code missing;  // either file missing: they are not one file
    if (std::filesystem::equivalent(output, input.path, missing))
      return output.string() + " is " + input.what + " " + input.path.string() + " (the same file)";
  }
  return {};
}

}  // namespace quillon::tools
