/*
 * Checks what loading a file does to the registry, depending on its extension and on what a
 * library says about its modules. Plug-in and project files are merely noted by name, while module
 * libraries are opened and turned into types. The libraries are real ones whose paths come in as
 * macros, and Load splits such a path into the arguments the registry expects. A recorder catches
 * message boxes, so a test can tell a reported failure from a silent skip.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/module/ug_base.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info_Plugin.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

std::u16string Wide(const fs::path& path) { return platform::Utf8ToUtf16(path.string()); }

// The subfolder ends up as the category of the types made from the file, which is why Modules is
// expected there below.
void Load(ModuleFactory& registry, const fs::path& file,
          std::u16string_view subfolder = u"Modules") {
  registry.LoadModuleFile(subfolder, Wide(file.filename()), Wide(file));
}

TEST(LoadModuleFile, PluginAndProjectFilesAreOnlyRemembered) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  // None of these paths exists, so an attempt to open one would show up as a failure. The
  // upper-case extension is recognised too.
  registry.LoadModuleFile(u"", u"Pad.DLL", u"/no/such/Pad.DLL");
  registry.LoadModuleFile(u"Sub", u"song.qn1", u"/no/such/song.qn1");
  registry.LoadModuleFile(u"Sub", u"drums.wav", u"/no/such/drums.wav");
  // An entry is the subfolder, a backslash and the file name, so an empty subfolder leaves a
  // leading backslash. The sound file is dropped without a message.
  EXPECT_EQ(registry.ModuleFiles(), (std::vector<std::u16string>{u"\\Pad.DLL", u"Sub\\song.qn1"}));
  EXPECT_TRUE(registry.Types().empty());
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST(LoadModuleFile, OlderSdkLibraryRegistersOneTypePerAnsweredIndex) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Load(registry, QUILLON_TEST_PROPS3);
  ASSERT_EQ(registry.Types().size(), 3u);
  struct Expected {
    const char16_t* id;
    const char16_t* name;
    std::int32_t flags;
  };
  // The array position is also the module index. The third module has 0x80 in addition to the
  // 0x1100 of the others, so flags are taken per module.
  const Expected expected[] = {{u"Test Lib Module 0", u"Zero", 0x1100},
                               {u"Test Lib Module 1", u"One", 0x1100},
                               {u"Test Lib Module 2", u"Two", 0x1180}};
  for (std::int32_t i = 0; i < 3; ++i) {
    // The cast gives null both for a missing type and for one of another kind, so one check covers
    // the two.
    auto* type = dynamic_cast<Module_Info_Plugin*>(registry.FindInfo(expected[i].id));
    ASSERT_NE(type, nullptr) << i;
    EXPECT_EQ(type->ModuleIndex(), i);
    EXPECT_EQ(type->Name(), expected[i].name);
    EXPECT_EQ(type->GetModuleFlags().Bits(), expected[i].flags);
    EXPECT_EQ(type->Category(), u"Modules");
    // This text is not the place the library was loaded from; LibraryPath has that.
    EXPECT_EQ(type->GetFilePath(), u"test module");
    EXPECT_EQ(type->LibraryPath(), Wide(QUILLON_TEST_PROPS3));
    EXPECT_EQ(type->GetSdkVersion(), 1);
    EXPECT_TRUE(type->IsExternal());
    EXPECT_TRUE(type->IsAvailable());
    const std::unique_ptr<ug_base> made(type->CreateDspObject());
    EXPECT_NE(made, nullptr);
  }
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST(LoadModuleFile, LibrariesThatDescribeNoOlderModuleRegisterNothing) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Load(registry, QUILLON_TEST_PROPS0);     // answers 0 for index 0
  Load(registry, QUILLON_TEST_NEWER_SDK);  // newer SDK: types come from the project archive
  EXPECT_TRUE(registry.Types().empty());
  EXPECT_EQ(boxes->Count(), 0u);
}

// Without "getModuleProperties" one type is made, indexed by the count of types at that moment;
// the extension test ignores case.
TEST(LoadModuleFile, PlainOlderLibraryMakesOneTypeNamedAfterTheFile) {
  ModuleFactory registry;
  // With two types present the new one must get index 2, which could not be mistaken for a default
  // of 0.
  registry.FindOrCreateInfo(u"A");
  registry.FindOrCreateInfo(u"B");
  Load(registry, QUILLON_TEST_PLAIN_OLDER);
  auto* type = dynamic_cast<Module_Info_Plugin*>(registry.FindInfo(u"quillon_test_plain_older"));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->ModuleIndex(), 2);
  EXPECT_EQ(type->GetModuleFlags().Bits(), 0x1100);
  EXPECT_TRUE(type->CanCreate());
}

TEST(LoadModuleFile, MissingOrBrokenLibraryIsReportedAndChangesNothing) {
  TempFolder folder;
  const fs::path broken = folder / "Broken.qnp";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // load. The file exists but is no library, which makes the load fail for another reason than a
  // missing file.
  std::ofstream(broken) << "not a shared object";
  for (const fs::path& file : {folder / "Missing.qnp", broken}) {
    // Recorder and registry are new for each file, so the single box counted below belongs to that
    // file.
    ScopedMessageBoxRecorder boxes;
    ModuleFactory registry;
    registry.FindOrCreateInfo(u"Kept");
    Load(registry, file);
    ASSERT_EQ(boxes->Count(), 1u) << file;
    const std::u16string text = boxes->Boxes()[0].text;
    // Only the beginning and the end of the message are compared; the reason given between them
    // may differ.
    EXPECT_TRUE(text.starts_with(u"Can't load Module:")) << file;
    EXPECT_TRUE(text.ends_with(u". File: " + Wide(file) + u".")) << file;
    EXPECT_EQ(boxes->Boxes()[0].type & platform::MB_ICONMASK, platform::MB_ICONERROR);
    EXPECT_EQ(registry.Types().size(), 1u);
    EXPECT_TRUE(registry.ModuleFiles().empty());
  }
}

// The same library again is quietly skipped; a copy elsewhere is reported once per module, and
// the first library's types stay.
TEST(LoadModuleFile, SameModulesFromAnotherPathAreReportedAndDropped) {
  TempFolder folder;
  const fs::path copy = folder / "Copy.qnp";
  fs::copy_file(QUILLON_TEST_PROPS3, copy);
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Load(registry, QUILLON_TEST_PROPS3);
  // Types are matched by library path as well as by id: the same path again gives no box.
  Load(registry, QUILLON_TEST_PROPS3);
  EXPECT_EQ(boxes->Count(), 0u);
  Load(registry, copy);
  ASSERT_EQ(boxes->Count(), 3u);
  // The message names the newly loaded file first and then the library whose types stay.
  EXPECT_EQ(boxes->Boxes()[0].text, u"Module FOUND TWICE!, only one loaded\n" + Wide(copy) + u"\n" +
                                        Wide(QUILLON_TEST_PROPS3));
  EXPECT_EQ(registry.Types().size(), 3u);
  auto* kept = dynamic_cast<Module_Info_Plugin*>(registry.FindInfo(u"Test Lib Module 1"));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->LibraryPath(), Wide(QUILLON_TEST_PROPS3));
}

}  // namespace
}  // namespace quillon::test
