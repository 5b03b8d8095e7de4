/*
 * Draws a structure's current program and lets the user pick another from a menu. The box is
 * panel, parent and owner of its one face at once, so the face's paint and release events come
 * straight back to it. The structure pointer is shared by these paths and turns null when the
 * structure goes, so each entry from the face tests it first.
 */
#include "panel/controls/programbox/ProgramBox.h"

#include <algorithm>
#include <string>

#include "document/structure/CContainer.h"
#include "panel/controls/ownerdrawn/DropMark.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/skins/TextStyleScope.h"

namespace quillon {

namespace {
using namespace program_box;
constexpr char16_t kBoxStyle[] = u"tty";
constexpr char16_t kEdit[] = u"EDIT";
constexpr std::int32_t kEditTop = 20;

std::u16string Number(std::int32_t n) {
  const std::string digits = std::to_string(n);
  return {digits.begin(), digits.end()};
}

bool OnMark(std::int32_t x, std::int32_t y) {
  // The hit area is the mark's bounding rectangle, edges included: x 118 to 126, y 2 to 6. A point
  // such as (118,6) counts although it lies outside the triangle.
  return x >= kMark[0].x && x <= kMark[1].x && y >= kMark[0].y && y <= kMark[2].y;
}
}  // namespace

ProgramBox* ProgramBox::AddTo(CVisualOb& parent, CContainer& structure) {
  auto* box = new ProgramBox(structure);
  parent.AddOwnedChild(box);
  box->CreateOwnerDrawnView(box);
  return box;
}

ProgramBox::ProgramBox(CContainer& structure)
    : CGroupStack(&structure),
      hasOwnerDrawn(&structure, FaceWindow::windowless),
      structure_(&structure) {
  SetSpacing(0, 0);
  structure.Attach(this);
}

ProgramBox::~ProgramBox() {
  if (structure_) structure_->Detach(this);
}

void ProgramBox::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  // Cleared before the base sees the notice, so that the destructor cannot detach from a dead
  // structure.
  if (code == Notifier::kDestroyed && source == structure_) structure_ = nullptr;
  CGroupStack::OnNotify(source, code, data);
}

void ProgramBox::PaintFace(CVisualOb* face, platform::DC& dc) {
  if (!structure_) return;
  skins::TextStyleScope style;
  style.Begin(face->GetSkin(), dc, kBoxStyle, -1);
  dc.TextOut(
      0, 0,
      Number(structure_->GetCurrentProgram() + 1) + u" " + structure_->GetCurrentProgramName());
  const platform::POINT size = dc.GetTextExtent(kEdit);
  // Measured at each paint because the width depends on the skin's font: a text 24 wide starts at
  // x 102.
  editArea_ = {kRight - size.x, kEditTop, kRight, kEditTop + size.y};
  dc.TextOut(editArea_.left, kEditTop, kEdit);
  style.Restore(dc);
  PaintDropMark(dc, kMark, kMarkPen, kMarkBrush);
}

void ProgramBox::OnFaceLButtonUp(CVisualOb* face, std::uint32_t, std::int32_t x, std::int32_t y) {
  if (face && structure_ && OnMark(x, y)) OpenProgramMenu(*face);
}

void ProgramBox::OpenProgramMenu(CVisualOb& face) {
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
  // The builder is shared by the whole process, so items from an earlier menu must go first.
  builder.Reset();
  const std::int32_t programs = structure_->GetMaxPrograms();
  // Labels and commands count from 1, names from 0: n = 1 gives command 34927 and the name of
  // program 0.
  for (std::int32_t n = 1; n <= programs; ++n)
    builder.AddCommandItem(structure_, kFirstProgramCommand + n,
                           Number(n) + u":" + structure_->GetProgramName(n - 1), kMenuGroup,
                           MenuItemKind::plain);
  const platform::POINT corner = face.MapToScreen(kMark[0].x, kMark[0].y);
  builder.TrackMenu(corner.x, corner.y, face.GetHostWindow());
}

}  // namespace quillon
