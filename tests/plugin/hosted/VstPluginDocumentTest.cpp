// The "VST Plugin" document: its stored record (the plug-in found among the project's module
// files, its state applied only when it still fits, damage refused), program copies, and program
// and bank files of the parameter-list form (golden bytes, round trip, refusals before change).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/docob/ModuleTypeLink.h"
#include "hosting/vstplugin/Ctl_VST_Plugin.h"
#include "hosting/vstplugin/VstParamFiles.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "plugin/services/Services.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::test {
namespace {
namespace vst_plugin_document_test {

using namespace projectwriter;
using Bytes = std::vector<std::uint8_t>;
// Written straight after the record in Read and read back once the object is loaded; a reader that
// takes too few or too many bytes lands elsewhere in the archive and misses this value.
constexpr std::int32_t kEnd = 0x5E71;

class VstPluginDocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    WireServices();
    // The probe as a module file of the project, in a data folder of its own.
    std::filesystem::copy_file(ProbePath(0), folder_ / "Probe.dll");
    // The copy comes first because LoadModuleFile names a file in this folder.
    ModuleFactory::Instance().SetLibraryFolder(folder_.Path());
    ModuleFactory::Instance().LoadModuleFile(u"", u"Probe.dll", u"");
  }
  void TearDown() override {
    // The factory is one instance shared by the whole process, so the folder and the type link are
    // reset here; otherwise later tests would still find this fixture's settings.
    ModuleFactory::Instance().SetLibraryFolder({});
    SetModuleTypeLink(nullptr);
  }

  hostedprobe::ProbeRecord& Probe() { return ProbeRecordOf(folder_ / "Probe.dll"); }

  // The probe's state as the tool stores it: 8 programs of 4 values.
  static VstPluginState ProbeState() {
    // The name is in upper case while SetUp copies the library as "Probe.dll", so it is found only
    // by a comparison that ignores case.
    VstPluginState s{.fileName = u"PROBE.DLL", .uniqueId = hostedprobe::kUniqueId};
    s.parameterCount = hostedprobe::kParams;
    s.programCount = hostedprobe::kPrograms;
    s.currentProgram = 2;
    for (int i = 0; i < hostedprobe::kPrograms; ++i) {
      s.names.push_back(u"Stored " + Wide(std::to_string(i)));
      // Only the first value differs between programs: program 2 holds 0.2, 0.25, 0.5, 0.75 and
      // program 7 starts with 0.7. A comparison of values therefore tells which program is
      // selected.
      s.values.push_back({0.1f * static_cast<float>(i), 0.25f, 0.5f, 0.75f});
    }
    return s;
  }

  // One record followed by a sentinel, read back; null (after a failure) when it does not read.
  std::unique_ptr<Ctl_VST_Plugin> Read(const VstPluginState& state,
                                       std::int32_t version = kCurrentFileVersion) {
    ArchiveModel model;
    // These fields come before the plug-in's own, which VstPluginFields appends to the same
    // record; the order of the calls is the order of the bytes.
    auto& record = model.Make("Ctl_VST_Plugin")
                       .Null()
                       .Int32(7)
                       .Int32(0)
                       .Wstring(u"Hosted")
                       .Int16(0)
                       .Rect(0, 0, 40, 30);
    VstPluginFields(state, version)(record);
    ArchiveWriter writer;
    writer.WriteObject(&record);
    writer.Archive() << kEnd;
    const Bytes bytes = writer.TakeBytes();
    // The same version shapes the fields above and is in force while loading, so writer and reader
    // agree on the layout.
    LoadingFileVersionScope scope(version);
    platform::CArchive ar(bytes);
    // An archive exception is not caught here but passes to the caller, which the damage test
    // relies on.
    std::unique_ptr<Ctl_VST_Plugin> doc(ar.ReadObjectAs<Ctl_VST_Plugin>());
    if (!doc) return nullptr;
    ar.Adopt(nullptr, doc.get());
    EXPECT_EQ(ar.Read<std::int32_t>(), kEnd) << "the record's end";
    ar.FinishLoad();
    return doc;
  }

  // Reads the live parameters of the program selected at the moment, so a test has to select the
  // program it means first.
  std::vector<float> Values(Ctl_VST_Plugin& doc) {
    std::vector<float> values;
    for (std::int32_t j = 0; j < hostedprobe::kParams; ++j)
      values.push_back(doc.Host().GetParameter(j));
    return values;
  }

  TempFolder folder_;
  ScopedMessageBoxRecorder boxes_;
};

TEST_F(VstPluginDocumentTest, TheStoredStateAppliesToTheLibraryFoundIgnoringCase) {
  VstPluginState state = ProbeState();
  // One code for each of the four parameters; only the first carries a binding, and it must come
  // back on parameter 0 below.
  state.controllerCodes = {ControllerCode(kControllerBinding, 7), -1, -1, -1};
  auto doc = Read(state);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(boxes_->Count(), 0u);
  EXPECT_TRUE(doc->Host().IsLoaded());
  EXPECT_EQ(doc->PluginFileName(), u"Probe.dll");
  EXPECT_EQ(doc->Host().Path(), Wide((folder_ / "Probe.dll").string()));
  EXPECT_EQ(doc->Host().GetProgram(), 2);
  EXPECT_EQ(Values(*doc), state.values[2]);
  EXPECT_EQ(doc->Host().GetProgramName(), u"Stored 2");
  // Program 7 is not the selected one: its name has to be available without leaving program 2.
  EXPECT_EQ(doc->Host().GetCachedProgramName(7), u"Stored 7");
  EXPECT_EQ(doc->Parameters()[0].ControllerCode(), ControllerCode(kControllerBinding, 7));
  EXPECT_EQ(doc->InfoText(), u"VST Plugin 'Hosted Probe'.\nID: QnP2");
  EXPECT_EQ(doc->GetRect(kPanelView), (platform::RECT{10, 20, 310, 220}));
}

TEST_F(VstPluginDocumentTest, AChangedParameterCountKeepsTheNamesAndDropsTheValues) {
  VstPluginState state = ProbeState();
  state.parameterCount = 3;
  // The value lists shrink along with the count, so the record is consistent in itself and
  // disagrees only with the probe, which has four parameters.
  for (auto& v : state.values) v.resize(3);
  auto doc = Read(state);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Host().GetProgramName(), u"Stored 2");
  // Applying the three stored values would have given 0.2, 0.25, 0.5 at the front; none of them
  // may arrive in its place, although the program's name does.
  EXPECT_EQ(Values(*doc), (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(VstPluginDocumentTest, AMissingPluginReadsThroughAndLeavesTheModuleSilent) {
  VstPluginState state = ProbeState();
  state.fileName = u"Gone.dll";
  // A chunk of 300 bytes has no library to go to, yet the reader must still step over it: Read
  // checks the sentinel behind the record.
  state.chunk = true;
  state.chunkBytes = Bytes(300, 7);
  auto doc = Read(state);
  ASSERT_NE(doc, nullptr) << "the rest of the record is read and skipped";
  EXPECT_FALSE(doc->Host().IsLoaded());
  EXPECT_TRUE(doc->IsDisabled());
  EXPECT_EQ(doc->CreateDspObject(), nullptr);
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_EQ(boxes_->Texts()[0],
            u"Can't load VST Plugin(the project carries no plug-in file of that name). "
            u"(.Gone.dll).");
}

TEST_F(VstPluginDocumentTest, SizesAndCountsTheArchiveCannotHoldAreRefusedAsDamage) {
  // Each entry falsifies one count and leaves the lists at 8 programs of 4 values. With 1 << 28
  // parameters of 4 bytes, one program would need 2^30 bytes and eight would need 2^33, more than
  // a 32-bit size can express.
  const std::vector<std::function<void(VstPluginState&)>> damages = {
      [](VstPluginState& s) { s.programCount = -1; },
      [](VstPluginState& s) { s.programCount = 1 << 30; },
      [](VstPluginState& s) { s.parameterCount = 1 << 28; },
  };
  for (std::size_t i = 0; i < damages.size(); ++i) {
    SCOPED_TRACE(i);
    VstPluginState state = ProbeState();
    damages[i](state);
    EXPECT_THROW(Read(state), platform::CArchiveException);
  }
  // A chunk size that claims more than the archive holds, or a negative one.
  for (const std::int32_t size : {-5, 1 << 30}) {
    ArchiveModel model;
    // The record is put together by hand so that its size field can contradict the 16 bytes that
    // really follow it.
    auto& record = model.Make("Ctl_VST_Plugin").Null().Int32(7).Int32(0).Wstring(u"X").Int16(0);
    record.Rect(0, 0, 1, 1).Wstring(u"Probe.dll").Int32(0).Int32(1).Int32(0).Int32(1).Int32(0);
    record.Int32(size).Bytes(Bytes(16, 1));
    ArchiveWriter writer;
    writer.WriteObject(&record);
    const Bytes bytes = writer.TakeBytes();
    LoadingFileVersionScope scope(kCurrentFileVersion);
    platform::CArchive ar(bytes);
    EXPECT_THROW(ar.ReadObject(), platform::CArchiveException) << size;
  }
}

TEST_F(VstPluginDocumentTest, CopyingAProgramNamesTheCopiesAndKeepsTheSourceSelected) {
  auto doc = Read(ProbeState());
  ASSERT_NE(doc, nullptr);
  doc->SelectProgram(3);
  // Copies are numbered by their place in the target range, not by program number: 5 becomes copy
  // 1 and 6 becomes copy 2.
  doc->CopyProgram(5, 6);
  EXPECT_EQ(doc->Host().GetProgram(), 3);
  EXPECT_EQ(doc->Host().GetCachedProgramName(5), u"(Copy 1) Stored 3");
  EXPECT_EQ(doc->Host().GetCachedProgramName(6), u"(Copy 2) Stored 3");
  doc->SelectProgram(6);
  EXPECT_EQ(doc->Host().GetProgramName(), u"(Copy 2) Stored 3");
  // Program 6 started out with 0.6 as its first value; finding program 3's 0.3 there shows that
  // the copy replaced the values as well as the name.
  EXPECT_EQ(Values(*doc), ProbeState().values[3]) << "the values came along";
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()) ||
              !std::filesystem::exists(folder_ / "qn.tmp"));
}

TEST(VstParamFiles, ABankAndAProgramHaveTheirBigEndianLayout) {
  const std::vector<vstfile::ProgramValues> programs = {{"One", {1.0f}}, {"Two", {-2.0f}}};
  Bytes expectedProgram = {'C', 'c', 'n', 'K', 0, 0, 0, 0, 'F', 'x', 'C', 'k', 0,   0,   0,  1,
                           'Q', 'n', 'P', '2', 0, 0, 0, 7, 0,   0,   0,   1,   'O', 'n', 'e'};
  // The header takes 28 bytes and the name field another 28, padded with zeros, so the values
  // start at byte 56.
  expectedProgram.resize(56, 0);
  expectedProgram.insert(expectedProgram.end(), {0x3F, 0x80, 0, 0});  // 1.0f
  // Two programs are passed, but the single-program form writes just the first.
  EXPECT_EQ(vstfile::WriteParamFile(true, hostedprobe::kUniqueId, 7, programs), expectedProgram);
  Bytes expectedBank = {'C', 'c', 'n', 'K', 0,   0,   0, 0, 'F', 'x', 'B', 'k', 0, 0,
                        0,   1,   'Q', 'n', 'P', '2', 0, 0, 0,   7,   0,   0,   0, 2};
  // A bank's 28 header bytes are followed by zeros up to byte 156, where the first complete
  // program record begins, with its own magic and id.
  expectedBank.resize(156, 0);
  expectedBank.insert(expectedBank.end(), expectedProgram.begin(), expectedProgram.end());
  Bytes second = expectedProgram;
  second[28] = 'T';
  second[29] = 'w';
  second[30] = 'o';
  // Big-endian 1.0f is 3F 80 00 00 and -2.0f is C0 00 00 00, so changing the first two bytes is
  // enough.
  second[56] = 0xC0;  // -2.0f
  second[57] = 0x00;
  expectedBank.insert(expectedBank.end(), second.begin(), second.end());
  const Bytes bank = vstfile::WriteParamFile(false, hostedprobe::kUniqueId, 7, programs);
  EXPECT_EQ(bank, expectedBank);
  const auto read = vstfile::ReadParamFile(bank, false, hostedprobe::kUniqueId);
  EXPECT_EQ(read.error, vstfile::ParamFileError::none);
  EXPECT_EQ(read.programs, programs);
}

TEST(VstParamFiles, DamagedAndForeignFilesAreRefusedWhole) {
  const std::vector<vstfile::ProgramValues> programs = {{"A", {0.5f, 0.5f}}, {"B", {0.1f, 0.2f}}};
  const Bytes bank = vstfile::WriteParamFile(false, 42, 1, programs);
  Bytes noMagic = bank;
  noMagic[0] = 'X';
  Bytes secondForeign = bank;
  // The bank header is 156 bytes and the first program 56 plus two values of 4, so the second
  // program starts at 220. Its id is at offset 16, and the lowest of the four big-endian bytes is
  // the last one: 42 turns into 43.
  secondForeign[156 + 56 + 8 + 16 + 3] = 43;  // the second program's fxID
  Bytes moreProgramsClaimed = bank;
  // Byte 27 is the low byte of the bank's program count, raised from 2 to 3 with no third record
  // behind it.
  moreProgramsClaimed[27] = 3;
  Bytes moreValuesClaimed = bank;
  // 200 values would take 800 bytes, while only 8 are left in the file.
  moreValuesClaimed[156 + 56 + 8 + 24 + 3] = 200;  // the second program's numParams
  Bytes chunkForm = bank;
  chunkForm[9] = 'B';  // 'FBBk': another form
  struct Case {
    const char* what;
    Bytes bytes;
    vstfile::ParamFileError error;
  };
  const std::vector<Case> cases = {
      {"empty", {}, vstfile::ParamFileError::cutShort},
      {"header cut", Bytes(bank.begin(), bank.begin() + 100), vstfile::ParamFileError::cutShort},
      {"values cut", Bytes(bank.end() - 1 - 8, bank.end()), vstfile::ParamFileError::cutShort},
      {"no CcnK", noMagic, vstfile::ParamFileError::foreignForm},
      {"another form", chunkForm, vstfile::ParamFileError::foreignForm},
      {"a foreign program inside", secondForeign, vstfile::ParamFileError::foreignId},
      {"more programs than held", moreProgramsClaimed, vstfile::ParamFileError::cutShort},
      {"more values than held", moreValuesClaimed, vstfile::ParamFileError::cutShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = vstfile::ReadParamFile(c.bytes, false, 42);
    EXPECT_EQ(read.error, c.error);
    // In several cases the first program is intact and the fault sits in the second; even then no
    // program is handed out, so a caller cannot apply half a bank.
    EXPECT_TRUE(read.programs.empty());
  }
}

TEST_F(VstPluginDocumentTest, BankAndProgramFilesRoundTripAndAForeignBankChangesNothing) {
  auto doc = Read(ProbeState());
  ASSERT_NE(doc, nullptr);
  const std::u16string bankPath = Wide((folder_ / "all.fxb").string());
  const std::u16string programPath = Wide((folder_ / "one.fxp").string());
  ASSERT_TRUE(doc->SaveProgramFile(false, bankPath));
  // The single-program file takes the selected program, which is number 2 after loading.
  ASSERT_TRUE(doc->SaveProgramFile(true, programPath));
  // Everything changes, then the files bring it back.
  for (std::int32_t i = 0; i < hostedprobe::kPrograms; ++i) {
    doc->Host().SetProgram(i);
    doc->Host().RenameProgram(u"Changed");
    // 0.9 occurs in none of the stored programs, so a value that the bank failed to restore would
    // show.
    for (std::int32_t j = 0; j < hostedprobe::kParams; ++j) doc->Host().SetParameter(j, 0.9f);
  }
  doc->Host().SetProgram(2);
  ASSERT_TRUE(doc->LoadProgramFile(false, bankPath));
  for (std::int32_t i = 0; i < hostedprobe::kPrograms; ++i) {
    doc->Host().SetProgram(i);
    EXPECT_EQ(doc->Host().GetProgramName(), u"Stored " + Wide(std::to_string(i)));
    EXPECT_EQ(Values(*doc), ProbeState().values[static_cast<std::size_t>(i)]);
  }
  // A program file goes into whichever program is selected: slot 6 takes on the name and values
  // saved from program 2.
  doc->Host().SetProgram(6);
  ASSERT_TRUE(doc->LoadProgramFile(true, programPath));
  EXPECT_EQ(doc->Host().GetProgramName(), u"Stored 2");
  EXPECT_EQ(Values(*doc), ProbeState().values[2]);

  const std::u16string foreignPath = Wide((folder_ / "foreign.fxb").string());
  // Eight programs of four values match the probe's own shape, which leaves the plug-in id as the
  // only reason to refuse the file.
  std::vector<vstfile::ProgramValues> foreign(8, {"Foreign", {0.0f, 0.0f, 0.0f, 0.0f}});
  const Bytes foreignBytes = vstfile::WriteParamFile(false, 0x12345678, 1, foreign);
  WriteFileBytes(folder_ / "foreign.fxb", foreignBytes);
  boxes_->Clear();
  EXPECT_FALSE(doc->LoadProgramFile(false, foreignPath));
  EXPECT_EQ(boxes_->Texts(), std::vector<std::u16string>{u"This file not compatible\n"});
  // Slot 6 is still selected and still holds what the program file put there; "Foreign" or zeros
  // would mean that the refused bank had been partly applied.
  EXPECT_EQ(doc->Host().GetProgramName(), u"Stored 2");
  EXPECT_EQ(Values(*doc), ProbeState().values[2]);
}

}  // namespace vst_plugin_document_test
}  // namespace
}  // namespace quillon::test
