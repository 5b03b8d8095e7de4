#pragma once
// The program box of a patch-owning structure: an owner-drawn face of 128 x 50 showing the
// current program's number (from 1) and name in the "tty" text style, "EDIT" right-aligned at
// x 126 below it, and a green drop-down mark in the top right corner. A release on the mark opens
// the program menu: "n:name" for each of the structure's programs, command 34926 + n, which the
// structure answers by selecting program n - 1. The box repaints when the structure's programs
// change (notice 28). A release on "EDIT" would ask the document for the structure's own panel
// view, which the plug-in's document does not show: nothing happens.
//
// The box is a stack holding its one windowless face and is the face's owner; it forgets the
// structure when that goes (notice 8). GUI thread only.

#include <cstdint>

#include "panel/controls/ownerdrawn/hasOwnerDrawn.h"
#include "panel/groups/CGroup.h"

namespace quillon {

class CContainer;

namespace program_box {
inline constexpr VisualSize kSize{128, 50};
inline constexpr std::int32_t kRight = 126;
// The drop-down mark's corners and colours (window colours 0x00BBGGRR).
inline constexpr platform::POINT kMark[] = {{118, 2}, {126, 2}, {122, 6}};
inline constexpr std::uint32_t kMarkPen = 0x00FF00, kMarkBrush = 0x009B00;
inline constexpr std::int32_t kFirstProgramCommand = 34926;  // + n for program n - 1
inline constexpr std::int32_t kMenuGroup = 100;
}  // namespace program_box

class ProgramBox final : public CGroupStack, public hasOwnerDrawn {
 public:
  // A box for `structure` as an owned child of `parent`, with its face; answers the box.
  static ProgramBox* AddTo(CVisualOb& parent, CContainer& structure);
  explicit ProgramBox(CContainer& structure);
  ~ProgramBox() override;

  void PaintFace(CVisualOb* face, platform::DC& dc) override;
  void OnFaceLButtonUp(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;
  VisualSize GetDefaultSize() override { return program_box::kSize; }
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;

  // Where "EDIT" was last drawn (empty before the first paint).
  platform::RECT EditArea() const { return editArea_; }
  // Fills the process-wide menu builder with the structure's programs and shows it at the
  // mark's corner.
  void OpenProgramMenu(CVisualOb& face);

 private:
  CContainer* structure_;
  platform::RECT editArea_{};
};

}  // namespace quillon
