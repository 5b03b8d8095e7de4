/*
 * Recognises the built library from its ELF headers and says in words why another file is refused.
 * NotQuillonPlugin narrows down step by step: a readable regular file, an ELF file for this
 * machine, not a program, a shared object, and last a walk over the section table for the debug
 * link. The helpers share one stream, but each read names its absolute offset, so none depends on
 * where the one before it stopped.
 */
#include "tools/bundle/PluginFileCheck.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

namespace quillon::tools {
namespace {

constexpr char kDebugLinkSection[] = ".gnu_debuglink";
constexpr char kDebugFile[] = "quillon.so.debug";

// Reads `size` bytes at `at`; false past the end of the file.
bool ReadAt(std::ifstream& in, std::uint64_t at, void* out, std::size_t size) {
  // Offsets are computed from the file's own headers and can be any 64-bit value; one above this
  // limit would turn negative in the cast below.
  if (at > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) return false;
  // A read past the end leaves the stream failed, and later reads would then fail too, so the
  // state is reset first.
  in.clear();
  in.seekg(static_cast<std::streamoff>(at));
  return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
}

// Whether the bytes at `at` are `text` with its terminating NUL.
template <std::size_t N>
bool HoldsText(std::ifstream& in, std::uint64_t at, const char (&text)[N]) {
  // N counts the literal's NUL (15 bytes for ".gnu_debuglink"), so a longer name that only begins
  // with the text does not match.
  char read[N];
  return ReadAt(in, at, read, N) && std::memcmp(read, text, N) == 0;
}

// Whether the file asks for a program interpreter: a program (a position-independent one is a
// shared object too), which no host loads as a plug-in.
bool IsProgram(std::ifstream& in, const Elf64_Ehdr& header) {
  if (header.e_type == ET_EXEC) return true;
  if (header.e_phentsize != sizeof(Elf64_Phdr)) return false;
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!ReadAt(in, header.e_phoff + i * sizeof(Elf64_Phdr), &segment, sizeof segment))
      return false;
    if (segment.p_type == PT_INTERP) return true;
  }
  return false;
}

}  // namespace

std::string NotQuillonPlugin(const std::filesystem::path& plugin) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(plugin, error)) return "it is not a file";
  std::ifstream in(plugin, std::ios::binary);
  if (!in) return "it cannot be read";
  Elf64_Ehdr header;
  if (!ReadAt(in, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_machine != EM_X86_64)
    return "it is not a plug-in library for this machine";
  // Asked before the type check below, so that an ET_EXEC file is reported as a program and not as
  // a library for another machine.
  if (IsProgram(in, header)) return "it is a program, not a plug-in library";
  if (header.e_type != ET_DYN || header.e_shentsize != sizeof(Elf64_Shdr))
    return "it is not a plug-in library for this machine";
  Elf64_Shdr names;
  // e_shstrndx picks the section that holds the section names. A file without sections has e_shnum
  // 0, so whatever the index, it is refused here.
  if (header.e_shstrndx >= header.e_shnum ||
      !ReadAt(in, header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr), &names, sizeof names))
    return "its section table is damaged";
  for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!ReadAt(in, header.e_shoff + i * sizeof(Elf64_Shdr), &section, sizeof section))
      return "its section table is damaged";
    // sh_name is an offset into the name section, hence the sum. A debug link section begins with
    // the debug file's name, so the name is compared at the section's very start.
    if (HoldsText(in, names.sh_offset + section.sh_name, kDebugLinkSection) &&
        HoldsText(in, section.sh_offset, kDebugFile))
      return {};
  }
  return "it is a library, but not the quillon.so the build makes";
}

}  // namespace quillon::tools
