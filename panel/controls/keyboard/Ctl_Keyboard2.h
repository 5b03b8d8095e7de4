#pragma once
// The panel's piano keyboard: presses, slides over the keys and computer keys (KeyboardLayout.h)
// play notes through the module's "KeyBoard" DSP object, code 3 with the note on a press and
// code 4 on a release. The 11 x 11 corner switches latching: latched keys stay down until pressed
// again, and switching it off releases them all. The face (its own child window, 120 x 19) takes
// the panel's typed keys wherever the focus is. "Ctl_Keyboard" is the older document that only
// loads: its face draws nothing and answers no input.
//
// Persistent, schema 1: "Ctl_Keyboard2" reads the Ctl_SelfDrawing2 record (the CUG record and the
// panel rectangle), "Ctl_Keyboard" the Ctl_SelfDrawing record. GUI thread only.

#include <array>
#include <cstdint>

#include "panel/controls/base/Ctl_SelfDrawing.h"
#include "panel/controls/keyboard/KeyboardLayout.h"

namespace quillon {

class Ctl_Keyboard2 : public Ctl_SelfDrawing2 {
  QUILLON_DECLARE_DYNAMIC(Ctl_Keyboard2)

 public:
  static constexpr std::int32_t kNotifyPress = 3;
  static constexpr std::int32_t kNotifyRelease = 4;
  static constexpr VisualSize kFaceSize{120, 19};

  Ctl_Keyboard2();
  explicit Ctl_Keyboard2(Module_Info* type);

  bool ShowTitleOnPanel() override { return true; }
  // The DSP side forgets its notes with its object: the flags are cleared without messages.
  void ForgetDspObject() override;

  void BuildPanelView(CVisualOb* panel) override;
  void OnFaceCreated(CVisualOb* face) override;
  void OnFaceLButtonDown(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                         std::int32_t y) override;
  void OnFaceLButtonUp(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;
  void OnFaceMouseMove(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;
  bool FaceTakesKeys() const override { return true; }
  void OnFaceKeyDown(CVisualOb* face, std::uint32_t key, std::uint32_t repeat,
                     std::uint32_t flags) override;
  void OnFaceKeyUp(CVisualOb* face, std::uint32_t key, std::uint32_t repeat,
                   std::uint32_t flags) override;
  void PaintFace(CVisualOb* face, platform::DC& dc) override;
  VisualSize GetDefaultSize() override { return kFaceSize; }

  void Press(std::int32_t note);
  void Release(std::int32_t note);
  // Every held note released, unless latching.
  void ReleaseAll();

  bool Latching() const { return latching_; }
  bool IsDown(std::int32_t note) const;
  std::int32_t CurrentNote() const { return current_; }

 private:
  void Redraw() { Refresh(); }
  // A press on `note`: a latched held key is released, any other key pressed.
  void Strike(std::int32_t note);

  bool latching_ = false;
  std::int32_t current_ = keyboard_layout::kNoNote;
  std::array<bool, keyboard_layout::kNotes> down_{};
};

class Ctl_Keyboard : public Ctl_SelfDrawing {
  QUILLON_DECLARE_DYNAMIC(Ctl_Keyboard)

 public:
  Ctl_Keyboard() : Ctl_Keyboard(nullptr) {}
  explicit Ctl_Keyboard(Module_Info* type) : Ctl_SelfDrawing(type) { SetDatatype(0); }
};

}  // namespace quillon
