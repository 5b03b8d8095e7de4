// quillon.so ships as one file: it needs no library beyond the C and C++ run-time, exports only its
// entry names and carries no debug information (that lies in quillon.so.debug beside it).
// The demo project, bundled, plays in a child process whose environment is empty, a host lists it
// among its instruments under its name, with its controls' names, and a chord of eight notes
// stays below full scale.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/vst2/AEffect.h"
#include "platform/vst2/Opcodes.h"
#include "platform/vst2/Records.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"
#include "tools/bundle/Bundler.h"
#include "tools/demo/DemoProject.h"
#include "tools/offline/OfflineRender.h"

namespace quillon::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parts of a 64-bit little-endian ELF shared object these tests read, through its section
// headers. Every offset is checked against the file's size; a damaged file reads as empty.
class ElfFile {
 public:
  explicit ElfFile(Bytes bytes) : bytes_(std::move(bytes)) {
    Elf64_Ehdr header;
    if (!Read(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr))
      return;
    sections_.resize(header.e_shnum);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (!Read(header.e_shoff + i * sizeof(Elf64_Shdr), sections_[i])) {
        sections_.clear();
        return;
      }
    }
    if (header.e_shstrndx < sections_.size()) names_ = &sections_[header.e_shstrndx];
  }

  bool Valid() const { return !sections_.empty(); }

  std::set<std::string> SectionNames() const {
    std::set<std::string> names;
    for (const Elf64_Shdr& s : sections_) names.insert(String(names_, s.sh_name));
    return names;
  }

  // The DT_NEEDED entries of the dynamic section.
  std::vector<std::string> Needed() const {
    std::vector<std::string> needed;
    for (const Elf64_Shdr& s : sections_) {
      if (s.sh_type != SHT_DYNAMIC) continue;
      for (std::uint64_t at = s.sh_offset; at + sizeof(Elf64_Dyn) <= s.sh_offset + s.sh_size;
           at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry;
        if (!Read(at, entry) || entry.d_tag == DT_NULL) break;
        if (entry.d_tag == DT_NEEDED) needed.push_back(String(Linked(s), entry.d_un.d_val));
      }
    }
    return needed;
  }

  // The names of the dynamic symbols the file defines for others (global or weak).
  std::set<std::string> Exported() const {
    return DynamicSymbols([](const Elf64_Sym& symbol, unsigned bind) {
      return symbol.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK);
    });
  }
  // Those it takes from other files.
  std::set<std::string> Imported() const {
    return DynamicSymbols(
        [](const Elf64_Sym& symbol, unsigned) { return symbol.st_shndx == SHN_UNDEF; });
  }
  // Those it defines as unique to the process (the loader never unloads such a file).
  std::set<std::string> Unique() const {
    return DynamicSymbols([](const Elf64_Sym&, unsigned bind) { return bind == STB_GNU_UNIQUE; });
  }

 private:
  template <class Wanted>
  std::set<std::string> DynamicSymbols(Wanted wanted) const {
    std::set<std::string> names;
    for (const Elf64_Shdr& s : sections_) {
      if (s.sh_type != SHT_DYNSYM) continue;
      for (std::uint64_t at = s.sh_offset; at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size;
           at += sizeof(Elf64_Sym)) {
        Elf64_Sym symbol;
        if (!Read(at, symbol)) break;
        if (wanted(symbol, ELF64_ST_BIND(symbol.st_info)))
          names.insert(String(Linked(s), symbol.st_name));
      }
    }
    return names;
  }
  template <class T>
  bool Read(std::uint64_t at, T& out) const {
    if (at > bytes_.size() || bytes_.size() - at < sizeof(T)) return false;
    std::memcpy(&out, bytes_.data() + at, sizeof(T));
    return true;
  }
  const Elf64_Shdr* Linked(const Elf64_Shdr& s) const {
    return s.sh_link < sections_.size() ? &sections_[s.sh_link] : nullptr;
  }
  std::string String(const Elf64_Shdr* table, std::uint64_t index) const {
    if (!table || index >= table->sh_size || table->sh_offset + table->sh_size > bytes_.size())
      return {};
    const char* first = reinterpret_cast<const char*>(bytes_.data() + table->sh_offset + index);
    return std::string(first, strnlen(first, table->sh_size - index));
  }

  Bytes bytes_;
  std::vector<Elf64_Shdr> sections_;
  const Elf64_Shdr* names_ = nullptr;
};

// Libraries every Linux system that shows a plug-in's editor has: the C and C++ run-time, Xlib and
// fontconfig (and a sanitizer build's run-time).
bool IsRuntimeLibrary(const std::string& name) {
  static const char* const runtime[] = {
      "libc.so.",       "libm.so.",  "libstdc++.so.", "libgcc_s.so.", "ld-linux-",
      "libpthread.so.", "libdl.so.", "librt.so.",     "libX11.so.",   "libfontconfig.so."};
  static const char* const sanitizer[] = {"libasan.so.", "libubsan.so.", "libtsan.so."};
  for (const char* prefix : runtime)
    if (name.starts_with(prefix)) return true;
  if (kSanitizerBuild)
    for (const char* prefix : sanitizer)
      if (name.starts_with(prefix)) return true;
  return false;
}

std::vector<std::string> OutsideTheRuntime(const std::vector<std::string>& needed) {
  std::vector<std::string> outside;
  for (const std::string& name : needed)
    if (!IsRuntimeLibrary(name)) outside.push_back(name);
  return outside;
}

TEST(ShippedPluginTest, NeedsNothingBeyondTheCAndCxxRuntime) {
  const ElfFile plugin(ReadAll(QUILLON_PLUGIN));
  ASSERT_TRUE(plugin.Valid());
  const std::vector<std::string> needed = plugin.Needed();
  ASSERT_FALSE(needed.empty()) << "quillon.so has a dynamic section naming at least the C library";
  EXPECT_EQ(OutsideTheRuntime(needed), std::vector<std::string>{});

  // The same check on a library that does need another: the system's libpng needs zlib.
  const std::filesystem::path png = "/usr/lib/x86_64-linux-gnu/libpng16.so.16";
  if (!std::filesystem::exists(png)) GTEST_SKIP() << "no shared libpng to compare with";
  const ElfFile other(ReadAll(png));
  const std::vector<std::string> pngNeeds = other.Needed();
  EXPECT_NE(std::find(pngNeeds.begin(), pngNeeds.end(), "libz.so.1"), pngNeeds.end());
}

TEST(ShippedPluginTest, ExportsOnlyItsEntryNames) {
  const ElfFile plugin(ReadAll(QUILLON_PLUGIN));
  ASSERT_TRUE(plugin.Valid());
  EXPECT_EQ(plugin.Exported(), (std::set<std::string>{"VSTPluginMain", "main"}));
}

// A host's unload unmaps it: it leaves no destructor for a thread's exit (a thread_local of a type
// with one, made on a host's thread, would keep it loaded until that thread ends) and defines no
// symbol unique to the process (which the loader never unloads). The module libraries the tests
// load no more.
TEST(ShippedPluginTest, NothingKeepsItLoadedOnceTheHostUnloadsIt) {
  for (const char* file :
       {QUILLON_PLUGIN, QUILLON_TEST_OLDER1, QUILLON_TEST_OLDER2, QUILLON_TEST_SDK3_MODULES}) {
    const ElfFile library(ReadAll(file));
    ASSERT_TRUE(library.Valid()) << file;
    const std::set<std::string> imported = library.Imported();
    for (const char* atThreadExit : {"__cxa_thread_atexit", "__cxa_thread_atexit_impl"})
      EXPECT_FALSE(imported.contains(atThreadExit)) << file;
    EXPECT_EQ(library.Unique(), std::set<std::string>{}) << file;
  }
}

TEST(ShippedPluginTest, DebugInformationLiesInTheFileBesideIt) {
  const std::filesystem::path library = QUILLON_PLUGIN;
  const std::set<std::string> shipped = ElfFile(ReadAll(library)).SectionNames();
  for (const std::string& name : shipped) EXPECT_FALSE(name.starts_with(".debug")) << name;
  EXPECT_FALSE(shipped.contains(".symtab"));
  EXPECT_TRUE(shipped.contains(".gnu_debuglink"));
  EXPECT_TRUE(shipped.contains(".note.gnu.build-id"));

  std::filesystem::path debugFile = library;
  debugFile += ".debug";
  const ElfFile debug(ReadAll(debugFile));
  ASSERT_TRUE(debug.Valid()) << debugFile;
  EXPECT_TRUE(debug.SectionNames().contains(".symtab"));
  EXPECT_TRUE(debug.SectionNames().contains(".note.gnu.build-id"));
}

// The largest magnitude among the float samples of a WAV file's data chunk.
float Peak(const Bytes& wav) {
  float peak = 0.0f;
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    std::uint32_t size = 0;
    std::memcpy(&size, wav.data() + at + 4, 4);
    const std::size_t end = std::min(wav.size(), at + 8 + size);
    if (std::memcmp(wav.data() + at, "data", 4) == 0)
      for (std::size_t s = at + 8; s + 4 <= end; s += 4) {
        float sample = 0.0f;
        std::memcpy(&sample, wav.data() + s, 4);
        peak = std::max(peak, std::abs(sample));
      }
    at = end + (size & 1);
  }
  return peak;
}

TEST(ShippedPluginTest, TheBundledDemoPlaysWithAnEmptyEnvironmentAndIsAnInstrument) {
  TempFolder folder;
  const std::filesystem::path project = folder / "demo.qn1";
  const std::filesystem::path bundle = folder / "Demo.so";
  const std::filesystem::path wav = folder / "demo.wav";
  ASSERT_EQ(RunWithEmptyEnvironment({QUILLON_DEMO_PROJECT, project.string()}), 0);
  std::string error;
  ASSERT_TRUE(tools::BundleProjectFile(QUILLON_PLUGIN, project, bundle, error)) << error;

  ASSERT_EQ(RunWithEmptyEnvironment({QUILLON_OFFLINE, bundle.string(), wav.string(), "--seconds",
                                     "0.5", "--note", "0,0.3,69"}),
            0);
  EXPECT_GT(Peak(ReadAll(wav)), 0.01f) << "the note sounds";

  InProcessHost host;
  ASSERT_TRUE(host.load(bundle)) << host.error();
  EXPECT_EQ(host.dispatch(vst2::effGetPlugCategory), vst2::kPlugCategSynth);
  EXPECT_NE(host.effect()->flags & vst2::effFlagsIsSynth, 0);
  // Hosts list it, and title its automation lanes, by the names README gives.
  EXPECT_EQ(host.text(vst2::effGetEffectName).text, "Quillon Demo");
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
    names.push_back(host.text(vst2::effGetParamName, i).text);
  EXPECT_EQ(names, (std::vector<std::string>{"Cutoff", "Resonance", "Volume"}));
}

// Eight notes at once, at full velocity, close and spread: the demo keeps headroom below full
// scale, heard through the bundled plug-in.
TEST(ShippedPluginTest, AnEightNoteChordOfTheBundledDemoStaysBelowFullScale) {
  TempFolder folder;
  const std::vector<std::uint8_t> project = demo::WriteDemoProject();
  std::string error;
  tools::RenderOptions options;
  options.plugin = folder / "Demo.so";
  ASSERT_TRUE(tools::BundleProject(QUILLON_PLUGIN, project, options.plugin, error)) << error;
  options.seconds = 1.5;
  const std::vector<std::vector<std::int32_t>> chords = {
      {48, 52, 55, 60, 64, 67, 72, 76},  // the loudest measured
      {60, 64, 67, 72, 76, 79, 84, 88},
      {36, 40, 43, 48, 52, 55, 60, 64},
      {24, 36, 48, 60, 72, 84, 96, 108}};
  for (const std::vector<std::int32_t>& chord : chords) {
    SCOPED_TRACE(chord.front());
    std::vector<tools::NoteSpec> notes;
    for (const std::int32_t note : chord) notes.push_back({0.0, 1.0, note, 127, 0});
    options.midi = tools::NotesToMessages(notes, options.sampleRate);
    const std::optional<tools::WavData> wav = tools::Render(options, error);
    ASSERT_TRUE(wav) << error;
    float peak = 0.0f;
    for (const float sample : wav->samples) peak = std::max(peak, std::abs(sample));
    EXPECT_LT(peak, 0.9f);
    EXPECT_GT(peak, 0.2f) << "the chord sounds";
  }
}

}  // namespace
}  // namespace quillon::test
