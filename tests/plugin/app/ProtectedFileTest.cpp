// The read-only files newer-SDK modules read through their hosts: reading, and which names open.
// The audio side opens disk files of the project's folders; the GUI side also the project's
// embedded files kept in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "document/files/imbedded_file.h"
#include "engine/sdk3/ProtectedFile.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/app/TestApp.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace protected_file {

namespace fs = std::filesystem;

// Files are given back through their own close() instead of delete. unique_ptr skips the deleter
// for null, so a refused open needs no special handling.
struct Closer {
  void operator()(qnsdk::IProtectedFile* file) const { file->close(); }
};
using FileHolder = std::unique_ptr<qnsdk::IProtectedFile, Closer>;

class ProtectedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(library_) << "image";
    app_.UseModuleRegistry(registry_);
    // Makes Synth and sub in one call, and has to precede the writes below, since an ofstream
    // creates no folders.
    fs::create_directories(Data() / "sub");
    std::ofstream(Data() / "Table.bin") << "abcdef";
    std::ofstream(Data() / "sub" / "inner.bin") << "xyz";
    std::ofstream(folder_ / "outside.bin") << "secret";
    // The link's own name lies inside the data folder and only its target lies outside, so a check
    // of the name alone would let it through.
    fs::create_symlink(folder_ / "outside.bin", Data() / "leak.bin");
    fs::create_symlink(Data() / "Table.bin", Data() / "alias.bin");
    EmbeddedFileList files;
    files.push_back(std::make_unique<imbedded_file>(u"Samples\\Kick.wav",
                                                    std::vector<std::uint8_t>{'k', 'i', 'c', 'k'}));
    app_.ExtractEmbeddedFiles(std::move(files));
  }
  fs::path Data() const { return folder_ / "Synth"; }
  FileHolder Audio(const std::u16string& name) {
    return FileHolder(OpenProtectedDiskFile(app_, name));
  }
  FileHolder Gui(const std::u16string& name) { return FileHolder(app_.OpenProtectedFile(name)); }

  // Declared first because library_ and app_ are built from it; it is also destroyed last, after
  // the application using its files.
  TempFolder folder_;
  fs::path library_ = folder_ / "Synth.so";
  TestApp app_{library_};
  ModuleFactory registry_;
};

TEST_F(ProtectedFileTest, ReadsAnswerZeroOnlyForEveryByteAskedAndContinue) {
  // Disk and memory files must keep the same contract, so one body runs over both.
  for (const bool memory : {false, true}) {
    FileHolder file = memory ? Gui(u"kick.WAV") : Audio(u"Table.bin");
    ASSERT_TRUE(file) << memory;
    const std::string whole = memory ? "kick" : "abcdef";
    std::int32_t size = -1;
    EXPECT_EQ(file->getSize(&size), 0);
    EXPECT_EQ(size, static_cast<std::int32_t>(whole.size()));
    char buffer[8] = {};
    EXPECT_EQ(file->read(buffer, 0), 0) << "nothing asked, nothing missing";
    // A refused negative count leaves the position alone: the next read still gets the first three
    // bytes.
    EXPECT_EQ(file->read(buffer, -1), -1);
    EXPECT_EQ(file->read(buffer, 3), 0);
    EXPECT_EQ(std::string(buffer, 3), whole.substr(0, 3));
    EXPECT_EQ(file->read(buffer, 1), 0) << "the second read continues";
    EXPECT_EQ(buffer[0], whole[3]);
    // Four bytes are consumed by now, so Table.bin has two left and the embedded file none. The
    // short read uses up those two as well, which is why asking for a single byte afterwards fails
    // too.
    EXPECT_EQ(file->read(buffer, 8), -1) << "fewer bytes than asked";
    EXPECT_EQ(file->read(buffer, 1), -1) << "at the end";
  }
}

TEST_F(ProtectedFileTest, OnlyFilesInsideTheProjectsFoldersOpen) {
  struct Case {
    std::u16string name;
    bool opens;
  };
  const std::u16string outside = (folder_ / "outside.bin").u16string();
  // The refused outside.bin paths built from folder_ or climbing with dots name a file that
  // exists: sub\..\..\outside.bin climbs from sub to Synth to folder_. Their refusal therefore
  // comes from the location, not from a missing file.
  const Case cases[] = {
      {u"Table.bin", true},
      {u"TABLE.BIN", true},  // found ignoring case
      {u"sub\\inner.bin", true},
      {u"sub/inner.bin", true},
      {u"alias.bin", true},  // a link that stays inside
      {u"leak.bin", false},  // a link out of the folder
      {outside, false},
      {u"C:\\outside.bin", false},
      {u"..\\outside.bin", false},
      {u"sub\\..\\..\\outside.bin", false},
      {u"missing.bin", false},
      {u"sub", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Audio(c.name) != nullptr, c.opens) << fs::path(c.name);
    // No name here ends in the embedded Kick.wav, so both sides must agree.
    EXPECT_EQ(Gui(c.name) != nullptr, c.opens) << fs::path(c.name);
  }
}

TEST_F(ProtectedFileTest, AnEmbeddedFileOpensOnTheGuiSideOnly) {
  EXPECT_FALSE(Audio(u"Kick.wav"));
  // The file was stored under Samples, so the differing folder shows that the folder part is
  // ignored.
  FileHolder file = Gui(u"other\\KICK.wav");
  ASSERT_TRUE(file) << "matched by its last component, ignoring case";
  char buffer[4];
  EXPECT_EQ(file->read(buffer, 4), 0);
  EXPECT_EQ(std::string(buffer, 4), "kick");
}

}  // namespace protected_file
}  // namespace
}  // namespace quillon::test
