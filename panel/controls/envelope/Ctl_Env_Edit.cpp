/*
 * Ties an envelope's text to the points being edited and to the node list the DSP objects read.
 * The text is the stored value, kept in a text parameter or, without one, in texts_; ParseSegments
 * turns it into the editor's points and WriteSegments turns them back. A change in the parameter
 * arrives through follower_ and OnValueChanged, which parses first and publishes afterwards.
 * Mouse, key, paint and menu calls from a face go on to editor_, which calls back through its host
 * interface to redraw, publish or write.
 */
#include "panel/controls/envelope/Ctl_Env_Edit.h"

#include <algorithm>

#include "document/patchlink/PatchFields.h"
#include "engine/module/ModuleDescription.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_Env_Edit, Ctl_SelfDrawing, 1)

Ctl_Env_Edit::Ctl_Env_Edit() : Ctl_Env_Edit(nullptr) {}

Ctl_Env_Edit::Ctl_Env_Edit(Module_Info* type) : Ctl_SelfDrawing(type) {
  SetDatatype(kDtText);
  // Each program starts with the default text, so the fallback store has a valid shape for every
  // index before anything is set.
  texts_.fill(std::u16string(EnvelopeSegments::kDefaultText));
  editor_.Segments().Parse(EnvelopeSegments::kDefaultText);
}

Ctl_Env_Edit::~Ctl_Env_Edit() = default;

void Ctl_Env_Edit::Serialize(platform::CArchive& ar) {
  Ctl_SelfDrawing::Serialize(ar);
  ParseSegments();
}

void Ctl_Env_Edit::ConnectParameters(bool connect) {
  // The parameter is looked up again after the base class has connected or disconnected, so the
  // follower and the parse below use the present one, or none.
  Ctl_SelfDrawing::ConnectParameters(connect);
  follower_.Follow(*this, ValueParameter());
  ParseSegments();
}

IGuiHostParameter* Ctl_Env_Edit::ValueParameter() {
  IGuiHostParameter* parameter = ControlParameterFields(*this, nullptr);
  // A parameter whose value is not text is treated as absent, and the control then uses its own
  // texts_.
  return parameter && parameter->GetFieldDatatype(patch_field::kValue) == kDtText ? parameter
                                                                                  : nullptr;
}

void Ctl_Env_Edit::OnValueChanged() {
  // Notifying parses the new text into the points; publishing before it would send the previous
  // shape.
  NotifyFlag31(true);
  SendSegmentsToDsp();
}

ug_base* Ctl_Env_Edit::CreateDspObject() {
  ug_base* made = Ctl_SelfDrawing::CreateDspObject();
  // SendSegmentsToDsp does nothing while there is no DSP object, so the first shape can go out
  // only after the base class has made one.
  SendSegmentsToDsp();
  return made;
}

// Hands over the same list that SendSegmentsToDsp publishes to, so later shapes reach whoever
// holds the description.
void Ctl_Env_Edit::Describe(ModuleDescription& description) { description.link = shapes_; }

void Ctl_Env_Edit::OnMenuCommand(std::int32_t viewType, std::int32_t commandId, std::int32_t x,
                                 std::int32_t y) {
  if (!editor_.MenuCommand(commandId)) Ctl_SelfDrawing::OnMenuCommand(viewType, commandId, x, y);
}

bool Ctl_Env_Edit::OnIdle() { return editor_.Idle(); }

std::int32_t Ctl_Env_Edit::ProgramOf(std::int32_t patch) {
  if (patch < 0) patch = CurrentPatch();
  // Keeps the index inside texts_, the current patch included: 200 becomes 127.
  return std::clamp(patch, 0, kPrograms - 1);
}

std::u16string Ctl_Env_Edit::ValueToText(std::int32_t patch) {
  IGuiHostParameter* parameter = ValueParameter();
  if (!parameter) return texts_[static_cast<std::size_t>(ProgramOf(patch))];
  const std::u16string text = TextOfValue(parameter, patch < 0 ? -1 : patch);
  return text.empty() ? std::u16string(EnvelopeSegments::kDefaultText) : text;
}

void Ctl_Env_Edit::SetFromText(std::int32_t patch, const std::u16string& text) {
  if (IGuiHostParameter* parameter = ValueParameter()) {
    // The follower tells of the change (OnValueChanged) when it is the current program's.
    if (ValueToText(patch) != text) SetValueField(parameter, patch < 0 ? -1 : patch, text);
    return;
  }
  const std::int32_t program = ProgramOf(patch);
  auto& stored = texts_[static_cast<std::size_t>(program)];
  if (stored == text) return;
  stored = text;
  // Another program's text is stored silently, since the points on show belong to the current one.
  if (program == ProgramOf(-1)) NotifyFlag31(true);
}

void Ctl_Env_Edit::NotifyFlag31(bool edited) {
  // An empty text, possible in texts_, leaves the present points and faces as they are.
  if (ValueToText(-1).empty()) return;
  ParseSegments();
  Ctl_SelfDrawing::NotifyFlag31(edited);
  RedrawFaces();
}

void Ctl_Env_Edit::ParseSegments() { editor_.Segments().Parse(ValueToText(-1)); }

void Ctl_Env_Edit::WriteSegments() { SetFromText(CurrentPatch(), editor_.Segments().Text()); }

void Ctl_Env_Edit::SendSegmentsToDsp() {
  if (!GetDspObject()) return;
  // The table must be in the list before the message goes out, so that a receiver finds the new
  // shape.
  shapes_->Publish(editor_.Segments().Table());
  SendNotiMessage(kNotifyShapeChanged, 0);
}

void Ctl_Env_Edit::OnFaceLButtonDown(CVisualOb* face, std::uint32_t, std::int32_t x,
                                     std::int32_t y) {
  editor_.MouseDown(*face, x, y);
}

void Ctl_Env_Edit::OnFaceLButtonUp(CVisualOb*, std::uint32_t, std::int32_t, std::int32_t) {
  editor_.MouseUp();
}

void Ctl_Env_Edit::OnFaceMouseMove(CVisualOb* face, std::uint32_t, std::int32_t x, std::int32_t y) {
  editor_.MouseMove(*face, x, y);
}

void Ctl_Env_Edit::OnFaceKeyDown(CVisualOb* face, std::uint32_t key, std::uint32_t,
                                 std::uint32_t flags) {
  editor_.KeyDown(*face, key, flags);
}

void Ctl_Env_Edit::PaintFace(CVisualOb* face, platform::DC& dc) {
  const platform::RECT r = face->GetClientRect();
  editor_.Paint(dc, r.right - r.left, r.bottom - r.top, face->GetSkin());
}

void Ctl_Env_Edit::BuildFaceContextMenu(CVisualOb* face, ContextMenuBuilder& builder,
                                        std::int32_t x, std::int32_t y) {
  // The control is the items' target; their commands are the ids that OnMenuCommand offers to the
  // editor first.
  editor_.BuildMenu(this, *face, builder, x, y);
}

}  // namespace quillon
