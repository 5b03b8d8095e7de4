// Unpacking the project's embedded files: module libraries are written into the data folder
// and registered before any module type is read; media files stay in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/files/imbedded_file.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/app/TestApp.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

// Hands lists of named byte blocks to ExtractEmbeddedFiles and compares three results: the files
// on disk, the names registered with the module factory, and the names still held in memory. A
// library that is written or already up to date is registered and leaves the in-memory list; media
// and refused files stay in it. Refusals are checked through recorded message boxes, so the
// recorder must exist before the extraction. The helper here takes plain pairs because the list
// owns its files through unique_ptr, which cannot be copied out of an initializer_list.
EmbeddedFileList Files(
    std::initializer_list<std::pair<std::u16string, std::vector<std::uint8_t>>> files) {
  EmbeddedFileList list;
  for (const auto& [name, bytes] : files)
    list.push_back(std::make_unique<imbedded_file>(name, bytes));
  return list;
}

// Reads the raw bytes, whitespace included. A file that cannot be opened gives an empty vector, so
// comparing with non-empty bytes also proves that the file exists, while empty files need another
// check.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the list's order, so the comparisons also pin the order in which files stay in memory.
std::vector<std::u16string> Names(const EmbeddedFileList& list) {
  std::vector<std::u16string> names;
  for (const auto& file : list) names.push_back(file->Name());
  return names;
}

// Member order matters: library_ is built from folder_, and app_ from library_. registry_ comes
// after app_, so the two are joined in SetUp, when both exist.
class EmbeddedFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The contents are never loaded as a library; the file is there because its modification time
    // is what extracted copies are compared with.
    std::ofstream(library_) << "image";
    app_.UseModuleRegistry(registry_);
  }
  // The data folder sits beside the library and bears its name without the extension: Synth.so
  // gives Synth. It does not exist until the extraction or a test creates it.
  fs::path Data() const { return folder_ / "Synth"; }

  TempFolder folder_;
  fs::path library_ = folder_ / "Synth.so";
  TestApp app_{library_};
  ModuleFactory registry_;
};

TEST_F(EmbeddedFilesTest, LibrariesAreWrittenAndRegisteredMediaStayInMemory) {
  app_.ExtractEmbeddedFiles(Files({{u"sub\\Host.dll", {1, 2}},
                                   {u"Kick.WAV", {3}},
                                   {u"Piano.sf2", {4}},
                                   {u"Song.mid", {5}},
                                   {u"..\\..\\evil.dll", {6}}}));
  EXPECT_EQ(ReadFile(Data() / "Host.dll"), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(ReadFile(Data() / "evil.dll"), (std::vector<std::uint8_t>{6}))
      << "only the last component is used";
  EXPECT_FALSE(fs::exists(Data() / "Kick.WAV"));
  EXPECT_FALSE(fs::exists(Data() / "Piano.sf2"));
  // Registered names carry a leading backslash and no folder, and follow the order of the embedded
  // list.
  EXPECT_EQ(registry_.ModuleFiles(), (std::vector<std::u16string>{u"\\Host.dll", u"\\evil.dll"}));
  EXPECT_EQ(Names(app_.EmbeddedFiles()),
            (std::vector<std::u16string>{u"Kick.WAV", u"Piano.sf2", u"Song.mid"}));
}

TEST_F(EmbeddedFilesTest, UpToDateCopyIsLeftAloneAnOlderOneIsReplaced) {
  fs::create_directories(Data());
  std::ofstream(Data() / "New.dll") << "newer";
  std::ofstream(Data() / "Old.dll") << "older";
  const auto now = fs::last_write_time(library_);
  // The times are set after the contents, because writing stamps a file anew. Ten seconds after
  // the library's time counts as up to date, so New.dll keeps its text; ten seconds before counts
  // as old, so Old.dll becomes the single byte 8.
  fs::last_write_time(Data() / "New.dll", now + std::chrono::seconds(10));
  fs::last_write_time(Data() / "Old.dll", now - std::chrono::seconds(10));
  app_.ExtractEmbeddedFiles(Files({{u"New.dll", {9}}, {u"Old.dll", {8}}}));
  EXPECT_EQ(ReadFile(Data() / "New.dll"), (std::vector<std::uint8_t>{'n', 'e', 'w', 'e', 'r'}));
  EXPECT_EQ(ReadFile(Data() / "Old.dll"), (std::vector<std::uint8_t>{8}));
  EXPECT_EQ(registry_.ModuleFiles().size(), 2u) << "an up-to-date copy is still registered";
}

TEST_F(EmbeddedFilesTest, UnwritableFolderIsReportedAndEverythingStaysInMemory) {
  // A file where the folder should be: refused even for root, who writes anywhere else.
  std::ofstream(Data()) << "a file, not a folder";
  ScopedMessageBoxRecorder boxes;
  app_.ExtractEmbeddedFiles(Files({{u"A.dll", {1}}, {u"B.dll", {2}}}));
  // One message for two files: the failure belongs to the folder, so it is not repeated for each
  // file.
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text,
            u"Unable to write to VST Plugin Folder. Ensure folder's Write and Modify permissions "
            u"are enabled . "
            u"Folder: " +
                Data().u16string() + u"/.");
  EXPECT_EQ(boxes->Boxes()[0].type & platform::MB_ICONMASK, platform::MB_ICONERROR);
  EXPECT_TRUE(registry_.ModuleFiles().empty());
  EXPECT_EQ(Names(app_.EmbeddedFiles()), (std::vector<std::u16string>{u"A.dll", u"B.dll"}));
}

TEST_F(EmbeddedFilesTest, ANameThatWouldLeaveTheFolderIsRefusedWithAMessage) {
  ScopedMessageBoxRecorder boxes;
  // After the folder part is cut off, the last component is "..", which would name the parent of
  // the data folder.
  app_.ExtractEmbeddedFiles(Files({{u"sub\\..", {1}}, {u"A.dll", {2}}}));
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text,
            u"The embedded file \"sub\\..\" was not written: its name does not name a file "
            u"inside the plug-in data folder.");
  EXPECT_EQ(ReadFile(Data() / "A.dll"), (std::vector<std::uint8_t>{2}))
      << "the others are still written";
  EXPECT_EQ(registry_.ModuleFiles(), (std::vector<std::u16string>{u"\\A.dll"}));
  EXPECT_EQ(Names(app_.EmbeddedFiles()), (std::vector<std::u16string>{u"sub\\.."}));
  // The default-constructed iterator marks the end, so the distance counts the entries. A file
  // written one level too high would make it 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 2)
      << "Synth.so and Synth/";
}

// A link planted under a file's name (dangling into another folder, or to a file there) and a
// folder in a file's place are refused with a message each; nothing is written through them and
// the files after them are still written.
TEST_F(EmbeddedFilesTest, LinksAndFoldersInAFilesPlaceAreRefusedAndTheOthersWritten) {
  const fs::path outside = folder_ / "outside";
  fs::create_directories(outside);
  fs::create_directories(Data() / "Dir.dll");
  // The target does not exist, so a plain write through this link would create planted.dll in the
  // other folder.
  fs::create_symlink(outside / "planted.dll", Data() / "Dangling.dll");
  std::ofstream(outside / "victim.dll") << "keep";
  // The embedded file is called Victim.dll, in different case. The refusal expected below means an
  // existing entry is matched without regard to case, even where the file system tells the two
  // names apart.
  fs::create_symlink(outside / "victim.dll", Data() / "victim.DLL");
  ScopedMessageBoxRecorder boxes;
  app_.ExtractEmbeddedFiles(Files(
      {{u"Dangling.dll", {1}}, {u"Dir.dll", {2}}, {u"Victim.dll", {3}}, {u"Later.dll", {4}}}));
  ASSERT_EQ(boxes->Count(), 3u);
  for (const auto& box : boxes->Boxes()) {
    EXPECT_TRUE(box.text.starts_with(u"The embedded file \"")) << platform::Utf16ToUtf8(box.text);
    EXPECT_EQ(box.type & platform::MB_ICONMASK, platform::MB_ICONERROR);
  }
  EXPECT_FALSE(fs::exists(outside / "planted.dll")) << "written through the dangling link";
  EXPECT_EQ(ReadFile(outside / "victim.dll"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  // Asks about the link itself, since exists follows links and would say false for a dangling one.
  // The refused entries are left as they were, not removed.
  EXPECT_TRUE(fs::is_symlink(Data() / "Dangling.dll"));
  EXPECT_TRUE(fs::is_directory(Data() / "Dir.dll"));
  EXPECT_EQ(ReadFile(Data() / "Later.dll"), (std::vector<std::uint8_t>{4}));
  EXPECT_EQ(registry_.ModuleFiles(), (std::vector<std::u16string>{u"\\Later.dll"}));
  EXPECT_EQ(Names(app_.EmbeddedFiles()),
            (std::vector<std::u16string>{u"Dangling.dll", u"Dir.dll", u"Victim.dll"}));
}

// An empty library is written as an empty file and replaces an older copy whole; no temporary
// file stays behind.
TEST_F(EmbeddedFilesTest, AnEmptyFileIsWrittenEmptyAndNothingElseStays) {
  fs::create_directories(Data());
  std::ofstream(Data() / "Empty.dll") << "old contents";
  // Backdated so that the copy counts as older than the library; otherwise it would be left alone
  // with its old contents.
  fs::last_write_time(Data() / "Empty.dll",
                      fs::last_write_time(library_) - std::chrono::seconds(10));
  app_.ExtractEmbeddedFiles(Files({{u"Empty.dll", {}}, {u"New.dll", {}}}));
  // file_size throws for a missing file, so unlike ReadFile it tells an empty file from one that
  // was never written.
  EXPECT_EQ(fs::file_size(Data() / "Empty.dll"), 0u);
  EXPECT_EQ(fs::file_size(Data() / "New.dll"), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(Data()), fs::directory_iterator()), 2);
}

TEST_F(EmbeddedFilesTest, LaterInstancesAndSecondLoadsWriteNothing) {
  // With the project already marked as installed, even the data folder is not created, and the
  // library stays in the in-memory list.
  registry_.SetProjectInstalled();
  app_.ExtractEmbeddedFiles(Files({{u"A.dll", {1}}}));
  EXPECT_FALSE(fs::exists(Data()));
  EXPECT_EQ(Names(app_.EmbeddedFiles()), (std::vector<std::u16string>{u"A.dll"}));
  // The app already holds a list, so the second one is dropped whole: B.dll is neither written nor
  // kept.
  app_.ExtractEmbeddedFiles(Files({{u"B.dll", {2}}}));
  EXPECT_EQ(Names(app_.EmbeddedFiles()), (std::vector<std::u16string>{u"A.dll"}))
      << "a second load keeps the first";
}

}  // namespace
}  // namespace quillon::test
