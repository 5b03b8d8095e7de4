/*
 * Keeps one dlopen handle together with the text of the last failure. Load drops the old library
 * before its checks, so a failed load leaves none held. Addresses from Symbol are good only until
 * Free, the next Load or destruction.
 */
#include "platform/os/DynamicLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include <utility>

namespace quillon::platform {
namespace {

std::string TakeLoaderError(const char* fallback) {
  // dlerror gives null when no error is pending, and a std::string must not be built from null.
  const char* text = dlerror();
  return text ? text : fallback;
}

}  // namespace

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  // Without this test a self-move would unload the library it should keep.
  if (this != &other) {
    Free();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool DynamicLibrary::Load(const std::filesystem::path& file) {
  Free();
  error_.clear();
  if (file.empty()) {
    error_ = "no library file given";
    return false;
  }
  // A name without a folder would make dlopen search the system's library paths.
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(file, ec);
  if (ec) {
    error_ = file.string() + ": " + ec.message();
    return false;
  }
  // The loader opens anything and would wait for ever on a FIFO nobody writes to.
  struct stat info {};
  if (::stat(absolute.c_str(), &info) != 0) {
    error_ = absolute.string() + ": " + std::error_code(errno, std::generic_category()).message();
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error_ = absolute.string() + ": not a regular file";
    return false;
  }
  // Clears an older error, so the text read after a failure belongs to this dlopen.
  dlerror();
  handle_ = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) error_ = TakeLoaderError("the library could not be loaded");
  return handle_ != nullptr;
}

void DynamicLibrary::Free() {
  // The handle is nulled as it is closed, so a repeated Free, or the destructor after it, does
  // nothing.
  if (handle_) dlclose(std::exchange(handle_, nullptr));
}

void* DynamicLibrary::Symbol(const char* name) {
  error_.clear();
  if (!handle_) {
    error_ = "no library loaded";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name);
  // A symbol whose address is null fails too; dlerror then has no text and the fallback is used.
  if (!address) error_ = TakeLoaderError("symbol not found");
  return address;
}

}  // namespace quillon::platform
