// The editor through quillon.so in a real X server (Xvfb unless $DISPLAY is given), its "Note"
// holding as much text as an entry takes (32,767 characters, pasted from another program's
// 200 KB): the host's idle call that handles one real input (XTest) in it: a click that places
// the caret, a key that moves it (End, then Home), and a click that brings the focus into the
// note from the read-out beside it (the read-out gives up the keyboard and the note takes it).
#include <benchmark/benchmark.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/NoteProject.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"
#include "tools/bundle/Bundler.h"
#include "tools/demo/DemoProject.h"

namespace quillon {
namespace {

class FullNote {
 public:
  FullNote() : parent_(demo::kEditorWidth, demo::kEditorHeight) {
    std::string why;
    const auto bundle = folder_ / "Note.so";
    if (!tools::BundleProject(QUILLON_PLUGIN, test::WriteNoteProject(), bundle, why))
      throw std::runtime_error(why);
    if (!host_.load(bundle)) throw std::runtime_error(host_.error());
    host_.start();
    parent_.FocusHostWindow();
    if (host_.dispatch(vst2::effEditOpen, 0, 0, parent_.WindowHandle()) != 1)
      throw std::runtime_error("the editor did not open");
    Idle();
    const platform::Surface screen = parent_.Grab(demo::kEditorWidth, demo::kEditorHeight);
    note_ = test::WhiteBoxIn(screen, test::kNoteRect);
    readout_ = test::WhiteBoxIn(screen, demo::kVolumeRect);
    if (note_.x < 0 || readout_.x < 0) throw std::runtime_error("no note or read-out on screen");
    std::string text;
    while (text.size() < 200 * 1024) text += "A long note, pasted. ";
    const test::X11SelectionOwner other("CLIPBOARD", text);
    Click(note_);
    Idle();
    parent_.TapChord({XK_Control_L}, XK_v);
    Idle();
  }
  ~FullNote() { host_.dispatch(vst2::effEditClose); }

  void Click(platform::POINT at) {
    parent_.MovePointer(Host(), at.x, at.y);
    parent_.PressButton(1, true);
    parent_.PressButton(1, false);
  }
  void Idle() {
    for (int i = 0; i < 4; ++i) host_.dispatch(vst2::effEditIdle);
  }
  // The idle call that handles what `input` gave the server, in seconds.
  double Handle(const std::function<void()>& input) {
    input();
    const auto start = std::chrono::steady_clock::now();
    host_.dispatch(vst2::effEditIdle);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Idle();  // what the input brought with it (the focus moving) settles outside the timing
    return seconds;
  }

  test::X11TestHost& Parent() { return parent_; }
  platform::POINT Note() const { return note_; }
  platform::POINT Readout() const { return readout_; }

 private:
  unsigned long Host() const { return reinterpret_cast<unsigned long>(parent_.WindowHandle()); }

  test::TempFolder folder_;
  test::InProcessHost host_;
  test::X11TestHost parent_;
  platform::POINT note_{-1, -1};
  platform::POINT readout_{-1, -1};
};

bool HaveDisplay(benchmark::State& state) {
  std::string why;
  if (test::EnsureTestDisplay(why)) return true;
  state.SkipWithError(why.c_str());
  return false;
}

void BM_ClickIntoTheFullNote(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  FullNote note;
  std::int32_t step = 0;
  for (auto _ : state) {
    // Here and there along the box, so that the caret moves each time.
    const platform::POINT at{note.Note().x + 40 * (++step % 5), note.Note().y};
    state.SetIterationTime(note.Handle([&] { note.Click(at); }));
  }
}

void BM_KeyInTheFullNote(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  FullNote note;
  note.Click(note.Note());
  note.Idle();
  bool end = false;
  for (auto _ : state) {
    end = !end;
    state.SetIterationTime(note.Handle([&] { note.Parent().TapKey(end ? XK_End : XK_Home); }));
  }
}

void BM_ClickFromTheReadoutIntoTheFullNote(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  FullNote note;
  for (auto _ : state) {
    note.Click(note.Readout());
    note.Idle();
    state.SetIterationTime(note.Handle([&] { note.Click(note.Note()); }));
  }
}

BENCHMARK(BM_ClickIntoTheFullNote)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyInTheFullNote)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickFromTheReadoutIntoTheFullNote)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
