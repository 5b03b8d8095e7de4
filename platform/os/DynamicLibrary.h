#pragma once
// A shared library loaded at run time: external module libraries and hosted plug-ins.
// Loading binds every symbol at once (a library with unresolved symbols fails to load instead of
// failing later inside a call) and keeps its symbols to itself. The object frees the library
// when destroyed. One thread at a time per object.

#include <filesystem>
#include <string>

namespace quillon::platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { Free(); }
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Frees any library held, then loads `file`. A relative path is taken from the current
  // folder, never searched for along the system's library paths. On failure ErrorText() holds
  // the loader's reason.
  bool Load(const std::filesystem::path& file);
  void Free();
  bool IsLoaded() const { return handle_ != nullptr; }

  // The address of an exported symbol, or null (ErrorText() then says why).
  void* Symbol(const char* name);
  template <typename Function>
  Function SymbolAs(const char* name) {
    return reinterpret_cast<Function>(Symbol(name));
  }

  // The loader's text for the last failed Load or Symbol; empty after a success.
  const std::string& ErrorText() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace quillon::platform
