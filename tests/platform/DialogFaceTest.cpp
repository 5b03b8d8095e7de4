// Dialogs as we draw them, played headless: the keys and presses of the system's dialogs reach a
// dialog model through its template's controls; the file dialog's model lists only what may be
// chosen and takes a typed name only as a name inside the folder being browsed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/gfx/Rects.h"
#include "platform/gui/DialogFace.h"
#include "platform/gui/FileChooserDialog.h"
#include "platform/gui/InputState.h"
#include "platform/text/TextCodec.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace dialog_face_test {

using namespace platform;
namespace fs = std::filesystem;

// Virtual-key codes as KeyDown takes them. 8 is also the backspace character, so kBack can be
// given to Char as well.
constexpr std::uint32_t kTab = 9, kReturn = 13, kEscape = 27, kSpace = 32, kEnd = 35, kUp = 38,
                        kDown = 40, kBack = 8;

// Records what reaches it; OK ends it, Cancel only when it was asked to take Cancel.
class Recorder final : public ModalDialog {
 public:
  static constexpr std::int32_t kEdit = 10, kSpin = 11, kList = 20, kHidden = 30;
  // When false, the model records IDCANCEL but does not end itself.
  bool takesCancel = true;
  std::vector<std::int32_t> commands, doubleClicks;

  std::u16string Caption() const override { return u"Recorder"; }
  DialogTemplate Template() const override {
    using K = DialogControlKind;
    DialogControl ok{K::button, IDOK, u"OK", 150, 10, 40, 14};
    ok.defaultButton = true;
    DialogControl spin{K::spin, kSpin, {}, 62, 10, 10, 12};
    spin.buddy = kEdit;
    // The order here is the Tab order the tests expect. The hidden edit stands between the shown
    // edit and the list, so a Tab that ignored visibility would stop on it. The spin begins at 24
    // + 38 = 62, right at its edit's edge.
    return {200,
            120,
            {{K::label, -1, u"Number", 4, 12, 20, 8},
             {K::edit, kEdit, {}, 24, 10, 38, 12},
             spin,
             {K::edit, kHidden, {}, 24, 30, 38, 12},
             {K::list, kList, {}, 4, 50, 100, 40},
             ok,
             {K::button, IDCANCEL, u"Cancel", 150, 30, 40, 14}}};
  }
  void OnInitDialog() override {
    ShowItem(kHidden, false);
    SetRange(kSpin, 1, 128);
    std::vector<std::u16string> items;
    // 26 entries, "aaa" to "zzz", with indexes 0 to 25; the last can be seen only after scrolling.
    for (char16_t c = u'a'; c <= u'z'; ++c) items.push_back(std::u16string(3, c));
    SetListItems(kList, items);
  }
  // Changes in the edit and selections in the list arrive here too, so `commands` holds them in
  // order along with the buttons.
  void OnCommand(std::int32_t id) override {
    commands.push_back(id);
    if (id == IDOK || (id == IDCANCEL && takesCancel)) EndDialog(id);
  }
  void OnDoubleClick(std::int32_t id) override { doubleClicks.push_back(id); }
};

// Puts a face over an initialised Recorder and drives it with raw key and mouse calls; the tests
// then read the outcome from the model. OnInitDialog runs before the face is made, so the hidden
// edit, the spin's range and the list's entries are already set.
struct DialogFaceTest : ::testing::Test {
  DialogFaceTest() {
    dialog.OnInitDialog();
    face = std::make_unique<DialogFace>(dialog);
  }
  // A test's tick source may refer to its local variables, so it must not outlive that test.
  ~DialogFaceTest() override { SetTickSource(nullptr); }
  POINT Centre(std::int32_t id) const {
    const RECT r = face->ControlRect(id);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Click(std::int32_t x, std::int32_t y) {
    face->LButtonDown(x, y);
    face->LButtonUp(x, y);
  }
  // Sends characters only, without the key presses that would come with them; keys such as
  // Backspace go through KeyDown.
  void Type(const std::u16string& text) {
    for (char16_t c : text) face->Char(c);
  }

  // Declared before the face, which refers to it, and therefore destroyed after it.
  Recorder dialog;
  std::unique_ptr<DialogFace> face;
};

TEST_F(DialogFaceTest, TabVisitsTheShownEditsListsAndButtonsInTemplateOrderBothWays) {
  EXPECT_EQ(face->FocusedId(), Recorder::kEdit);  // labels, spins and hidden edits take none
  std::vector<std::int32_t> forward, back;
  // There are four stops, so four Tabs come back to the edit where the focus began; the backward
  // round starts from there.
  for (int i = 0; i < 4; ++i) {
    face->KeyDown(kTab, false);
    forward.push_back(face->FocusedId());
  }
  for (int i = 0; i < 4; ++i) {
    face->KeyDown(kTab, true);
    back.push_back(face->FocusedId());
  }
  EXPECT_EQ(forward, (std::vector<std::int32_t>{Recorder::kList, IDOK, IDCANCEL, Recorder::kEdit}));
  EXPECT_EQ(back, (std::vector<std::int32_t>{IDCANCEL, IDOK, Recorder::kList, Recorder::kEdit}));
}

TEST_F(DialogFaceTest, TypingEditsTheModelsTextAndEnterPressesTheDefaultButton) {
  Type(u"12");
  face->KeyDown(kBack, false);
  Type(u"7");
  // The text went "1", "12", "1", "17": three characters and one Backspace, hence four notices
  // below.
  EXPECT_EQ(dialog.GetItemText(Recorder::kEdit), u"17");
  // Every change is told, as the system's change notification does.
  EXPECT_EQ(dialog.commands, (std::vector<std::int32_t>{Recorder::kEdit, Recorder::kEdit,
                                                        Recorder::kEdit, Recorder::kEdit}));
  // The focus is still in the edit, so the press goes to the button the template marks as default.
  face->KeyDown(kReturn, false);
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.Result(), IDOK);
}

TEST_F(DialogFaceTest, EnterOrSpaceOnAFocusedButtonPressesThatButton) {
  for (const std::uint32_t key : {kReturn, kSpace}) {
    // A new dialog for each key, since the first press ends it.
    Recorder d;
    d.OnInitDialog();
    DialogFace f(d);
    // List, OK, Cancel: three Tabs. Stopping on Cancel tells a press of the focused button from
    // one of the default button, which would give IDOK.
    for (int i = 0; i < 3; ++i) f.KeyDown(kTab, false);
    ASSERT_EQ(f.FocusedId(), IDCANCEL);
    f.KeyDown(key, false);
    EXPECT_EQ(d.Result(), IDCANCEL) << key;
  }
}

TEST_F(DialogFaceTest, EscapeCancelsEvenADialogThatIgnoresCancel) {
  dialog.takesCancel = false;
  face->KeyDown(kEscape, false);
  // The model is asked first, once; as it does not end itself, the face ends it with the result
  // IDCANCEL.
  EXPECT_EQ(dialog.commands, std::vector<std::int32_t>{IDCANCEL});
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.Result(), IDCANCEL);
}

TEST_F(DialogFaceTest, APressReleasedOffItsButtonDoesNothing) {
  const POINT ok = Centre(IDOK), cancel = Centre(IDCANCEL);
  face->LButtonDown(ok.x, ok.y);
  // Released over another button, the press counts for neither of them. The full click that
  // follows shows that the abandoned press left nothing behind.
  face->LButtonUp(cancel.x, cancel.y);
  EXPECT_FALSE(dialog.HasEnded());
  Click(cancel.x, cancel.y);
  EXPECT_EQ(dialog.Result(), IDCANCEL);
}

TEST_F(DialogFaceTest, TheSpinStepsItsEditWithinTheRange) {
  const RECT spin = face->ControlRect(Recorder::kSpin);
  struct Case {
    std::u16string start;
    bool up;
    std::u16string want;
  };
  // At either end of 1 to 128 a step changes nothing. An empty text counts as 1, so up gives 2.
  // 900 steps to 899 and is then limited to 128; limiting it before the step would give 127.
  for (const Case& c :
       {Case{u"5", true, u"6"}, Case{u"5", false, u"4"}, Case{u"128", true, u"128"},
        Case{u"1", false, u"1"}, Case{u"", true, u"2"}, Case{u"900", false, u"128"}}) {
    dialog.SetItemText(Recorder::kEdit, c.start);
    // The upper half steps up and the lower half down. `bottom` lies just outside the rectangle,
    // so the press is on the last row but one.
    Click(spin.left + 2, c.up ? spin.top + 1 : spin.bottom - 2);
    EXPECT_EQ(dialog.GetItemText(Recorder::kEdit), c.want) << Utf16ToUtf8(c.start);
  }
  // The arrow keys in the edit step it too.
  dialog.SetItemText(Recorder::kEdit, u"10");
  // Clicking the spin did not take the focus, so the key still reaches the edit.
  face->KeyDown(kUp, false);
  EXPECT_EQ(dialog.GetItemText(Recorder::kEdit), u"11");
}

TEST_F(DialogFaceTest, AListSelectsByPressAndKeysAndTellsADoubleClick) {
  // The test sets the time itself, so the limit for a double click can be met exactly without
  // waiting.
  std::uint32_t now = 1000;
  SetTickSource([&] { return now; });
  const RECT list = face->ControlRect(Recorder::kList);
  Click(list.left + 5, list.top + 3);
  EXPECT_EQ(dialog.GetSelection(Recorder::kList), 0);
  EXPECT_EQ(dialog.commands.back(), Recorder::kList);
  // One millisecond past the limit, so the second click starts a new pair. The third comes 100 ms
  // after it and completes that pair, which gives a single double click in all.
  now += DialogFace::kDoubleClickMs + 1;
  Click(list.left + 5, list.top + 3);  // too late for a double click
  EXPECT_TRUE(dialog.doubleClicks.empty());
  now += 100;
  Click(list.left + 5, list.top + 3);
  EXPECT_EQ(dialog.doubleClicks, std::vector<std::int32_t>{Recorder::kList});
  // The clicks gave the list the focus, so Down moves from entry 0 to 1 and End goes to 25.
  face->KeyDown(kDown, false);
  EXPECT_EQ(dialog.GetSelection(Recorder::kList), 1);
  face->KeyDown(kEnd, false);
  EXPECT_EQ(dialog.GetSelection(Recorder::kList), 25);
  // The last entry, scrolled into view, is painted selected at the list's bottom.
  Surface pixels(face->Size().x, face->Size().y);
  DC dc(pixels);
  face->Paint(dc);
  std::int32_t highlighted = 0;
  // Samples one column just inside the list's left edge, leaving out two rows at the top and
  // bottom. A single pixel in the selection colour is enough, as the row height depends on the
  // font.
  for (std::int32_t y = list.top + 2; y < list.bottom - 2; ++y)
    highlighted += pixels.Pixel(list.left + 3, y) == 0x0078D7;
  EXPECT_GT(highlighted, 0);
}

// An edit reached by Tab has its whole text selected, so what is typed replaces it (Backspace
// empties it); a press places the caret where it lands and a drag selects; a text the model sets
// shows with the caret after it.
TEST_F(DialogFaceTest, TabIntoAnEditSelectsItsTextAndAPressPlacesTheCaret) {
  dialog.SetItemText(Recorder::kEdit, u"012");
  // The edit has the focus from the start, so Tab leaves it and Shift+Tab comes back; it is the
  // arrival that selects the text.
  face->KeyDown(kTab, false);
  face->KeyDown(kTab, true);
  ASSERT_EQ(face->FocusedId(), Recorder::kEdit);
  // Paints the whole dialog on a fresh surface and counts the pixels of the selection colour
  // inside the edit, so each call shows the state at that moment.
  const auto highlighted = [&] {
    Surface pixels(face->Size().x, face->Size().y);
    DC dc(pixels);
    face->Paint(dc);
    const RECT r = face->ControlRect(Recorder::kEdit);
    std::int32_t count = 0;
    for (std::int32_t y = r.top; y < r.bottom; ++y)
      for (std::int32_t x = r.left; x < r.right; ++x) count += pixels.Pixel(x, y) == 0x0078D7;
    return count;
  };
  EXPECT_GT(highlighted(), 0) << "the selection is shown";
  Type(u"64");
  EXPECT_EQ(highlighted(), 0);
  EXPECT_EQ(dialog.GetItemText(Recorder::kEdit), u"64");
  // Two characters, two notices: neither the text set by the model nor the moves of the focus add
  // one.
  EXPECT_EQ(dialog.commands, (std::vector<std::int32_t>{Recorder::kEdit, Recorder::kEdit}))
      << "each change is told";

  // Leaves and enters again, so that "64" is selected as a whole and one Backspace empties the
  // edit.
  face->KeyDown(kTab, false);
  face->KeyDown(kTab, true);
  face->KeyDown(kBack, false);
  face->Char(kBack);  // the key's character deletes nothing more
  EXPECT_EQ(dialog.GetItemText(Recorder::kEdit), u"");

  // A press left of the text puts the caret first; one right of it, last.
  dialog.SetItemText(Recorder::kEdit, u"12");
  const RECT edit = face->ControlRect(Recorder::kEdit);
  // Moves the focus to the list, so the click must bring it back. Unlike Tab, a press selects
  // nothing: "3" goes in front of "12" instead of replacing it.
  face->KeyDown(kTab, false);
  Click(edit.left + 2, (edit.top + edit.bottom) / 2);
  Type(u"3");
  EXPECT_EQ(dialog.GetItemText(Recorder::kEdit), u"312");
  Click(edit.right - 2, (edit.top + edit.bottom) / 2);
  Type(u"4");
  EXPECT_EQ(dialog.GetItemText(Recorder::kEdit), u"3124");

  // A drag across the whole box selects the whole text.
  face->LButtonDown(edit.right - 2, edit.top + 3);
  // The last argument says the button is held. The drag runs from right to left, so the selection
  // is also tried with its end before its start.
  face->MouseMove(edit.left + 1, edit.top + 3, true);
  face->LButtonUp(edit.left + 1, edit.top + 3);
  Type(u"9");
  EXPECT_EQ(dialog.GetItemText(Recorder::kEdit), u"9");

  // The spin's number replaces the text; typing goes on after it.
  face->KeyDown(kUp, false);
  // Up turned 9 into 10 and left the caret behind it with nothing selected, so the 0 makes 100.
  Type(u"0");
  EXPECT_EQ(dialog.GetItemText(Recorder::kEdit), u"100");
}

// ---- The file dialog's model ----

struct FileChooserDialogTest : ::testing::Test {
  // Lays out one entry for each rule of the listing: an extension in capitals, another extension,
  // a hidden file, a subfolder, and links to a file and a folder outside. Every file holds one
  // byte, which a later test uses to see that nothing was written.
  FileChooserDialogTest() {
    for (const char* name : {"b.FXP", "a.fxp", "c.txt", ".hidden.fxp", "sub/d.fxp"}) {
      fs::create_directories((folder / name).parent_path());
      std::ofstream(folder / name) << "x";
    }
    std::ofstream(outside / "secret.fxp") << "x";
    fs::create_symlink(outside / "secret.fxp", folder / "link.fxp");
    fs::create_directory_symlink(outside.Path(), folder / "away");
  }
  struct Opened : FileChooserDialog {
    Opened(const FileDialogRequest& request, const fs::path& start)
        : FileChooserDialog(request, start) {
      // Runs the initialisation a shown dialog would get, so the tests start with a filled list.
      // They call the model directly, without a face.
      OnInitDialog();
    }
  };
  Opened Open(bool open = true) { return Opened({open, u"fxp", {}}, folder.Path()); }
  static void Ok(FileChooserDialog& d, const std::u16string& name) {
    // Replaces the name before pressing OK, so one dialog can be given several names in turn.
    d.SetItemText(FileChooserDialog::kNameEdit, name);
    d.OnCommand(FileChooserDialog::kOk);
  }
  // An entry that is not listed gives the number of entries, not -1.
  static std::int32_t IndexOf(const FileChooserDialog& d, const std::u16string& item) {
    const auto& items = d.GetListItems(FileChooserDialog::kList);
    return static_cast<std::int32_t>(std::find(items.begin(), items.end(), item) - items.begin());
  }

  TempFolder folder, outside;
};

TEST_F(FileChooserDialogTest, ListsTheFoldersAndRegularFilesOfTheExtensionOnly) {
  Opened d = Open();
  // The parent comes first, then folders with a slash, then files. The extension is matched
  // whatever its case; c.txt, the hidden file and both links are left out, though link.fxp has the
  // right extension.
  EXPECT_EQ(d.GetListItems(FileChooserDialog::kList),
            (std::vector<std::u16string>{u"..", u"sub/", u"a.fxp", u"b.FXP"}));
  // The dialog shows the resolved path, so the expected one is resolved too, in case the temporary
  // folder is reached through a link.
  EXPECT_EQ(d.GetItemText(FileChooserDialog::kFolderLabel),
            Utf8ToUtf16(fs::canonical(folder.Path()).string()));
}

TEST_F(FileChooserDialogTest, ATypedNameWithAFolderInItIsRefusedAndTheDialogStaysUp) {
  for (const std::u16string name :
       {u"../x", u"..", u".", u"sub/d.fxp", u"sub\\d.fxp", u"/etc/passwd"}) {
    // Saving accepts a name that does not exist yet, so the refusal here comes from the form of
    // the name and not from a missing file.
    Opened d = Open(false);
    Ok(d, name);
    EXPECT_FALSE(d.HasEnded()) << Utf16ToUtf8(name);
    EXPECT_EQ(d.GetItemText(FileChooserDialog::kMessageLabel), FileChooserDialog::kNameRefused);
  }
}

TEST_F(FileChooserDialogTest, OpenTakesOnlyARegularFileThatIsThere) {
  const fs::path root = fs::canonical(folder.Path());
  struct Case {
    std::u16string typed;
    bool taken;
    fs::path want;
  };
  // "a" gets the extension added, while " b.FXP " loses its blanks and keeps the extension it has.
  // "link" fails although the file it points to exists.
  for (const Case& c :
       {Case{u"a", true, root / "a.fxp"}, Case{u" b.FXP ", true, root / "b.FXP"},
        Case{u"missing", false, {}}, Case{u"link", false, {}}, Case{u"sub", false, {}}}) {
    Opened d = Open();
    Ok(d, c.typed);
    EXPECT_EQ(d.HasEnded(), c.taken) << Utf16ToUtf8(c.typed);
    if (c.taken) {
      EXPECT_EQ(d.Result(), IDOK);
      EXPECT_EQ(d.Chosen(), c.want);
    } else {
      EXPECT_EQ(d.GetItemText(FileChooserDialog::kMessageLabel), FileChooserDialog::kNotFound);
    }
  }
}

TEST_F(FileChooserDialogTest, SaveTakesANewNameOrAFileButNeverALinkOrAFolder) {
  const fs::path root = fs::canonical(folder.Path());
  Opened d = Open(false);
  Ok(d, u"link");
  EXPECT_EQ(d.GetItemText(FileChooserDialog::kMessageLabel), FileChooserDialog::kNotAFile);
  // The refusal left the dialog open, so a second name can be tried. No new.fxp exists, so it is
  // taken without a question.
  Ok(d, u"new");
  EXPECT_EQ(d.Chosen(), root / "new.fxp");
}

TEST_F(FileChooserDialogTest, SaveOverAFileAsksFirstAndReplacesOnlyWhenSavedAgain) {
  const fs::path root = fs::canonical(folder.Path());
  Opened d = Open(false);
  // The first OK on an existing file only asks. The question belongs to that file and folder: OK
  // on b.FXP asks again, and so does b.FXP after a visit to sub. Only a second press on the same
  // file, with nothing in between, ends the dialog.
  Ok(d, u"a.fxp");
  EXPECT_FALSE(d.HasEnded());
  EXPECT_EQ(d.GetItemText(FileChooserDialog::kMessageLabel), FileChooserDialog::kReplace);
  Ok(d, u"b.FXP");  // another file: asked about anew
  EXPECT_FALSE(d.HasEnded());
  // Browsing away and back forgets the question.
  d.SetSelection(FileChooserDialog::kList, IndexOf(d, u"sub/"));
  d.OnDoubleClick(FileChooserDialog::kList);
  d.SetSelection(FileChooserDialog::kList, IndexOf(d, u".."));
  d.OnDoubleClick(FileChooserDialog::kList);
  Ok(d, u"b.FXP");
  EXPECT_FALSE(d.HasEnded());
  // A double click on the file asked about is the second press.
  d.SetSelection(FileChooserDialog::kList, IndexOf(d, u"b.FXP"));
  // The question about b.FXP is still open from the OK above, so this counts as the confirmation.
  d.OnDoubleClick(FileChooserDialog::kList);
  EXPECT_TRUE(d.HasEnded());
  EXPECT_EQ(d.Chosen(), root / "b.FXP");
  EXPECT_EQ(fs::file_size(root / "b.FXP"), 1u);  // the dialog chose it; nothing was written
}

TEST_F(FileChooserDialogTest, FoldersAreBrowsedByDoubleClickOrOkAndFilesChosenThere) {
  Opened d = Open();
  d.SetSelection(FileChooserDialog::kList, IndexOf(d, u"sub/"));
  // Sends the notice a click in the list would cause; setting the selection alone does not stand
  // for one.
  d.OnCommand(FileChooserDialog::kList);
  Ok(d, u"");  // OK on a folder with no name typed browses into it
  EXPECT_EQ(d.Folder(), fs::canonical(folder / "sub"));
  d.SetSelection(FileChooserDialog::kList, IndexOf(d, u"d.fxp"));
  // Selecting a file copies its name to the name box, but the dialog stays open until OK or a
  // double click.
  d.OnCommand(FileChooserDialog::kList);
  EXPECT_EQ(d.GetItemText(FileChooserDialog::kNameEdit), u"d.fxp");
  d.SetSelection(FileChooserDialog::kList, IndexOf(d, u".."));
  d.OnDoubleClick(FileChooserDialog::kList);
  EXPECT_EQ(d.Folder(), fs::canonical(folder.Path()));
  d.SetSelection(FileChooserDialog::kList, IndexOf(d, u"a.fxp"));
  d.OnDoubleClick(FileChooserDialog::kList);
  EXPECT_EQ(d.Chosen(), fs::canonical(folder / "a.fxp"));
}

TEST_F(FileChooserDialogTest, StartsInTheProposedPathsFolderElseTheFallback) {
  // The result is the folder part as it was given, not resolved. A proposal that is only a name,
  // such as "Synth - Init", has no folder and gives the fallback unchanged.
  EXPECT_EQ(StartFolder({true, u"fxp", Utf8ToUtf16((folder / "sub" / "d.fxp").string())}, "/x"),
            folder / "sub");
  EXPECT_EQ(StartFolder({true, u"fxp", u"Synth - Init"}, "/x"), fs::path("/x"));
  // A fallback that is gone starts at its nearest folder that is there.
  FileChooserDialog d({true, u"fxp", {}}, folder / "gone" / "deeper");
  // Neither "deeper" nor "gone" exists, so the search climbs two levels. The folder is settled by
  // the constructor; OnInitDialog has not run here.
  EXPECT_EQ(d.Folder(), fs::canonical(folder.Path()));
}

}  // namespace dialog_face_test
}  // namespace
}  // namespace quillon::test
