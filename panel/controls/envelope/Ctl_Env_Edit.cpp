#include "panel/controls/envelope/Ctl_Env_Edit.h"

#include <algorithm>
#include <cstring>

#include "document/patchlink/IPatchManager.h"
#include "engine/module/ModuleDescription.h"
#include "patches/PatchParameter_base.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_Env_Edit, Ctl_SelfDrawing, 1)

Ctl_Env_Edit::Ctl_Env_Edit() : Ctl_Env_Edit(nullptr) {}

Ctl_Env_Edit::Ctl_Env_Edit(Module_Info* type) : Ctl_SelfDrawing(type) {
  SetDatatype(kDtText);
  texts_.fill(std::u16string(EnvelopeSegments::kDefaultText));
  editor_.Segments().Parse(EnvelopeSegments::kDefaultText);
}

Ctl_Env_Edit::~Ctl_Env_Edit() {
  // The manager belongs to this structure or one around it, which outlives its children.
  if (watched_) watched_->UnregisterGuiClient(this);
}

void Ctl_Env_Edit::Serialize(platform::CArchive& ar) {
  Ctl_SelfDrawing::Serialize(ar);
  ParseSegments();
}

void Ctl_Env_Edit::ConnectParameters(bool connect) {
  Ctl_SelfDrawing::ConnectParameters(connect);
  IGuiHost* manager = dynamic_cast<IGuiHost*>(GetPatchManager());
  if (manager != watched_) {
    if (watched_) watched_->UnregisterGuiClient(this);
    watched_ = ValueParameter() ? manager : nullptr;
    if (watched_) watched_->RegisterGuiClient(this);
  }
  ParseSegments();
}

PatchParameter_base* Ctl_Env_Edit::ValueParameter() {
  IPatchManager* manager = GetPatchManager();
  auto* parameter =
      manager ? dynamic_cast<PatchParameter_base*>(manager->FindParameter(*this, 0)) : nullptr;
  return parameter && parameter->Datatype() == kDtText ? parameter : nullptr;
}

void Ctl_Env_Edit::OnParameterFieldChanged(std::int32_t handle, std::int32_t field,
                                           std::int32_t voice, const void*, std::int32_t) {
  PatchParameter_base* parameter = ValueParameter();
  if (!parameter || handle != parameter->GetHandle() || field != patch_field::kValue || voice != 0)
    return;
  NotifyFlag31(true);
  SendSegmentsToDsp();
}

ug_base* Ctl_Env_Edit::CreateDspObject() {
  ug_base* made = Ctl_SelfDrawing::CreateDspObject();
  SendSegmentsToDsp();
  return made;
}

void Ctl_Env_Edit::Describe(ModuleDescription& description) {
  description.envelopeShapes = shapes_;
}

void Ctl_Env_Edit::OnMenuCommand(std::int32_t viewType, std::int32_t commandId, std::int32_t x,
                                 std::int32_t y) {
  if (!editor_.MenuCommand(commandId)) Ctl_SelfDrawing::OnMenuCommand(viewType, commandId, x, y);
}

bool Ctl_Env_Edit::OnIdle() { return editor_.Idle(); }

std::int32_t Ctl_Env_Edit::ProgramOf(std::int32_t patch) {
  if (patch < 0) patch = CurrentPatch();
  return std::clamp(patch, 0, kPrograms - 1);
}

std::u16string Ctl_Env_Edit::ValueToText(std::int32_t patch) {
  PatchParameter_base* parameter = ValueParameter();
  if (!parameter) return texts_[static_cast<std::size_t>(ProgramOf(patch))];
  const FieldBytes bytes = parameter->GetField(patch_field::kValue, 0, patch < 0 ? -1 : patch);
  std::u16string text(bytes ? bytes->size() / sizeof(char16_t) : 0, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes->data(), text.size() * sizeof(char16_t));
  return text.empty() ? std::u16string(EnvelopeSegments::kDefaultText) : text;
}

void Ctl_Env_Edit::SetFromText(std::int32_t patch, const std::u16string& text) {
  if (PatchParameter_base* parameter = ValueParameter()) {
    // The manager tells of the change (OnParameterFieldChanged) when it is the current program's.
    if (ValueToText(patch) != text)
      parameter->SetField(patch_field::kValue, text.data(),
                          static_cast<std::int32_t>(text.size() * sizeof(char16_t)), 0,
                          patch < 0 ? -1 : patch);
    return;
  }
  const std::int32_t program = ProgramOf(patch);
  auto& stored = texts_[static_cast<std::size_t>(program)];
  if (stored == text) return;
  stored = text;
  if (program == ProgramOf(-1)) NotifyFlag31(true);
}

void Ctl_Env_Edit::NotifyFlag31(bool edited) {
  if (ValueToText(-1).empty()) return;
  ParseSegments();
  Ctl_SelfDrawing::NotifyFlag31(edited);
  RedrawFaces();
}

void Ctl_Env_Edit::ParseSegments() { editor_.Segments().Parse(ValueToText(-1)); }

void Ctl_Env_Edit::WriteSegments() { SetFromText(CurrentPatch(), editor_.Segments().Text()); }

void Ctl_Env_Edit::SendSegmentsToDsp() {
  if (!GetDspObject()) return;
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
  editor_.BuildMenu(this, *face, builder, x, y);
}

}  // namespace quillon
