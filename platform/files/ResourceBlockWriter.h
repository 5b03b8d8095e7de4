#pragma once
// Writes the resource block that ResourceBlock.h describes. Used by the bundling tool and by
// tests; never by the plug-in itself. Any thread, no shared state.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quillon::platform {

struct Resource {
  std::string type;  // 1 to 15 bytes, no NUL
  std::int32_t id = 0;
  std::vector<std::uint8_t> bytes;
};

// Appends a block holding `resources`, in order, after the last byte of `image`. Throws
// std::invalid_argument for a type text that the format cannot hold or for two resources with
// the same type and id; `image` is then unchanged.
void AppendResourceBlock(std::vector<std::uint8_t>& image, std::span<const Resource> resources);

// Writes `target` as a copy of `source` that carries `resources`. A block already on the source
// is replaced: its entries are kept unless `resources` has one with the same type and id, which
// then takes its place. The copy is created exclusively under a unique name beside the target,
// flushed and renamed over it, so on failure (answer false, `error` says why) an existing target
// is left as it was and no temporary file stays; two writers at once never share a file, and a
// link planted beside the target is never followed. The target gets the source's permissions;
// `source` and `target` may be the same file.
bool WriteFileWithResources(const std::filesystem::path& source,
                            const std::filesystem::path& target,
                            std::span<const Resource> resources, std::string& error);

}  // namespace quillon::platform
