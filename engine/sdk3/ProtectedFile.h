#pragma once
// The read-only file a newer-SDK module reads its data through (samples, tables, images): a disk
// file, or a file embedded in the project read from memory. The module frees it with close.
//
// A module names the file; the name is confined: only a relative name is taken, and the file it
// resolves to must lie, after following links, inside the folder its name resolves into or the
// plug-in data folder. Module code is native and could open anything itself; the confinement
// keeps a name that came from project data from reaching other files through the host.
// Used on the thread of the module that holds it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/sdk3/Sdk3Interfaces.h"
#include "platform/files/Files.h"

namespace quillon {

class IQnShellDsp;

class ProtectedFile final : public qnsdk::IProtectedFile {
 public:
  // Owns an open disk file.
  explicit ProtectedFile(platform::File file);
  // Reads `bytes`, which outlive the object (the application keeps the project's embedded files).
  explicit ProtectedFile(std::span<const std::uint8_t> bytes);

  // Deletes this object.
  std::int32_t close() override;
  // The length in bytes; -1 (size 0) for a file of 2 GB or more, which an int32 cannot tell.
  std::int32_t getSize(std::int32_t* size) override;
  // Reads from the current position; 0 when exactly `count` bytes came, else -1 (a negative
  // count reads nothing and fails).
  std::int32_t read(char* buffer, std::int32_t count) override;

 private:
  ~ProtectedFile() = default;
  std::int64_t Length() const;

  std::optional<platform::File> file_;
  std::span<const std::uint8_t> memory_;
  std::size_t memoryPosition_ = 0;
};

// The disk file a module's `name` resolves to through the shell, when the name is relative, has
// no ".." component and the file (links followed, found ignoring ASCII case) exists inside the
// folder the name resolves into or the plug-in data folder; nullopt otherwise.
std::optional<std::filesystem::path> ResolveProtectedPath(IQnShellDsp& shell,
                                                          const std::u16string& name);

// A new ProtectedFile over the disk file ResolveProtectedPath finds, or null.
ProtectedFile* OpenProtectedDiskFile(IQnShellDsp& shell, const std::u16string& name);

}  // namespace quillon
