/*
 * Turns mouse presses, slides and typed keys on the keyboard face into note messages for the
 * module's DSP object, and paints the held notes. The input handlers look a note up through
 * keyboard_layout and pass it to Strike, which chooses between Press and Release. down_ holds the
 * flag of each held note, current_ is the note the mouse slide and button-up work from, and
 * latching_ decides whether letting go ends a note.
 */
#include "panel/controls/keyboard/Ctl_Keyboard2.h"

#include "panel/skins/TextStyleScope.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/InputState.h"
#include "platform/gui/VirtualKeys.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_Keyboard2, Ctl_SelfDrawing2, 1)
QUILLON_IMPLEMENT_SERIAL(Ctl_Keyboard, Ctl_SelfDrawing, 1)

namespace {

constexpr std::int32_t kLatchCorner = 10;  // the switch: x and y both at most this
constexpr std::uint32_t kLatchOn = 0x00F000, kLatchOff = 0x646464;  // window colours 0x00BBGGRR

bool ModifierHeld() {
  return (platform::Modifiers() & (platform::kModShift | platform::kModControl)) != 0;
}

}  // namespace

Ctl_Keyboard2::Ctl_Keyboard2() : Ctl_Keyboard2(nullptr) {}

Ctl_Keyboard2::Ctl_Keyboard2(Module_Info* type) : Ctl_SelfDrawing2(type) {}

void Ctl_Keyboard2::ForgetDspObject() {
  down_.fill(false);
  Redraw();
  CUG::ForgetDspObject();
}

void Ctl_Keyboard2::BuildPanelView(CVisualOb* panel) {
  panel->SetFlags(owner_drawn::kKeepSize, true);
  CreateOwnerDrawnView(panel);
}

void Ctl_Keyboard2::OnFaceCreated(CVisualOb* face) { Panel().keyGrab = face; }

bool Ctl_Keyboard2::IsDown(std::int32_t note) const {
  return note >= 0 && note < keyboard_layout::kNotes && down_[static_cast<std::size_t>(note)];
}

void Ctl_Keyboard2::Press(std::int32_t note) {
  if (note < 0 || note >= keyboard_layout::kNotes) return;
  down_[static_cast<std::size_t>(note)] = true;
  current_ = note;
  SendNotiMessage(kNotifyPress, note);
  Redraw();
}

void Ctl_Keyboard2::Release(std::int32_t note) {
  // Only a held note sends a message, so ReleaseAll can run over the whole note range; kNoNote
  // (-1) also stops here, since IsDown tests the range before it indexes.
  if (!IsDown(note)) return;
  SendNotiMessage(kNotifyRelease, note);
  down_[static_cast<std::size_t>(note)] = false;
  Redraw();
}

void Ctl_Keyboard2::ReleaseAll() {
  if (latching_) return;
  for (std::int32_t note = 0; note < keyboard_layout::kNotes; ++note) Release(note);
}

void Ctl_Keyboard2::Strike(std::int32_t note) {
  // With latching on, a first strike on 60 presses it and the next releases it. current_ is set
  // here because Release leaves it alone, while Press sets it itself.
  if (latching_ && IsDown(note)) {
    current_ = note;
    Release(note);
  } else {
    Press(note);
  }
}

void Ctl_Keyboard2::OnFaceLButtonDown(CVisualOb* face, std::uint32_t, std::int32_t x,
                                      std::int32_t y) {
  if (x <= kLatchCorner && y <= kLatchCorner) {
    latching_ = !latching_;
    // latching_ must already be false at this point, because ReleaseAll returns at once while it
    // is true.
    if (!latching_) ReleaseAll();
  } else {
    const platform::RECT r = face->GetClientRect();
    const std::int32_t note = keyboard_layout::KeyAt(r.right - r.left, r.bottom - r.top, x, y);
    face->SetCapture();
    Strike(note);
  }
  Redraw();
}

void Ctl_Keyboard2::OnFaceMouseMove(CVisualOb* face, std::uint32_t, std::int32_t x,
                                    std::int32_t y) {
  if (CVisualOb::CaptureOwner() != face) return;
  const platform::RECT r = face->GetClientRect();
  const std::int32_t note = keyboard_layout::KeyAt(r.right - r.left, r.bottom - r.top, x, y);
  // Movement within one key ends here; without this, each mouse move would strike the note again
  // and, with latching on, toggle it.
  if (note == current_) return;
  const std::int32_t old = current_;
  // The new key sounds before the old one ends, so a slide stays legato.
  Strike(note);
  // Sliding from 41 to 43 sends press 43, then release 41. The old note has to be saved
  // beforehand, as Strike overwrites current_.
  if (!latching_ && old >= 0) Release(old);
  current_ = note;
}

void Ctl_Keyboard2::OnFaceLButtonUp(CVisualOb*, std::uint32_t, std::int32_t, std::int32_t) {
  if (!latching_ && current_ >= 0) Release(current_);
  current_ = keyboard_layout::kNoNote;
}

void Ctl_Keyboard2::OnFaceKeyDown(CVisualOb*, std::uint32_t key, std::uint32_t,
                                  std::uint32_t flags) {
  // Auto-repeat is dropped, since with latching on a key held on the computer keyboard would
  // switch its note on and off.
  if ((flags & platform::vk::kWasDownFlag) || ModifierHeld()) return;
  const std::int32_t note = keyboard_layout::NoteOfKey(key);
  if (note != keyboard_layout::kNoNote) Strike(note);
}

void Ctl_Keyboard2::OnFaceKeyUp(CVisualOb*, std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (ModifierHeld()) return;
  const std::int32_t note = keyboard_layout::NoteOfKey(key);
  if (note != keyboard_layout::kNoNote && !latching_) Release(note);
}

void Ctl_Keyboard2::PaintFace(CVisualOb* face, platform::DC& dc) {
  const platform::RECT r = face->GetClientRect();
  keyboard_layout::Paint(dc, r.right - r.left, r.bottom - r.top, down_);
  skins::TextStyleScope style;
  style.Begin(face->GetSkin(), dc, u"tty", -1);
  // The switch's letter comes after the keys because keyboard_layout::Paint fills the whole face.
  dc.SetBkMode(platform::BackgroundMode::opaque);
  dc.SetTextColor(latching_ ? kLatchOn : kLatchOff);
  dc.TextOut(0, 0, u"T");
  style.Restore(dc);
}

}  // namespace quillon
