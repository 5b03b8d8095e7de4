// Program and bank files: the bytes written, the ids taken, round trips through a real structure
// and its patch manager, files of older writers, and damaged, lying or foreign files refused with
// nothing changed. The expected headers are written out by hand from the file layout.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "document/docob/IDocument.h"
#include "document/structure/CContainer.h"
#include "engine/handles/HandleRegistry.h"
#include "engine/module/HostControls.h"
#include "engine/text/CodePages.h"
#include "patches/PatchParameter.h"
#include "patches/dialogs/PatchCopyDialog.h"
#include "patches/files/ContainerPatchFiles.h"
#include "patches/files/FxpFxb.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/ModalDialog.h"
#include "tests/patches/PatchTestSupport.h"
#include "tests/support/FxFileWriter.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

using fxfile::FxReadError;

using FileSpec = FxFileSpec;

// Builds the expected files without going through WriteFxFile, so a mistake in the writer cannot
// cancel itself out in the comparison.
Bytes WriteByHand(const FileSpec& fields) { return WriteFxFileByHand(fields); }

// Checks one header written in both forms. A program file is 28 fixed bytes, a 28-byte name, a
// 4-byte chunk size and the chunk; a bank has 128 bytes in place of the name. Integers are
// big-endian, so a chunk of three bytes gives the size 0, 0, 0, 3.
TEST(FxFileTest, WrittenHeadersAreTheLayoutsBytes) {
  const Bytes chunk{1, 2, 3};
  fxfile::FxFileHeader header;
  header.fxId = MakeFourCC("AbCd");
  header.fxVersion = 0x01020304;
  header.numPrograms = 128;
  header.name = u"A name of thirty characters.xy";  // 30 bytes: cut to 27 and a zero

  const Bytes program = fxfile::WriteFxFile(true, header, chunk);
  // 28 + 28 + 4 + 3 chunk bytes.
  ASSERT_EQ(program.size(), 63u);
  // The last four bytes hold the program count, which is 1 here although the header asks for 128:
  // a program file holds a single program. Bytes 4 to 7, the size of the file, are written as
  // zero.
  const Bytes programHead{'C', 'c', 'n', 'K', 0,   0,   0, 0, 'F', 'P', 'C', 'h', 0, 0,
                          0,   1,   'A', 'b', 'C', 'd', 1, 2, 3,   4,   0,   0,   0, 1};
  EXPECT_EQ(Bytes(program.begin(), program.begin() + 28), programHead);
  // The zero is appended separately because a std::string built from a literal stops before the
  // terminator, and the file's name field has to contain it as its 28th byte.
  EXPECT_EQ(std::string(program.begin() + 28, program.begin() + 56),
            std::string("A name of thirty characters") + '\0');
  EXPECT_EQ(Bytes(program.begin() + 56, program.end()), (Bytes{0, 0, 0, 3, 1, 2, 3}));

  const Bytes bank = fxfile::WriteFxFile(false, header, chunk);
  // 28 + 128 + 4 + 3 chunk bytes.
  ASSERT_EQ(bank.size(), 163u);
  Bytes bankHead = programHead;
  // Only two bytes differ from the program head: index 9 turns FPCh into FBCh, and index 27 is the
  // low byte of the big-endian program count, which a bank takes from the header.
  bankHead[9] = 'B';
  bankHead[27] = 128;
  EXPECT_EQ(Bytes(bank.begin(), bank.begin() + 28), bankHead);
  // The header's name is not written into a bank; its 128 bytes stay zero.
  EXPECT_EQ(Bytes(bank.begin() + 28, bank.begin() + 156), Bytes(128, 0));
  EXPECT_EQ(Bytes(bank.begin() + 156, bank.end()), (Bytes{0, 0, 0, 3, 1, 2, 3}));
}

// A file is taken when its id is the owner's, four blanks or the generic one. An owner that itself
// has the generic id takes a file of another id too, while an id of 0 is refused.
TEST(FxFileTest, IdsTakenByAProject) {
  const std::int32_t own = MakeFourCC("Mine"), other = MakeFourCC("Othr"),
                     generic = MakeFourCC("QNdt"), blanks = MakeFourCC("    ");
  struct Case {
    std::int32_t file, owner;
    bool taken;
  } const cases[] = {
      {own, own, true},    {blanks, own, true},    {generic, own, true},
      {other, own, false}, {other, generic, true}, {0, own, false},
  };
  for (const Case& c : cases) EXPECT_EQ(fxfile::AcceptsFxId(c.file, c.owner), c.taken) << c.file;
}

TEST(FxFileTest, DamagedLyingAndForeignFilesAreRefused) {
  const std::int32_t own = MakeFourCC("QTst");
  // Takes the bytes by value, so the shortened copy leaves goodProgram whole for the later checks.
  auto cut = [](Bytes b, std::size_t n) {
    b.resize(n);
    return b;
  };
  const Bytes goodProgram = WriteByHand({.name = "P", .chunk = {9, 8, 7}});
  // The cuts fall inside the header: 59 bytes is one short of a program's 28 + 28 + 4, and 120 is
  // less than a bank's 28 + 128 + 4. The size cases keep the header whole but declare more than is
  // there, such as 2 for a chunk of one byte. 0xFFFFFFF0 would be -16 as a signed number and must
  // not slip under the limit that way.
  struct Case {
    const char* what;
    Bytes bytes;
    bool program;
    FxReadError error;
  } const cases[] = {
      {"empty", {}, true, FxReadError::truncatedHeader},
      {"program header cut", cut(goodProgram, 59), true, FxReadError::truncatedHeader},
      {"bank header cut", cut(WriteByHand({.program = false}), 120), false,
       FxReadError::truncatedHeader},
      {"another plug-in", WriteByHand({.fxId = "Othr"}), true, FxReadError::foreignId},
      {"parameter list form", WriteByHand({.fxMagic = "FxCk"}), true, FxReadError::foreignForm},
      {"parameter bank form", WriteByHand({.program = false, .fxMagic = "FxBk"}), false,
       FxReadError::foreignForm},
      {"bank read as program", WriteByHand({.program = false}), true, FxReadError::foreignForm},
      {"not a chunk file", WriteByHand({.chunkMagic = "RIFF"}), true, FxReadError::foreignForm},
      {"size past the end", WriteByHand({.chunk = {1}, .declaredSize = 2}), true,
       FxReadError::chunkPastEnd},
      {"negative size", WriteByHand({.chunk = {1}, .declaredSize = 0xFFFFFFF0}), true,
       FxReadError::chunkPastEnd},
      {"huge bank size", WriteByHand({.program = false, .declaredSize = 0x7FFFFFFF}), false,
       FxReadError::chunkPastEnd},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fxfile::ReadFxFile(c.bytes, c.program, own).error, c.error) << c.what;

  // Bytes past the declared chunk are not part of it.
  Bytes longer = goodProgram;
  longer.push_back(0xEE);
  // The chunk ends where its declared size says, so the 64th byte is ignored without an error.
  const auto read = fxfile::ReadFxFile(longer, true, own);
  ASSERT_EQ(read.error, FxReadError::none);
  EXPECT_EQ(Bytes(read.chunk.begin(), read.chunk.end()), (Bytes{9, 8, 7}));
  EXPECT_EQ(read.name, u"P");
}

// The user's file dialog: answers the next scripted name (or cancels) and records the requests.
class ScriptedChooser final : public platform::FileChooser {
 public:
  // The request is recorded before the answer is looked up, so a cancelled dialog is still
  // counted. An empty list of answers cancels, and so does a scripted nullopt, which is used up
  // like a name and keeps later answers in step with their dialogs.
  std::optional<std::u16string> Choose(const platform::FileDialogRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<platform::FileDialogRequest> requests;
  std::vector<std::optional<std::u16string>> answers;
};

// The least a structure needs from its document here: a handle registry, a plug-in id and a place
// for files. The idle clients are ignored, as nothing in these tests runs idle work.
class FileDocument final : public IDocument {
 public:
  HandleRegistry& GetHandleRegistry() override { return registry; }
  void AddIdleClient(IdleClient*) override {}
  void RemoveIdleClient(IdleClient*) override {}
  std::u16string GetUniqueIdText() const override { return u"QTst"; }
  // Names without a folder go to the test's folder, as the application sends them to its own.
  std::u16string ResolveFilename(const std::u16string& name, const std::u16string&) override {
    // With this rule \"saved.fxp\" lands in the test's folder, while the full names made by Path()
    // contain a slash and pass unchanged.
    return name.find(u'/') == std::u16string::npos ? folder + u"/" + name : name;
  }
  HandleRegistry registry{3};
  std::u16string folder;
};

// Gives each test a real container with a float parameter, gain, and a text parameter, wave, plus
// a scripted file chooser. The parameters are made by the container's patch manager, so their raw
// pointers are borrowed and valid only while root lives.
class PatchFilesTest : public ::testing::Test {
 protected:
  // The document is attached before the parameters are made, and the manager must be fetched
  // before it can make them. The chooser is installed last and is already built by then, since
  // member initializers run before this body.
  PatchFilesTest() {
    document.folder = Utf8StringToWstring(folder.Path().string());
    root.SetDocument(&document);
    root.SetTitle(u"Strings");
    root.SetHandle(9);
    root.ConnectParameters(true);
    manager = dynamic_cast<CPatchManager*>(root.GetPatchManager());
    gain = manager->GetOrCreateParameter(&module, Describe(0, 6, u"Gain"));
    wave = manager->GetOrCreateParameter(
        &module, Describe(1, 1, u"Wave", ParameterFlag::persistent, u"saw"));
    previousChooser = platform::InstallFileChooser(chooser);
  }
  // The chooser is global to the process, so the earlier one is put back or later tests would get
  // this test's script.
  ~PatchFilesTest() override { platform::InstallFileChooser(previousChooser); }

  // Writes voice 0 of the given program. Field sizes are in bytes: a text of six units such as
  // \"square\" is passed as 12 bytes, without a terminator.
  void SetProgramValues(std::int32_t program, float g, const std::u16string& w) {
    gain->SetField(patch_field::kValue, &g, sizeof g, 0, program);
    wave->SetField(patch_field::kValue, w.data(), static_cast<std::int32_t>(2 * w.size()), 0,
                   program);
  }
  // Returns 0 when the field is absent or is not the size of a float. The value is copied out with
  // memcpy because the raw bytes need not be aligned for a float.
  float Gain(std::int32_t program) {
    float v = 0;
    const FieldBytes bytes = gain->GetField(patch_field::kValue, 0, program);
    if (bytes && bytes->size() == sizeof v) std::memcpy(&v, bytes->data(), sizeof v);
    return v;
  }
  std::u16string Path(const char* name) {
    return document.folder + u"/" + Utf8StringToWstring(name);
  }
  // Opened as binary so that no byte is translated on the way. A file that cannot be opened reads
  // as empty.
  Bytes FileBytes(const std::u16string& name) {
    std::ifstream in(WstringToUtf8(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  TempFolder folder;
  ScopedMessageBoxRecorder boxes;
  // Declared before root, which keeps a pointer to it: members are destroyed in reverse order, so
  // the document outlives the structure. files, which refers to root, comes after it for the same
  // reason.
  FileDocument document;
  CContainer root;
  CUG module;
  CPatchManager* manager = nullptr;
  PatchParameter_base* gain = nullptr;
  PatchParameter_base* wave = nullptr;
  std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
  std::shared_ptr<platform::FileChooser> previousChooser;
  ContainerPatchFiles files{root};
};

TEST_F(PatchFilesTest, ProgramAndBankRoundTripThroughTheStructure) {
  // SetProgramName names the current program, so the program has to be switched first for \"Lead\"
  // to belong to program 2, the one that is saved.
  root.SetProgram(2);
  root.SetProgramName(u"Lead");
  SetProgramValues(2, 0.25f, u"square");
  SetProgramValues(5, 0.75f, u"noise");
  ASSERT_TRUE(SavePatchFile(files, true, Path("lead.fxp")));
  ASSERT_TRUE(SavePatchFile(files, false, Path("all.fxb")));

  // The files are what a host writes around the chunks the plug-in hands it (getChunk).
  const Bytes hostProgram = root.SavePatchMemory(true);
  EXPECT_EQ(FileBytes(Path("lead.fxp")), WriteByHand({.name = "Lead", .chunk = hostProgram}));
  const Bytes hostBank = root.SavePatchMemory(false);
  EXPECT_EQ(FileBytes(Path("all.fxb")),
            WriteByHand({.program = false, .numPrograms = 128, .chunk = hostBank}));

  // Both programs and the name are overwritten first, so that each expected value below can only
  // come from the file just loaded.
  SetProgramValues(2, 0.5f, u"x");
  SetProgramValues(5, 0.5f, u"y");
  root.SetProgramName(u"Changed");
  ASSERT_TRUE(LoadPatchFile(files, true, Path("lead.fxp")));
  EXPECT_FLOAT_EQ(Gain(2), 0.25f);
  EXPECT_EQ(root.GetCurrentProgramName(), u"Lead");
  EXPECT_FLOAT_EQ(Gain(5), 0.5f);  // a program file touches the current program only

  // The bank holds the programs other than the current one as well, so program 5 returns from 0.5
  // to its saved 0.75.
  ASSERT_TRUE(LoadPatchFile(files, false, Path("all.fxb")));
  EXPECT_FLOAT_EQ(Gain(5), 0.75f);
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(PatchFilesTest, FilesOfOlderWritersLoad) {
  // The block refers to the parameter by its handle, so it has to be built around the handle the
  // live gain parameter was given.
  const std::int32_t g = gain->GetHandle();
  // A program block of version 852173 with one float value, as older versions wrote it.
  const Bytes old = BlockWriter()
                        .Int(852173)
                        .Int(1)
                        .Int(g)
                        .Int(1)
                        .Text(u"Old")
                        .Int(6)
                        .Int(1)
                        .Float(0.125f)
                        .Take();
  // The last case shows that a size of 999, version 2 and a program count of 7 in the header do
  // not stop a program file from loading.
  struct Case {
    const char* what;
    FileSpec fields;
  } const cases[] = {
      {"blank id", {.fxId = "    ", .name = "Blank", .chunk = old}},
      {"generic id", {.fxId = "QNdt", .name = "Generic", .chunk = old}},
      {"byte size set, version 2",
       {.byteSize = 999, .version = 2, .numPrograms = 7, .name = "Sized", .chunk = old}},
  };
  for (const Case& c : cases) {
    // Reset before each file: without it the 0.125 left by the previous case would hide a load
    // that did nothing.
    SetProgramValues(0, 0.9f, u"a");
    WriteFileBytes(folder / "old.fxp", WriteByHand(c.fields));
    ASSERT_TRUE(LoadPatchFile(files, true, Path("old.fxp"))) << c.what;
    EXPECT_FLOAT_EQ(Gain(0), 0.125f) << c.what;
  }
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(PatchFilesTest, BadFilesAreRefusedWithTheirMessageAndChangeNothing) {
  root.SetProgramName(u"Keep");
  SetProgramValues(0, 0.3f, u"kept");
  ASSERT_TRUE(SavePatchFile(files, true, Path("good.fxp")));
  const Bytes good = FileBytes(Path("good.fxp"));
  // A program header is 60 bytes long (28 + 28 + 4), and what follows is the chunk.
  const Bytes goodChunk(good.begin() + 60, good.end());
  Bytes tooNew = goodChunk;
  tooNew[0] = 0xCF;  // version 852175 (0x000D00CF), one past the newest read

  const std::u16string cannot = kCouldNotOpenFile;
  // The first two cases fail in the file's own layout. The 12-byte chunk has a matching size, so
  // it passes the header and fails only when the patch memory is read. The start of the message is
  // compared, as more text may follow it.
  struct Case {
    const char* what;
    Bytes bytes;
    std::u16string messageStart;
  } const cases[] = {
      {"truncated", Bytes(good.begin(), good.begin() + 40), cannot},
      {"lying size", WriteByHand({.name = "Lie", .chunk = goodChunk, .declaredSize = 100000}),
       cannot},
      {"damaged chunk",
       WriteByHand({.name = "Bad", .chunk = Bytes(goodChunk.begin(), goodChunk.begin() + 12)}),
       cannot},
      {"too new", WriteByHand({.name = "New", .chunk = tooNew}), kOldPatchMemoryMessage},
      {"foreign", WriteByHand({.fxId = "Othr", .name = "F", .chunk = goodChunk}),
       u"This file not compatible - Othr"},
      {"parameter form", WriteByHand({.fxMagic = "FxCk", .name = "F", .chunk = goodChunk}),
       u"This file not compatible - QTst"},
  };
  // The values now differ from the 0.3 and \"kept\" stored in good.fxp, so even a partly applied
  // file would change the bank compared below.
  SetProgramValues(0, 0.6f, u"now");
  const Bytes before = root.SavePatchMemory(false);
  for (const Case& c : cases) {
    // Cleared for each case, so that the count of 1 and Texts()[0] belong to this file's message
    // alone.
    boxes->Clear();
    WriteFileBytes(folder / "bad.fxp", c.bytes);
    EXPECT_FALSE(LoadPatchFile(files, true, Path("bad.fxp"))) << c.what;
    ASSERT_EQ(boxes->Count(), 1u) << c.what;
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(boxes->Texts()[0].rfind(c.messageStart, 0), 0u) << c.what;
    EXPECT_EQ(root.SavePatchMemory(false), before) << c.what;
    EXPECT_EQ(root.GetCurrentProgramName(), u"Keep") << c.what;
  }

  boxes->Clear();
  EXPECT_FALSE(LoadPatchFile(files, true, Path("missing.fxp")));
  ASSERT_EQ(boxes->Count(), 1u);
  // The mask drops the button bits of the type and leaves the icon to compare.
  EXPECT_EQ(boxes->Boxes()[0].type & platform::MB_ICONMASK, platform::MB_ICONWARNING);
  EXPECT_EQ(boxes->Texts()[0].rfind(cannot, 0), 0u);
}

TEST_F(PatchFilesTest, CommandsAskForTheFileWithTheProposedName) {
  root.SetProgramName(u"Lead");
  // The first dialog is answered with a name and the second is cancelled.
  chooser->answers = {u"saved.fxp", std::nullopt};
  RunPatchCommand(std::make_shared<ContainerPatchFiles>(root), patch_command::kSaveProgram);
  RunPatchCommand(std::make_shared<ContainerPatchFiles>(root),
                  patch_command::kSaveBank);  // cancelled: nothing, no message
  ASSERT_EQ(chooser->requests.size(), 2u);
  EXPECT_FALSE(chooser->requests[0].open);
  EXPECT_EQ(chooser->requests[0].extension, u"fxp");
  // A program is proposed as the structure's title with the program's name, a bank as the title
  // alone.
  EXPECT_EQ(chooser->requests[0].proposedName, u"Strings - Lead");
  EXPECT_EQ(chooser->requests[1].extension, u"fxb");
  EXPECT_EQ(chooser->requests[1].proposedName, u"Strings");
  EXPECT_TRUE(std::filesystem::exists(folder / "saved.fxp"));
  EXPECT_FALSE(std::filesystem::exists(folder / "Strings.fxb"));
  EXPECT_EQ(boxes->Count(), 0u);

  // The patch-commands parameter reaches the same command through the structure's patch owner.
  SetProgramValues(0, 0.9f, u"b");
  chooser->answers = {u"saved.fxp"};
  const std::int32_t load = patch_command::kLoadProgram;
  // Setting the parameter's value runs the command at once, so the answer must be in place before
  // this call. The value is a 4-byte integer.
  manager->GetHostControlParameter(kHcPatchCommands, true, nullptr)
      ->SetField(patch_field::kValue, &load, 4, 0, -1);
  ASSERT_EQ(chooser->requests.size(), 3u);
  EXPECT_TRUE(chooser->requests[2].open);
  EXPECT_FLOAT_EQ(Gain(0), 0.0f);
}

TEST_F(PatchFilesTest, MenuCommandsChooseProgramsAndFiles) {
  // Ids 34927 to 35054 choose programs 0 to 127, the program being the id minus 34927: 34930 gives
  // 3. The ids just outside either end are not handled.
  struct Case {
    std::int32_t id;
    bool handled;
    std::int32_t program;  // -1: unchanged
  } const cases[] = {{34927, true, 0},
                     {34930, true, 3},
                     {35054, true, 127},
                     {35055, false, -1},
                     {34926, false, -1}};
  for (const Case& c : cases) {
    // Program 50 is not the target of any case, so a switch that should or should not happen is
    // visible.
    root.SetProgram(50);
    EXPECT_EQ(RunPatchMenuCommand(std::make_shared<ContainerPatchFiles>(root), c.id), c.handled)
        << c.id;
    EXPECT_EQ(root.GetCurrentProgram(), c.program < 0 ? 50 : c.program) << c.id;
  }
  // The file commands open their dialog with nothing proposed; through the structure's menu too.
  root.OnMenuCommand(0, patch_menu::kLoadBank, 0, 0);
  RunPatchMenuCommand(std::make_shared<ContainerPatchFiles>(root), patch_menu::kSaveProgram);
  ASSERT_EQ(chooser->requests.size(), 2u);
  EXPECT_TRUE(chooser->requests[0].open);
  EXPECT_EQ(chooser->requests[0].extension, u"fxb");
  EXPECT_FALSE(chooser->requests[1].open);
  EXPECT_EQ(chooser->requests[1].extension, u"fxp");
  EXPECT_EQ(chooser->requests[1].proposedName, u"");
}

// An owner without a chunk: the file is never touched.
class ChunklessOwner final : public IPatchFileOwner {
 public:
  std::u16string Title() override { return u"T"; }
  std::int32_t GetPresetFileId() override { return 0; }
  void SetProgram(std::int32_t) override {}
  std::int32_t GetCurrentProgram() override { return 0; }
  void CopyPatchNames(std::int32_t, std::int32_t) override {}
  std::u16string GetCurrentProgramName() override { return u"P"; }
  void SetProgramName(const std::u16string&) override {}
  // The empty chunk is what makes the save fail; the other methods return just enough to satisfy
  // the interface.
  std::vector<std::uint8_t> SavePatchMemory(bool) override { return {}; }
  bool LoadPatchMemory(std::span<const std::uint8_t>, bool) override { return false; }
  std::u16string ResolveFilename(const std::u16string& name, const std::u16string&) override {
    return name;
  }
};

TEST_F(PatchFilesTest, SaveWithoutAChunkLeavesAnExistingFileAlone) {
  WriteFileBytes(folder / "keep.fxp", Bytes{1, 2, 3});
  ChunklessOwner owner;
  // The save has to notice the missing chunk before it opens the target, since opening it for
  // writing would already empty the file.
  EXPECT_FALSE(SavePatchFile(owner, true, Path("keep.fxp")));
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{kSaveDisabled});
  EXPECT_EQ(FileBytes(Path("keep.fxp")), (Bytes{1, 2, 3}));
}

TEST(PatchCopyRangesTest, TheCurrentProgramIsNeverATarget) {
  // from and to count from 1, as the user types them, while current and the ranges count from 0
  // and include both ends. With current 5, 1 to 10 becomes 0 to 9, and leaving out 5 splits it
  // into 0 to 4 and 6 to 9.
  struct Case {
    std::int32_t current, from, to;
    std::vector<ProgramRange> ranges;
  } const cases[] = {
      {5, 1, 10, {{0, 4}, {6, 9}}},
      {5, 10, 1, {{0, 4}, {6, 9}}},  // reversed
      {5, 6, 6, {}},                 // the current program alone
      {5, 6, 9, {{6, 8}}},           // starting at the current program
      {5, 2, 6, {{1, 4}}},           // ending at it
      {0, 2, 3, {{1, 2}}},
      {127, 1, 128, {{0, 126}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PatchCopyRanges(c.current, c.from, c.to), c.ranges)
        << c.current << " " << c.from << " " << c.to;
}

// Plays the user: types into the dialog's controls and presses its buttons, step by step.
class ScriptedPresenter final : public platform::DialogPresenter {
 public:
  // Since an empty text marks a button press, a script cannot clear an edit.
  struct Step {
    std::int32_t control;
    std::u16string text;  // typed when the control is an edit; empty for a button
  };
  // The caption and both edits are recorded before the first step, so they show the dialog as it
  // opened. Steps left over once a button has ended the dialog are dropped.
  void Present(platform::ModalDialog& dialog) override {
    caption = dialog.Caption();
    opened = {dialog.GetItemText(PatchCopyDialog::kFromEdit),
              dialog.GetItemText(PatchCopyDialog::kToEdit)};
    for (const Step& step : steps) {
      if (dialog.HasEnded()) return;
      if (step.text.empty())
        dialog.OnCommand(step.control);
      else
        dialog.SetItemText(step.control, step.text);
    }
  }
  std::vector<Step> steps;
  std::u16string caption;
  std::pair<std::u16string, std::u16string> opened;
};

TEST_F(PatchFilesTest, PatchCopyDialogCopiesAroundTheCurrentProgram) {
  auto presenter = std::make_shared<ScriptedPresenter>();
  const auto previous = platform::InstallDialogPresenter(presenter);
  root.SetProgram(5);
  root.SetProgramName(u"Pad");
  SetProgramValues(5, 0.5f, u"pad");
  // The first press meets a 0 and is refused with a message, but the dialog stays open. The second
  // attempt gives 10 to 1, a reversed range that is copied as 1 to 10.
  presenter->steps = {{PatchCopyDialog::kFromEdit, u"0"},
                      {PatchCopyDialog::kCopyButton, u""},
                      {PatchCopyDialog::kFromEdit, u"10"},
                      {PatchCopyDialog::kToEdit, u"1"},
                      {PatchCopyDialog::kCopyButton, u""}};
  // Patch command 1, as the patch-commands parameter gives it.
  const std::int32_t copy = patch_command::kCopyPatch;
  manager->GetHostControlParameter(kHcPatchCommands, true, nullptr)
      ->SetField(patch_field::kValue, &copy, 4, 0, -1);
  // Restored before the checks, and needed by the last one, which expects that no presenter
  // answers.
  platform::InstallDialogPresenter(previous);

  EXPECT_EQ(presenter->caption, u"Patch Copy");
  // The current program is 5 counting from 0, so the user sees it as 6, and the dialog proposes
  // the next one, 7.
  EXPECT_EQ(presenter->opened, std::make_pair(std::u16string(u"7"), std::u16string(u"7")));
  EXPECT_EQ(boxes->Texts(),
            std::vector<std::u16string>{u"Please enter an integer between 1 and 128."});
  // These are the ends of the two copied ranges, 0 to 4 and 6 to 9. Program 10, just past them,
  // must keep its 0.
  for (std::int32_t p : {0, 4, 6, 9}) {
    EXPECT_FLOAT_EQ(Gain(p), 0.5f) << p;
    EXPECT_NE(manager->GetProgramName(p).find(u"Pad"), std::u16string::npos) << p;
  }
  EXPECT_FLOAT_EQ(Gain(10), 0.0f);
  EXPECT_EQ(root.GetCurrentProgramName(), u"Pad");

  // With the last program current both numbers open at 128, which the dialog takes.
  root.SetProgram(127);
  // Driven directly without a presenter, so OnInitDialog has to be called by hand to fill the
  // edits.
  PatchCopyDialog last(files);
  last.OnInitDialog();
  EXPECT_EQ(last.GetItemText(PatchCopyDialog::kFromEdit), u"128");
  boxes->Clear();
  // 128 is the current program itself, so there is nothing to copy; the dialog still closes,
  // without a message.
  last.OnCommand(PatchCopyDialog::kCopyButton);
  EXPECT_TRUE(last.HasEnded());
  EXPECT_EQ(boxes->Count(), 0u);
  // Without anyone to answer, the dialog is cancelled.
  PatchCopyDialog unanswered(files);
  EXPECT_EQ(platform::DoModal(unanswered), platform::IDCANCEL);
}

}  // namespace
}  // namespace quillon::test
