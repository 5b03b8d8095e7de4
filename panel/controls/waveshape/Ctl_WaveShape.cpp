/*
 * Edits a curve that is kept as text, by dragging points or by taking a formula. The text is the
 * master copy: a press reloads editor_ from it, and each drag step writes editor_'s text back. The
 * selected point is the drag state: a press that hits sets it, moves and releases do nothing
 * without it, and the release clears it. Panel().mousePoint carries the pointer's last position
 * from step to step.
 */
#include "panel/controls/waveshape/Ctl_WaveShape.h"

#include "document/docob/CDocOb.h"
#include "document/patchlink/IPatchManager.h"
#include "panel/controls/base/ControlParameter.h"
#include "document/plugs/IPlug.h"
#include "engine/text/Evaluator.h"
#include "panel/visual/CVisualOb.h"
#include "panel/visual/PanelState.h"
#include "platform/archive/LoadingFileVersion.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_WaveShape, Ctl_SelfDrawing2, 1)
QUILLON_IMPLEMENT_SERIAL(Ctl_WaveShape2, Ctl_WaveShape, 1)

Ctl_WaveShape::Ctl_WaveShape() : Ctl_WaveShape(nullptr) {}

Ctl_WaveShape::Ctl_WaveShape(Module_Info* type) : Ctl_SelfDrawing2(type) {}

void Ctl_WaveShape::Serialize(platform::CArchive& ar) {
  // Version 95270 takes the first branch, 95271 the second. Reading a rectangle from an older
  // record would use up bytes of whatever follows it.
  if (LoadingFileVersion() < kFirstVersionWithRect)
    CUG::Serialize(ar);
  else
    Ctl_SelfDrawing2::Serialize(ar);
}

void Ctl_WaveShape::ConnectParameters(bool connect) {
  // The base connects first, so that LoadPoints can find the module's parameter and not fall back
  // to text_.
  Ctl_SelfDrawing2::ConnectParameters(connect);
  if (connect) LoadPoints();
}

void Ctl_WaveShape::BuildPanelView(CVisualOb* panel) {
  panel->SetFlags(owner_drawn::kKeepSize, true);
  CreateOwnerDrawnView(panel);
}

// Null when the plug is missing or no parameter is found for its id; both callers then use text_.
IPatchParameter* Ctl_WaveShape::ShapeParameter() {
  IPlug* plug = FindPlugByName(u"shape");
  return plug ? FindModuleParameter(*this, plug->GetParameterId()) : nullptr;
}

std::u16string Ctl_WaveShape::GetShapeText() {
  IPatchParameter* parameter = ShapeParameter();
  return parameter ? parameter->GetValueText() : text_;
}

void Ctl_WaveShape::SetShapeText(const std::u16string& text) {
  IPatchParameter* parameter = ShapeParameter();
  // Once the parameter takes the text, text_ keeps its old value, and it is not read while the
  // parameter can be found.
  if (!parameter || !parameter->SetValueText(text)) text_ = text;
}

void Ctl_WaveShape::LoadPoints() {
  editor_.Load(GetShapeText());
  Notify(docob_code::kRedrawFaces, 0);
}

void Ctl_WaveShape::OnFaceLButtonDown(CVisualOb* face, std::uint32_t, std::int32_t x,
                                      std::int32_t y) {
  editor_.Load(GetShapeText());  // the parameter may have changed with the program
  const platform::RECT r = face->GetClientRect();
  // With dragging off the hit is kNone, so a press only selects the face and later moves and
  // releases return early.
  const std::int32_t hit = DragsPoints() ? editor_.HitTest(r.right - r.left, r.bottom - r.top, x, y)
                                         : WaveShapeEditor::kNone;
  if (hit != WaveShapeEditor::kNone) {
    editor_.Select(hit);
    // The first drag step is measured from here; without it the point would jump by the distance
    // from an older position.
    Panel().mousePoint = {x, y};
    face->SetCapture();
  }
  face->SetSelected(true);
}

void Ctl_WaveShape::OnFaceLButtonUp(CVisualOb* face, std::uint32_t, std::int32_t, std::int32_t) {
  if (editor_.Selected() == WaveShapeEditor::kNone) return;
  face->ReleaseCapture();
  Notify(docob_code::kRedrawFaces, 0);
  editor_.Select(WaveShapeEditor::kNone);
}

void Ctl_WaveShape::OnFaceMouseMove(CVisualOb* face, std::uint32_t, std::int32_t x,
                                    std::int32_t y) {
  if (editor_.Selected() == WaveShapeEditor::kNone) return;
  const platform::RECT r = face->GetClientRect();
  const platform::POINT from = Panel().mousePoint;
  // Drag gets the distance since the last move, so mousePoint has to advance each time: x going
  // 10, 14, 17 gives steps of 4 and 3.
  editor_.Drag(r.right - r.left, r.bottom - r.top, x - from.x, y - from.y);
  Panel().mousePoint = {x, y};
  SetShapeText(editor_.Text());
  // Reloads what was just written, so the face shows the curve as the text holds it. The drag can
  // go on only while Load leaves the selection alone.
  LoadPoints();
}

void Ctl_WaveShape::PaintFace(CVisualOb* face, platform::DC& dc) {
  const platform::RECT r = face->GetClientRect();
  // During a drag the points in editor_ are painted as they stand, with no reload in the middle of
  // it.
  if (editor_.Selected() == WaveShapeEditor::kNone) editor_.Load(GetShapeText());
  editor_.PaintPoints(dc, r.right - r.left, r.bottom - r.top, face->GetSkin());
}

void Ctl_WaveShape2::PaintFace(CVisualOb* face, platform::DC& dc) {
  const platform::RECT r = face->GetClientRect();
  WaveShapeEditor::PaintFormula(dc, r.right - r.left, r.bottom - r.top, face->GetSkin(),
                                GetShapeText());
}

std::int32_t Ctl_WaveShape2::SetFormula(const std::u16string& formula) {
  // Checked before anything is stored, so an error leaves both the text and the faces as they
  // were.
  const std::int32_t error = WaveShapeEditor::CheckFormula(formula);
  if (error != Evaluator::kOk) return error;
  SetShapeText(formula);
  LoadPoints();
  return Evaluator::kOk;
}

}  // namespace quillon
