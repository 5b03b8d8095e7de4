// The plug-in's dialogs in our own X11 windows (Xvfb when no display is given), played by the test
// from its own thread with the keys and clicks the server delivers: the about dialog opened from
// the panel's menu in quillon.so's editor shows the project's about text, titled with the
// plug-in's name over the host's window, and goes when the editor closes; "Patch Copy" typed into
// and OK'd copies the program, Escape changes nothing; the structure's program menu saves and
// loads a program file through the file dialog, which refuses a typed name that leaves its
// folder. Those dialogs are served by the modal pump.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "document/structure/CContainer.h"
#include "engine/text/CodePages.h"
#include "document/patchlink/PatchFields.h"
#include "patches/CPatchManager.h"
#include "patches/PatchParameter_base.h"
#include "patches/dialogs/PatchCopyDialog.h"
#include "patches/files/ContainerPatchFiles.h"
#include "patches/files/PatchFiles.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/DialogFace.h"
#include "platform/gui/FileChooserDialog.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/x11/X11Clipboard.h"
#include "platform/gui/x11/X11DialogPresenter.h"
#include "platform/gui/x11/X11FileChooser.h"
#include "platform/gui/x11/X11Modals.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/editor/AboutBox.h"
#include "plugin/editor/qn_vst_editor.h"
#include "tests/plugin/support/EditorProject.h"
#include "tests/plugin/support/LocalProject.h"
#include "tests/plugin/support/ParameterProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace dialog_windows_test {

using Clock = std::chrono::steady_clock;
constexpr unsigned kLeftButton = 1, kRightButton = 3;
constexpr auto kPatience = std::chrono::seconds(10);

template <class Found>
auto WaitFor(Found found) -> decltype(found()) {
  for (const auto until = Clock::now() + kPatience; Clock::now() < until;) {
    if (auto thing = found()) return thing;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

bool SamePixels(const platform::Surface& a, const platform::Surface& b) {
  for (std::int32_t y = 0; y < a.Height(); ++y)
    for (std::int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// ---- The about dialog through quillon.so ----

struct AboutDialogThreadTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  }
  TempFolder folder;
};

// A top-level window that was not there in `before`.
unsigned long NewTopLevel(X11TestHost& x, const std::vector<unsigned long>& before) {
  for (const unsigned long w : x.TopLevelWindows())
    if (std::find(before.begin(), before.end(), w) == before.end()) return w;
  return 0;
}

TEST_F(AboutDialogThreadTest, ThePanelsAboutItemShowsTheAboutTextAndTheDialogGoesWithTheEditor) {
  const std::u16string about = u"Quillon test synth\nby nobody in particular";
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN, WriteEditorProject({300, 200, about}),
                                      folder.Path(), "About.so")))
      << host.error();
  host.start();
  X11TestHost parent(300, 200);
  ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
  host.dispatch(vst2::effEditIdle);
  ASSERT_EQ(parent.Children().size(), 1u);
  const unsigned long editor = parent.Children()[0];

  // The user opens the panel's menu and picks "About...", its only item.
  const auto openAbout = [&] {
    const std::vector<unsigned long> before = parent.TopLevelWindows();
    parent.SendButton(editor, true, kRightButton, 40, 40);
    const unsigned long menu = WaitFor([&] {
      host.dispatch(vst2::effEditIdle);
      return NewTopLevel(parent, before);
    });
    if (!menu) return 0ul;
    parent.SendButton(menu, true, kLeftButton, 10, 10);
    return WaitFor([&] {
      host.dispatch(vst2::effEditIdle);
      const unsigned long w = NewTopLevel(parent, before);
      return w && w != menu && parent.Shown(w) ? w : 0ul;
    });
  };
  const unsigned long dialog = openAbout();
  ASSERT_NE(dialog, 0u);
  // Without a caption of its own, it says whose it is, and belongs to the host's window.
  EXPECT_EQ(parent.PropertyText(dialog, "_NET_WM_NAME"), "Editor");
  EXPECT_EQ(parent.PropertyText(dialog, "WM_TRANSIENT_FOR"),
            std::to_string(reinterpret_cast<std::uintptr_t>(parent.WindowHandle())));

  dlg_vst_about model(about);
  model.OnInitDialog();
  const platform::DialogFace face(model);
  platform::Surface want(face.Size().x, face.Size().y);
  platform::DC dc(want);
  face.Paint(dc);
  platform::Surface screen(1, 1);
  WaitFor([&] {
    screen = parent.GrabWindow(dialog, want.Width(), want.Height());
    return SamePixels(screen, want);
  });
  const std::string png = platform::WritePng(screen, QUILLON_SCREENSHOT_DIR "/about_dialog.png");
  std::cout << "screenshot: " << png << '\n';
  EXPECT_TRUE(SamePixels(screen, want))
      << "the about text as the dialog face paints it; see " << png;
  // Not the face of another text: the about text is on the screen.
  dlg_vst_about other(u"another text");
  other.OnInitDialog();
  platform::Surface otherPixels(want.Width(), want.Height());
  platform::DC otherDc(otherPixels);
  platform::DialogFace(other).Paint(otherDc);
  EXPECT_FALSE(SamePixels(screen, otherPixels));

  // Enter presses OK: the dialog goes.
  parent.SendKey(dialog, true, XK_Return);
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<unsigned long> top = parent.TopLevelWindows();
    return std::find(top.begin(), top.end(), dialog) == top.end();
  }));

  // Up again, then the host closes the editor: the dialog goes with it.
  const unsigned long again = openAbout();
  ASSERT_NE(again, 0u);
  host.dispatch(vst2::effEditClose);
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<unsigned long> top = parent.TopLevelWindows();
    return std::find(top.begin(), top.end(), again) == top.end();
  }));
  EXPECT_TRUE(parent.Children().empty());
  EXPECT_EQ(parent.Errors(), 0u);
  host.close();  // joins the dialog's thread
}

// The editor puts its dialog windows where nobody installed a presenter or a chooser, and takes
// away only its own when it closes.
TEST_F(AboutDialogThreadTest, TheEditorInstallsItsDialogWindowsOnlyWhereNoneAreAndRemovesItsOwn) {
  struct Keeper final : platform::DialogPresenter {
    void Present(platform::ModalDialog&) override {}
  };
  LocalProject local(WriteEditorProject({300, 200, u""}), folder.Path());
  ASSERT_TRUE(local.loaded);
  X11TestHost parent(300, 200);
  const auto previous = platform::InstallDialogPresenter(nullptr);
  const auto previousChooser = platform::InstallFileChooser(nullptr);
  const auto current = [] {
    auto presenter = platform::InstallDialogPresenter(nullptr);
    platform::InstallDialogPresenter(presenter);
    auto chooser = platform::InstallFileChooser(nullptr);
    platform::InstallFileChooser(chooser);
    return std::pair(presenter, chooser);
  };
  {
    qn_vst_editor editor(nullptr, local.Top().PanelStructure(), 300, 200);
    ASSERT_TRUE(editor.open(parent.WindowHandle()));
    EXPECT_NE(dynamic_cast<platform::X11DialogPresenter*>(current().first.get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::X11FileChooser*>(current().second.get()), nullptr);
    editor.close();
    EXPECT_EQ(current().first, nullptr);
    EXPECT_EQ(current().second, nullptr);

    const auto kept = std::make_shared<Keeper>();
    platform::InstallDialogPresenter(kept);
    ASSERT_TRUE(editor.open(parent.WindowHandle()));
    EXPECT_EQ(current().first, kept);
    EXPECT_NE(dynamic_cast<platform::X11FileChooser*>(current().second.get()), nullptr);
    editor.close();
    EXPECT_EQ(current().first, kept);
    EXPECT_EQ(current().second, nullptr);
  }
  platform::InstallDialogPresenter(previous);
  platform::InstallFileChooser(previousChooser);
  EXPECT_EQ(parent.Errors(), 0u);
}

// ---- Patch dialogs and file dialogs of a structure, in this process ----

struct StructureDialogsThreadTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
    user = std::make_unique<X11TestHost>(10, 10);
    previousPresenter = platform::InstallDialogPresenter(presenter);
    previousChooser = platform::InstallFileChooser(
        std::make_shared<platform::X11FileChooser>(presenter, files.Path()));
    local = std::make_unique<LocalProject>(WriteParameterProject(), folder.Path());
    ASSERT_TRUE(local->loaded);
    structure = local->Structure();
    ASSERT_NE(structure, nullptr);
  }
  void TearDown() override {
    presenter->EndAll();
    platform::InstallDialogPresenter(previousPresenter);
    platform::InstallFileChooser(previousChooser);
  }

  // Runs `command` as the GUI thread does (it returns at once), then pumps the modals as the
  // editor's idle calls do; answers the dialog's window and its controls once it is up.
  platform::X11DialogPresenter::OnScreen Run(const std::function<void()>& command) {
    command();
    const auto shown = WaitFor([&] {
      platform::PumpModals();
      const auto up = presenter->Shown();
      return up.empty() ? std::optional<platform::X11DialogPresenter::OnScreen>()
                        : std::optional(up.front());
    });
    return shown.value_or(platform::X11DialogPresenter::OnScreen{});
  }
  // Pumps until the dialog has answered and gone.
  bool Gone() {
    return WaitFor([&] {
      platform::PumpModals();
      return presenter->Shown().empty();
    });
  }
  void Key(unsigned long window, unsigned long key, unsigned state = 0) {
    user->SendKey(window, true, key, state);
  }
  // The structure's first host parameter, and its controller code.
  PatchParameter_base* FirstParameter() {
    std::vector<PatchParameter_base*> parameters;
    if (auto* manager = dynamic_cast<CPatchManager*>(structure->GetPatchManager()))
      manager->CollectHostParameters(parameters);
    return parameters.empty() ? nullptr : parameters.front();
  }
  static std::int32_t AutomationCode(PatchParameter_base& parameter) {
    std::int32_t value = 0;
    const FieldBytes bytes = parameter.GetField(patch_field::kAutomation, 0, -1);
    if (bytes && bytes->size() == sizeof value) std::memcpy(&value, bytes->data(), sizeof value);
    return value;
  }
  float Value(std::int32_t parameter, std::int32_t program) {
    structure->SetProgram(program);
    return local->Top()
        .CollectHostParameters()[static_cast<std::size_t>(parameter)]
        ->GetNormalized();
  }

  ScopedMessageBoxRecorder boxes;
  TempFolder folder, files;
  std::unique_ptr<X11TestHost> user;
  std::shared_ptr<platform::X11DialogPresenter> presenter =
      std::make_shared<platform::X11DialogPresenter>();
  std::shared_ptr<platform::DialogPresenter> previousPresenter;
  std::shared_ptr<platform::FileChooser> previousChooser;
  std::unique_ptr<LocalProject> local;
  CContainer* structure = nullptr;
};

TEST_F(StructureDialogsThreadTest,
       PatchCopyTypedIntoAndOkdCopiesTheProgramAndEscapeChangesNothing) {
  constexpr std::int32_t kParameter = 2;
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Escape");
    structure->SetProgram(0);
    const auto shown = Run([&] {
      RunPatchCommand(std::make_shared<ContainerPatchFiles>(*structure), patch_command::kCopyPatch);
    });
    ASSERT_NE(shown.window, 0u);
    EXPECT_EQ(shown.caption, u"Patch Copy");
    // Focus starts on Copy; the first edit holds 2 (the program after the current one).
    Key(shown.window, XK_Tab);
    Key(shown.window, XK_BackSpace);
    user->TypeText(shown.window, "3");
    Key(shown.window, XK_Tab);
    Key(shown.window, XK_BackSpace);
    user->TypeText(shown.window, "5");
    Key(shown.window, ok ? XK_Return : XK_Escape);
    ASSERT_TRUE(Gone());
    for (std::int32_t program = 1; program < 6; ++program) {
      const bool copied = ok && program >= 2 && program <= 4;
      EXPECT_FLOAT_EQ(Value(kParameter, program) * 100.0f,
                      StoredKnobValue(kParameter, copied ? 0 : program))
          << "program " << program;
      EXPECT_EQ(structure->GetProgramName(program).starts_with(u"(Copy "), copied)
          << "program " << program;
    }
  }
  EXPECT_EQ(user->Errors(), 0u);
}

// "Assign Controller" from a knob parameter's MIDI menu, played with real keys (XTest) where the
// pointer is: Tab goes from OK past Cancel and the type list into the NRPN number, whose old
// number is selected, so "64" typed replaces it; OK keeps NRPN 64.
TEST_F(StructureDialogsThreadTest, AssignControllersNumberTabbedIntoIsReplacedByWhatIsTyped) {
  if (!user->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
  auto* manager = dynamic_cast<CPatchManager*>(structure->GetPatchManager());
  ASSERT_NE(manager, nullptr);
  std::vector<PatchParameter_base*> parameters;
  manager->CollectHostParameters(parameters);
  ASSERT_FALSE(parameters.empty());
  PatchParameter_base& parameter = *parameters.front();
  const auto code = [&] { return AutomationCode(parameter); };
  const std::int32_t nrpn12 = (4 << 24) | 12, editEntry = 3;
  parameter.SetField(patch_field::kAutomation, &nrpn12, sizeof nrpn12, 0, -1);
  const auto shown = Run([&] {
    parameter.SetField(patch_field::kMenuSelection, &editEntry, sizeof editEntry, 0, -1);
  });
  ASSERT_NE(shown.window, 0u);
  EXPECT_EQ(shown.caption, u"Assign Controller");
  ASSERT_TRUE(WaitFor([&] {
    platform::PumpModals();
    return user->Shown(shown.window);
  }));
  user->FocusPointerRoot();
  user->MovePointer(shown.window, 5, 5);  // keys go where the pointer is
  for (const unsigned long key : {XK_Tab, XK_Tab, XK_Tab, XK_6, XK_4, XK_Return}) user->TapKey(key);
  ASSERT_TRUE(Gone());
  EXPECT_EQ(code(), (4 << 24) | 64);
  EXPECT_EQ(user->Errors(), 0u);
}

TEST_F(StructureDialogsThreadTest, TheProgramMenuSavesAndLoadsAProgramFileThroughTheFileDialog) {
  constexpr std::int32_t kParameter = 3;
  structure->SetProgram(1);
  // Save: a typed name that leaves the folder is refused and the dialog stays; a plain one saves.
  auto shown = Run([&] { structure->OnMenuCommand(0, patch_menu::kSaveProgram, 0, 0); });
  ASSERT_NE(shown.window, 0u);
  EXPECT_EQ(shown.caption, u"Save As");
  user->TypeText(shown.window, "../Escaped");
  Key(shown.window, XK_Return);
  for (int i = 0; i < 30; ++i) {
    platform::PumpModals();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(presenter->Shown().size(), 1u);
  for (int i = 0; i < 10; ++i) Key(shown.window, XK_BackSpace);
  user->TypeText(shown.window, "Saved");
  Key(shown.window, XK_Return);
  ASSERT_TRUE(Gone());
  EXPECT_TRUE(std::filesystem::is_regular_file(files / "Saved.fxp"));
  EXPECT_FALSE(std::filesystem::exists(files.Path().parent_path() / "Escaped.fxp"));

  // Load: the file is picked from the listing (".." first, then it) and Open pressed.
  const float saved = Value(kParameter, 1);
  local->Top().CollectHostParameters()[kParameter]->SetNormalized(0.9f);
  shown = Run([&] { structure->OnMenuCommand(0, patch_menu::kLoadProgram, 0, 0); });
  ASSERT_NE(shown.window, 0u);
  EXPECT_EQ(shown.caption, u"Open");
  Key(shown.window, XK_Tab);  // from the name to the list
  Key(shown.window, XK_Down);
  Key(shown.window, XK_Down);
  Key(shown.window, XK_Return);
  ASSERT_TRUE(Gone());
  EXPECT_FLOAT_EQ(Value(kParameter, 1), saved);
  EXPECT_EQ(boxes->Count(), 0u);
  EXPECT_EQ(user->Errors(), 0u);
}

// ---- The dialogs' edit boxes and the X clipboard ----

// The dialogs' edit boxes share the display's CLIPBOARD and PRIMARY with other programs, played
// with real keys and buttons (XTest) where the pointer is; a paste from an owner that never
// answers gives up after its answer wait, and one from an owner that answers late lands when it
// comes, with no modal pump waiting for either; what was typed after the paste follows it in
// order. A pump that waited out an answer that never came takes the whole answer wait; one that
// waits for none stays below it, however busy the machine. (A late owner answers only once the
// test lets it, after the pumps returned: one that waited for it would have given up.)
constexpr std::int64_t kPumpBoundMs = platform::X11Clipboard::kAnswerWaitMs;
// A paste gives up after its answer wait, and what was typed after it follows within a few pumps:
// before a second such wait would have ended.
constexpr std::int64_t kGiveUpBoundMs =
    2 * platform::X11Clipboard::kAnswerWaitMs + (kSanitizerBuild ? 500 : 0);

struct DialogClipboardThreadTest : StructureDialogsThreadTest {
  void SetUp() override {
    StructureDialogsThreadTest::SetUp();
    if (IsSkipped()) return;
    if (!user->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
    user->FocusPointerRoot();
  }
  // The dialog up and the pointer over it (its keys go there).
  platform::X11DialogPresenter::OnScreen Open(const std::function<void()>& command) {
    const auto shown = Run(command);
    if (shown.window && WaitFor([&] {
          Pump();
          return user->Shown(shown.window);
        }))
      user->MovePointer(shown.window, 5, 5);
    return shown;
  }
  // The modals pumped as the editor's idle calls do; the slowest pump is kept.
  void Pump() {
    const Clock::time_point start = Clock::now();
    platform::PumpModals();
    slowest = std::max(slowest, Clock::now() - start);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) Pump();
  }
  void Chord(unsigned long keysym) {
    user->TapChord({XK_Control_L}, keysym);
    Settle();
  }
  // Keys tapped (key symbols; a letter's or digit's is its character).
  void Keys(const std::vector<unsigned long>& keys) {
    for (const unsigned long key : keys) user->TapKey(key);
    Settle();
  }
  void Type(const std::string& text) { Keys(std::vector<unsigned long>(text.begin(), text.end())); }
  // The middle button pressed and let go at the right end of the edit `id` of the dialog.
  void MiddleClick(const platform::X11DialogPresenter::OnScreen& shown, std::int32_t id) {
    for (const auto& [control, rect] : shown.controls)
      if (control == id)
        user->MovePointer(shown.window, rect.right - 3, (rect.top + rect.bottom) / 2);
    user->PressButton(2, true);
    user->PressButton(2, false);
    Settle();
  }
  // Ctrl+V, and the modals pumped until the paste asked `owner` (one made to answer when told).
  void PasteAsking(const X11SelectionOwner& owner) {
    user->TapChord({XK_Control_L}, XK_v);
    for (const auto until = Clock::now() + kPatience; !owner.Asked() && Clock::now() < until;)
      Pump();
    ASSERT_TRUE(owner.Asked()) << "the paste never asked";
  }
  // The slowest pump while a paste from an owner that never answers gives up, in milliseconds.
  std::int64_t PasteFromAHungOwnerMs() {
    const X11SelectionOwner hung("CLIPBOARD", "1", false);
    slowest = {};
    Chord(XK_v);
    Settle();
    return SlowestMs();
  }
  std::int64_t SlowestMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count();
  }
  std::string Read(const std::string& selection) {
    return ReadSelection(selection, [&] { Pump(); });
  }

  Clock::duration slowest{};
};

TEST_F(DialogClipboardThreadTest, AssignControllersNumberPastesAndCopiesThroughOtherClients) {
  PatchParameter_base* first = FirstParameter();
  ASSERT_NE(first, nullptr);
  PatchParameter_base& parameter = *first;
  const auto code = [&] { return AutomationCode(parameter); };
  constexpr std::int32_t kNrpn = 4 << 24, kNumberEdit = 1044;
  const std::int32_t nrpn12 = kNrpn | 12, editEntry = 3;
  parameter.SetField(patch_field::kAutomation, &nrpn12, sizeof nrpn12, 0, -1);
  const auto shown = Open([&] {
    parameter.SetField(patch_field::kMenuSelection, &editEntry, sizeof editEntry, 0, -1);
  });
  ASSERT_NE(shown.window, 0u);
  ASSERT_EQ(shown.caption, u"Assign Controller");
  Keys({XK_Tab, XK_Tab, XK_Tab});  // into the NRPN number, its 12 selected

  {
    // Another program's clipboard replaces it, and the number is applied at once.
    const X11SelectionOwner other("CLIPBOARD", "64");
    Chord(XK_v);
    EXPECT_TRUE(WaitFor([&] {
      Pump();
      return code() == (kNrpn | 64);
    })) << code();
  }
  // Copied, it is another program's to read; selected, its primary selection.
  Chord(XK_a);
  Chord(XK_c);
  EXPECT_EQ(Read("CLIPBOARD"), "64");
  EXPECT_EQ(Read("PRIMARY"), "64");
  {
    // Another program's primary selection, where the middle button is pressed: after the 64.
    const X11SelectionOwner other("PRIMARY", "3");
    MiddleClick(shown, kNumberEdit);
    EXPECT_TRUE(WaitFor([&] {
      Pump();
      return code() == (kNrpn | 643);
    })) << code();
  }
  {
    // An owner that answers late, once the pumps went on: its 7 replaces the selected number
    // and shows on the screen with no input after it; undone, the number is as it was.
    X11SelectionOwner late("CLIPBOARD", "7", X11SelectionOwner::whenTold);
    Chord(XK_a);
    const X11TestHost::Placement size = user->PlacementOf(shown.window);
    const platform::Surface before = user->GrabWindow(shown.window, size.width, size.height);
    slowest = {};
    PasteAsking(late);
    Pump();
    late.Answer();
    EXPECT_TRUE(WaitFor([&] {
      Pump();
      return code() == (kNrpn | 7);
    })) << code();
    Settle();
    EXPECT_LT(SlowestMs(), kPumpBoundMs);
    EXPECT_FALSE(SamePixels(user->GrabWindow(shown.window, size.width, size.height), before))
        << "the pasted number is not shown";
    Chord(XK_z);
    EXPECT_EQ(code(), kNrpn | 643);
  }
  Chord(XK_a);
  {
    // The 9 typed at the end after a paste from an owner that never answers comes once the paste
    // gave up, and it was the only change.
    const X11SelectionOwner hung("CLIPBOARD", "1", false);
    slowest = {};
    const Clock::time_point asked = Clock::now();
    Chord(XK_v);
    Keys({XK_End, XK_9});
    EXPECT_TRUE(WaitFor([&] {
      Pump();
      return code() == (kNrpn | 6439);
    })) << code();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    std::cout << "the paste gave up and the 9 came after " << ms
              << " ms; slowest pump: " << SlowestMs() << " ms\n";
    EXPECT_GE(ms, platform::X11Clipboard::kAnswerWaitMs) << "the 9 came before the give-up";
    EXPECT_LT(ms, kGiveUpBoundMs) << "the paste gave up after one answer wait";
    EXPECT_LT(SlowestMs(), kPumpBoundMs);
    Keys({XK_BackSpace});
  }
  Keys({XK_Return});
  ASSERT_TRUE(Gone());
  EXPECT_EQ(code(), kNrpn | 643) << "nothing came of the paste that gave up";
  EXPECT_EQ(user->Errors(), 0u);
}

TEST_F(DialogClipboardThreadTest, TheFileDialogsNamePastesAndCopiesThroughOtherClients) {
  const auto save = [&] { structure->OnMenuCommand(0, patch_menu::kSaveProgram, 0, 0); };
  {
    // Another program's clipboard over the whole name.
    const X11SelectionOwner other("CLIPBOARD", "pasted");
    const auto shown = Open(save);
    ASSERT_EQ(shown.caption, u"Save As");
    Chord(XK_a);
    Chord(XK_v);
    Keys({XK_Return});
    ASSERT_TRUE(Gone());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(files / "pasted.fxp"));
  {
    // Another program's primary selection, with the middle button, into the emptied name.
    const X11SelectionOwner other("PRIMARY", "middle");
    const auto shown = Open(save);
    Chord(XK_a);
    Keys({XK_BackSpace});
    MiddleClick(shown, platform::FileChooserDialog::kNameEdit);
    Keys({XK_Return});
    ASSERT_TRUE(Gone());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(files / "middle.fxp"));
  {
    // An owner that answers late, once what was typed after the paste came and the pumps went
    // on: its text comes, then what was typed, and the Return right after them saves both.
    X11SelectionOwner late("CLIPBOARD", "slow", X11SelectionOwner::whenTold);
    Open(save);
    Chord(XK_a);
    slowest = {};
    PasteAsking(late);
    for (const unsigned long key : {XK_e, XK_r, XK_Return}) user->TapKey(key);
    Pump();
    late.Answer();
    ASSERT_TRUE(WaitFor([&] {
      Pump();
      return presenter->Shown().empty();
    }));
    EXPECT_LT(SlowestMs(), kPumpBoundMs);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(files / "slower.fxp"));

  // A typed name copied is another program's to read; a paste that gives up leaves it.
  Open(save);
  Chord(XK_a);
  Type("copied");
  Chord(XK_a);
  Chord(XK_c);
  EXPECT_EQ(Read("CLIPBOARD"), "copied");
  EXPECT_EQ(Read("PRIMARY"), "copied");
  EXPECT_LT(PasteFromAHungOwnerMs(), kPumpBoundMs) << "no pump waited for the paste";
  Keys({XK_Return});
  ASSERT_TRUE(Gone());
  EXPECT_TRUE(std::filesystem::is_regular_file(files / "copied.fxp"));

  // Every dialog ended (as when the editor closes) while a paste waits: it goes with its box.
  Open(save);
  {
    const X11SelectionOwner hung("CLIPBOARD", "1", false);
    Chord(XK_v);
    presenter->EndAll();
    for (const auto until = Clock::now() + std::chrono::milliseconds(900); Clock::now() < until;)
      Pump();
  }
  EXPECT_TRUE(presenter->Shown().empty());
  EXPECT_EQ(boxes->Count(), 0u);
  EXPECT_EQ(user->Errors(), 0u);
}

}  // namespace dialog_windows_test
}  // namespace
}  // namespace quillon::test
