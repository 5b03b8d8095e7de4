// The SoundFont modules' documents on projects the test writes: the channel table in the
// file-name text (parsed, stored, with paths that hold commas), loading and failing to load,
// the menus and enum lists, the choice of a playable preset, and selections that reach the DSP
// object through notifications while an engine runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panel/controls/soundfont/Ctl_Soundfont_base.h"
#include "panel/controls/soundfont/SoundFontChannelTable.h"
#include "engine/soundfont/SoundFontBank.h"
#include "engine/soundfont/SoundFontLink.h"
#include "modules/samples/soundfont/ug_sample_player2.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/text/TextCodec.h"
#include "registry/IPlug.h"
#include "tests/document/loader/ProjectFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/SoundFontFiles.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace sf_documents_test {

using Doc = Ctl_Soundfont_base;
constexpr std::int32_t kSelect = Doc::kFirstSelectCommand;

std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }

// Bank 0: "Sine" (0, playable), "Rom" (1, ROM samples only); bank 1: "Other" (3).
Sf2Contents TwoBanks() {
  Sf2Contents contents = OneSineBank();
  Sf2Sample rom = contents.samples[0];
  rom.type = 0x8001;
  contents.samples.push_back(rom);
  contents.instruments.push_back({"Rom", {{{{53, 1}}}}});
  contents.presets.push_back({"Rom", 1, 0, {{{{41, 1}}}}});
  contents.presets.push_back({"Other", 3, 1, {{{{41, 0}}}}});
  return contents;
}

std::vector<std::uint8_t> PlayerProject(const std::u16string& parameterText) {
  DocumentRecords r(kCurrentFileVersion);
  TypeRecord& type = r.Type(u"Soundfont Player", 0x1100, SoundFontPlayerPins());
  ModuleRecord& root = r.Structure(u"Main", 10);
  ModuleRecord& m = r.Module(type, u"Player", 11, "Ctl_SamplePlay2");
  m.classFields = [](ArchiveObject& o) { o.Rect(0, 0, 100, 56); };
  if (!parameterText.empty())
    r.Decorate(*m.plugs[7], "Plug_decorator_default").Wstring(parameterText);
  r.AddChild(root, m.record);
  return r.WriteTree(root);
}

struct DocRig {
  explicit DocRig(const std::u16string& parameterText, const Sf2Contents& contents = TwoBanks()) {
    WriteFileBytes(file, SoundFontFile(contents));
    f.Load(PlayerProject(parameterText), kCurrentFileVersion);
    doc = dynamic_cast<Doc*>(f.Find(u"Player"));
    EXPECT_NE(doc, nullptr);
  }
  std::u16string PlugValue(const std::u16string& name) {
    return doc->FindPlugByName(name)->GetDefault();
  }
  std::u16string List(const std::u16string& name) {
    return doc->GetEnumListText(*doc->FindPlugByName(name), u"1,2,3");
  }
  void Choose(Doc::MenuMode mode, std::int32_t c) {
    doc->SetMenuMode(mode);
    doc->OnMenuCommand(kPanelView, kSelect + c, 0, 0);
  }
  TempFolder folder;
  std::filesystem::path file = folder / "bank.sf2";
  std::u16string path = U16(file.string());
  ProjectFixture f;
  Doc* doc = nullptr;
};

SoundFontChannelTable TableWith(std::initializer_list<std::pair<int, SoundFontChannelEntry>> set) {
  SoundFontChannelTable table{};
  for (const auto& [channel, entry] : set) table[channel] = entry;
  return table;
}

TEST(SoundFontDocuments, TheChannelTableTextReadsAndWritesItsEntries) {
  // Channel 0: bank 0 program 0 on; channel 1: bank 0 program 5 off; the rest 0/0/on.
  std::u16string text = u",  0   0   1,  0   5   0,";
  for (int ch = 2; ch < 16; ++ch) text += u"  0   0   1,";
  SoundFontChannelTable table{};
  ASSERT_TRUE(ParseChannelTable(text, table));
  EXPECT_EQ(table, TableWith({{1, {5, 0, 0}}}));
  EXPECT_EQ(FormatChannelTable(table), text);
  // Entries a damaged text leaves out read as 0/0/on, and nothing past the text is read.
  std::u16string cut = text.substr(0, 130);
  ASSERT_TRUE(ParseChannelTable(cut, table));
  EXPECT_EQ(table[10], SoundFontChannelEntry{});
  EXPECT_FALSE(ParseChannelTable(u",  1  2  3,", table));
  EXPECT_EQ(table, SoundFontChannelTable{});
}

TEST(SoundFontDocuments, TheParameterTextSplitsBeforeItsTableEvenWhenThePathHoldsCommas) {
  const std::u16string table = FormatChannelTable(TableWith({{3, {7, 1, 1}}}));
  const struct {
    std::u16string text, path, table;
  } cases[] = {
      {u"/banks/piano.sf2", u"/banks/piano.sf2", u""},
      {u"/banks/piano.sf2" + table, u"/banks/piano.sf2", table},
      {u"/banks/a,b,c.sf2" + table, u"/banks/a,b,c.sf2", table},
      {u"/banks/a,b.sf2", u"/banks/a,b.sf2", u""},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    const SoundFontParameterText split = SplitParameterText(c.text);
    EXPECT_EQ(split.path, c.path);
    EXPECT_EQ(split.table, c.table);
  }
}

TEST(SoundFontDocuments, APathAloneLoadsWithChannelTenOnTheDrumBank) {
  DocRig r(u"");
  r.doc->SetValueText(r.path);
  SoundFontBank* bank = r.doc->Bank();
  ASSERT_NE(bank, nullptr);
  for (int ch = 0; ch < 16; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(bank->Channel(ch).bank, ch == 9 ? 128 : 0);
    EXPECT_EQ(bank->Channel(ch).program, 0);
    EXPECT_TRUE(bank->ChannelOn(ch));
  }
  // The table is stored after the path.
  const SoundFontParameterText split = SplitParameterText(r.doc->ParameterText());
  EXPECT_EQ(split.path, r.path);
  EXPECT_EQ(split.table, FormatChannelTable(TableWith({{9, {0, 128, 1}}})));
  EXPECT_TRUE(bank->FindZone(0, 60, 100));
  EXPECT_EQ(r.List(u"Bank"), u"Bank   0=0,Bank   1=1");
  EXPECT_EQ(r.List(u"Patch"), u"  1 - Sine");  // the ROM preset is left out
}

// As panel controls: a text value whose every change is told to the faces, one patch for the
// player, the panel rectangle of the project and a face of 100 x 56.
TEST(SoundFontDocuments, ThePlayerIsATextControlWhoseValueIsTheParameterText) {
  DocRig r(u"");
  struct Faces final : Notifiable {
    void OnNotify(Notifier*, std::int32_t code, std::int32_t data) override {
      if (code == 31) edits.push_back(data);
    }
    std::vector<std::int32_t> edits;
  } faces;
  r.doc->Parameter().Attach(&faces);
  r.doc->SetValueText(r.path);
  EXPECT_EQ(r.doc->GetValueText(), r.doc->ParameterText());
  EXPECT_EQ(SplitParameterText(r.doc->GetValueText()).path, r.path);
  ASSERT_FALSE(faces.edits.empty());
  EXPECT_EQ(faces.edits.front(), 0);
  EXPECT_EQ(r.doc->GetDatatype(), 1);
  EXPECT_EQ(r.doc->PatchCount(), 1);
  EXPECT_EQ(r.doc->GetRect(kPanelView), (platform::RECT{0, 0, 100, 56}));
  EXPECT_EQ(r.doc->GetDefaultSize(), (VisualSize{100, 56}));
  EXPECT_EQ(r.doc->WindowMode(), FaceWindow::ownWindow);
}

TEST(SoundFontDocuments, AStoredTableIsAppliedWhenTheProjectLoads) {
  TempFolder folder;
  const std::u16string path = U16((folder / "bank.sf2").string());
  const std::u16string table = FormatChannelTable(TableWith({{0, {3, 1, 1}}, {1, {5, 0, 0}}}));
  DocRig r(path + table);
  // The rig wrote its own file after the project named another folder: load that one instead.
  r.doc->SetValueText(r.path + table);
  SoundFontBank* bank = r.doc->Bank();
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->Channel(0).bank, 1);
  EXPECT_EQ(bank->Channel(0).program, 3);
  EXPECT_FALSE(bank->ChannelOn(1));
  EXPECT_EQ(bank->Channel(9).bank, 0);  // a full table says what channel 10 plays
  EXPECT_EQ(r.doc->ParameterText(), r.path + table);
}

TEST(SoundFontDocuments, AFailedLoadSaysSoAndLeavesNothingLoaded) {
  ScopedMessageBoxRecorder boxes;
  DocRig r(u"");
  r.doc->SetValueText(r.path + u".missing");
  EXPECT_EQ(r.doc->Bank(), nullptr);
  ASSERT_EQ(boxes->Texts().size(), 1u);
  EXPECT_EQ(boxes->Texts()[0], u"Player: Can't load file: " + r.path + u".missing");
  EXPECT_EQ(r.List(u"Bank"), u"<none>");
  EXPECT_EQ(r.List(u"Patch"), u"<none>");
  EXPECT_EQ(r.doc->FaceTexts(),
            (std::vector<Doc::FaceText>{{0, 0, u"NOT LOADED", -1}, {1, 44, u"[LOAD]", -1}}));
  EXPECT_TRUE(r.doc->ContextMenuItems().empty());
  // Not a SoundFont: the same.
  WriteFileBytes(r.folder / "x.sf2", Riff("WAVE", {}));
  r.doc->SetValueText(U16((r.folder / "x.sf2").string()));
  EXPECT_EQ(r.doc->Bank(), nullptr);
  EXPECT_EQ(boxes->Texts().size(), 2u);
  // A good bank padded past what a bank may be (sparse: nothing is written): refused unread.
  std::filesystem::copy_file(platform::Utf16ToUtf8(r.path), r.folder / "huge.sf2");
  std::filesystem::resize_file(r.folder / "huge.sf2", SoundFontBank::kMaxFileBytes + 1);
  r.doc->SetValueText(U16((r.folder / "huge.sf2").string()));
  EXPECT_EQ(r.doc->Bank(), nullptr);
  EXPECT_EQ(boxes->Texts().size(), 3u);
}

TEST(SoundFontDocuments, UnloadIsOfferedOnlyWhileABankIsLoaded) {
  DocRig r(u"");
  EXPECT_TRUE(r.doc->ContextMenuItems().empty());
  r.doc->SetValueText(r.path);
  EXPECT_EQ(r.doc->ContextMenuItems(),
            (std::vector<Doc::MenuItem>{{u"Unload Soundfont", Doc::kUnloadCommand}}));
  r.doc->OnMenuCommand(kPanelView, Doc::kUnloadCommand, 0, 0);
  EXPECT_EQ(r.doc->Bank(), nullptr);
  EXPECT_EQ(r.doc->ParameterText(), u"");
  EXPECT_TRUE(r.doc->ContextMenuItems().empty());
  EXPECT_EQ(r.doc->FaceTexts().front().text, u"NOT LOADED");
}

TEST(SoundFontDocuments, ABankWithoutTheCurrentProgramSwitchesToItsFirstPlayablePreset) {
  DocRig r(u"");
  r.doc->SetValueText(r.path);
  r.Choose(Doc::MenuMode::bank, 1);
  EXPECT_EQ(r.doc->ChannelTable()[0], (SoundFontChannelEntry{3, 1, 1}));
  EXPECT_EQ(r.doc->Bank()->Channel(0).bank, 1);
  EXPECT_EQ(r.doc->Bank()->Channel(0).program, 3);
  EXPECT_EQ(r.PlugValue(u"Bank"), u"1");
  EXPECT_EQ(r.PlugValue(u"Patch"), u"3");
  EXPECT_EQ(r.List(u"Patch"), u"  4 - Other=3");
  EXPECT_EQ(SplitParameterText(r.doc->ParameterText()).table.substr(0, 13), u",  1   3   1,");
  // The face and its menus follow.
  const auto texts = r.doc->FaceTexts();
  EXPECT_EQ(texts[2], (Doc::FaceText{0, 12, u"BNK   1", -1}));
  EXPECT_EQ(texts[3], (Doc::FaceText{0, 24, u"4 - Other", -1}));
  const auto patches = r.doc->OnFaceClick(96, 28);
  ASSERT_TRUE(patches.has_value());
  EXPECT_EQ(patches->items, (std::vector<Doc::MenuItem>{{u"  4 - Other", kSelect + 3}}));
  const auto channels = r.doc->OnFaceClick(95, 4);
  ASSERT_TRUE(channels.has_value());
  EXPECT_EQ(channels->items.size(), 16u);
  EXPECT_EQ(channels->items[15], (Doc::MenuItem{u"Chan 16", kSelect + 15}));
  // Channel 2 off from the face's toggle.
  r.Choose(Doc::MenuMode::channel, 1);
  EXPECT_FALSE(r.doc->OnFaceClick(45, 5).has_value());
  EXPECT_FALSE(r.doc->Bank()->ChannelOn(1));
  EXPECT_EQ(r.doc->FaceTexts()[1], (Doc::FaceText{40, 0, u"[OFF]", Doc::kOffColour}));
}

// With an engine, selections go to the DSP object as notifications and are applied there.
TEST(SoundFontDocuments, WhileTheEngineRunsSelectionsReachTheBankThroughTheDspObject) {
  DocRig r(u"");
  r.doc->SetValueText(r.path);
  r.f.document.toDsp = &r.f.shell.GuiToDspQueue();
  r.f.Start();
  r.f.Run(2);
  auto* player = r.f.Dsp<ug_sample_player2>(u"Player");
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->Bank(), r.doc->Bank());
  r.Choose(Doc::MenuMode::bank, 1);
  // Not yet: the audio thread has not run.
  EXPECT_EQ(r.doc->Bank()->Channel(0).bank, 0);
  r.f.shell.ServiceGuiToDspQueue();
  r.f.Run(2);
  EXPECT_EQ(r.doc->Bank()->Channel(0).bank, 1);
  EXPECT_EQ(r.doc->Bank()->Channel(0).program, 3);
  EXPECT_EQ(r.doc->Link()->Reported(0).program, 3);
  // A new file: the DSP object lets the old bank go and takes the new one; the old one is freed
  // on this thread.
  SoundFontBank* old = r.doc->Bank();
  WriteFileBytes(r.folder / "second.sf2", SoundFontFile(OneSineBank(57)));
  r.doc->SetValueText(U16((r.folder / "second.sf2").string()));
  EXPECT_EQ(player->Bank(), old);
  r.f.shell.ServiceGuiToDspQueue();
  r.f.Run(2);
  EXPECT_EQ(player->Bank(), r.doc->Bank());
  EXPECT_EQ(r.doc->Bank()->Channel(9).bank, 128);
  // Unloaded: the first bank, which nobody holds, is freed; the one the DSP object holds stays.
  r.doc->OnMenuCommand(kPanelView, Doc::kUnloadCommand, 0, 0);
  EXPECT_EQ(r.doc->Link()->BankCount(), 1u);
  EXPECT_NE(player->Bank(), nullptr);
}

}  // namespace sf_documents_test
}  // namespace
}  // namespace quillon::test
