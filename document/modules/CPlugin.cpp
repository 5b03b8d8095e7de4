/*
 * Ties a document module to code in an older-SDK library. Module ids are resolved to registered
 * types, with a generic type as fallback. For the second generation, ConnectParameters loads the
 * GUI descriptor; from then on document events go to the library as opcodes through GuiDispatch,
 * and the library's own calls come back through OlderSdkGuiCallback. Pins travel as positions in
 * Plugs() and faces as addresses looked up in faces_, so both directions depend on these two lists
 * being current.
 */
#include "document/modules/CPlugin.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "document/docob/IDocument.h"
#include "document/docob/ModuleTypeLink.h"
#include "document/plugs/GuiPlugValues.h"
#include "document/plugs/IPlug.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/ClassFactories.h"
#include "registry/Module_Info_Plugin.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CPlugin, CUG, 1)
QUILLON_IMPLEMENT_SERIAL(CPlugin2, CPlugin, 1)

namespace {

using namespace oldsdk;

// Records before this version carry the module id after CUG's fields.
constexpr std::int32_t kVersionWithoutModuleId = 111000;

constexpr char kPluginClass[] = "CPlugin";
constexpr char kPlugin2Class[] = "CPlugin2";
OlderSdkPanelPartMaker panelPartMaker = nullptr;

CDocOb* MakePlugin(Module_Info& type) { return new CPlugin(&type); }
CDocOb* MakePlugin2(Module_Info& type) { return new CPlugin2(&type); }
QUILLON_REGISTER_DOCUMENT_CLASS(kPluginClass, &MakePlugin);
QUILLON_REGISTER_DOCUMENT_CLASS(kPlugin2Class, &MakePlugin2);

}  // namespace

CPlugin::CPlugin(Module_Info* type) : CUG(type) {
  if (type) moduleId_ = type->GetUniqueId();
}

void CPlugin::Serialize(platform::CArchive& ar) {
  CUG::Serialize(ar);
  if (LoadingFileVersion() >= kVersionWithoutModuleId) return;
  std::u16string id;
  ArchiveReadWstring(ar, id);
  SetModuleId(std::move(id));
}

void CPlugin::SetModuleId(std::u16string id) {
  moduleId_ = std::move(id);
  const ModuleTypeLink* link = GetModuleTypeLink();
  // The lookup uses moduleId_ because the id parameter has been moved from. Without a link the
  // type becomes null.
  Module_Info* type = link ? link->FindInfo(moduleId_) : nullptr;
  if (!type && link) type = link->FindInfo(u"Plugin");
  SetModuleType(type);
}

OlderSdkPanelPartMaker InstallOlderSdkPanelPart(OlderSdkPanelPartMaker maker) {
  return std::exchange(panelPartMaker, maker);
}

CPlugin2::~CPlugin2() {
  // The faces call into the panel part and this document: they go while both are whole.
  DetachAll(Notifier::kDestroyed);
  panelPart_.reset();
  // Sent last, so the library's GUI part stays open while the faces and the panel part go; without
  // a GUI part it does nothing.
  GuiDispatch(kGuiClose);
}

IOlderSdkPanelPart* CPlugin2::PanelPart() {
  // While no maker is installed the pointer stays null and the next call tries again, so a maker
  // installed later still takes effect.
  if (!panelPart_ && panelPartMaker) panelPart_ = panelPartMaker(*this);
  return panelPart_.get();
}

void CPlugin2::Serialize(platform::CArchive& ar) {
  CPlugin::Serialize(ar);
  panelRect_ = ReadRect(ar);
}

// The document's opcodes to the GUI part go through here. An exception thrown by the dispatcher
// ends as 0, the same answer as with no GUI part, so it can't escape into the callers or out of
// the destructor.
std::intptr_t CPlugin2::GuiDispatch(std::int32_t opcode, std::intptr_t index, std::intptr_t value,
                                    void* pointer, float option) {
  if (!gui_ || !gui_->dispatcher) return 0;
  try {
    return gui_->dispatcher(gui_, opcode, index, value, pointer, option);
  } catch (...) {
    return 0;
  }
}

void CPlugin2::ConnectParameters(bool connect) {
  CUG::ConnectParameters(connect);
  auto* type = dynamic_cast<Module_Info_Plugin*>(GetModuleType());
  // A GUI part already loaded is kept and not opened again. While LoadGuiModule runs, gui_ is
  // still null and GuiDispatch sends nothing, so kGuiOpen has to follow the assignment.
  if (gui_ || !type || !type->IsAvailable()) return;
  gui_ = type->LoadGuiModule(this, &OlderSdkGuiCallback);
  GuiDispatch(kGuiOpen, connect ? 1 : 0);
}

platform::RECT CPlugin2::GetRect(std::int32_t viewKind) {
  return viewKind == kPanelView ? panelRect_ : CUG::GetRect(viewKind);
}

void CPlugin2::SetRect(std::int32_t viewKind, const platform::RECT& rect) {
  if (viewKind != kPanelView) return CUG::SetRect(viewKind, rect);
  if (rect == panelRect_) return;
  panelRect_ = rect;
  Notify(docob_code::kRect, kPanelView);
}

void CPlugin2::OnQueMessage(std::int32_t id, my_input_stream& stream) {
  CUG::OnQueMessage(id, stream);
  if (id != kMsgSdk) return;
  std::int32_t messageId = 0, size = 0;
  stream >> messageId >> size;
  // The size is tested before it sizes the vector: a negative one would turn into a huge size_t,
  // and one above Remaining() would ask for more bytes than the message has left.
  if (size < 0 || size > stream.Remaining()) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  stream.Read(bytes.data(), size);
  GuiDispatch(kGuiDspMessage, size, messageId, bytes.data());
}

bool CPlugin2::OnIdle() { return GuiDispatch(kGuiIdle) != 0; }

std::int32_t CPlugin2::PositionOf(IPlug* plug) const {
  const auto& plugs = Plugs();
  const auto it = std::find(plugs.begin(), plugs.end(), plug);
  return it == plugs.end() ? -1 : static_cast<std::int32_t>(it - plugs.begin());
}

void CPlugin2::OnLineConnected(ILine* line) {
  if (!line) return;
  // Both ends are tested, so a line from the module to itself reports two positions.
  for (IPlug* end : {line->GetFrom(), line->GetTo()})
    if (end && end->GetOwner() == this) GuiDispatch(kGuiWireAdded, PositionOf(end));
}

void CPlugin2::OnLineDisconnected(IPlug* plug) {
  // A plug of another module isn't in Plugs(), gives -1 and is not reported.
  const std::int32_t position = PositionOf(plug);
  if (position >= 0) GuiDispatch(kGuiWireRemoved, position);
}

bool CPlugin2::HasFaceOn(std::int32_t viewKind) const {
  if (faceWidth_ <= 0) return false;
  // With flags 3 the panel-only bit (2) is set: the panel has the face, other views don't.
  return viewKind == kPanelView || !(faceFlags_ & kFaceOnPanelOnly);
}

// The list holds plain pointers and doesn't own the faces. A face must call DetachFace before it
// is destroyed, or FaceAt would go on accepting its address.
void CPlugin2::AttachFace(IOlderSdkFace* face) {
  if (face && std::find(faces_.begin(), faces_.end(), face) == faces_.end()) faces_.push_back(face);
}

void CPlugin2::DetachFace(IOlderSdkFace* face) { std::erase(faces_, face); }

FaceRecord CPlugin2::RecordOf(IOlderSdkFace& face) const {
  const platform::POINT size = face.FaceSize();
  return {size.x, size.y, &face};
}

void CPlugin2::PaintFace(IOlderSdkFace& face, FaceSurface& surface) {
  FaceRecord record = RecordOf(face);
  GuiDispatch(kGuiPaint, reinterpret_cast<std::intptr_t>(&surface), 0, &record);
}

void CPlugin2::MouseOnFace(IOlderSdkFace& face, std::int32_t opcode, std::int32_t x, std::int32_t y,
                           std::uint32_t flags) {
  if (opcode < kGuiMouseDown || opcode > kGuiMouseMove) return;
  FaceRecord record = RecordOf(face);
  float bits = 0.0f;  // the flags travel bit for bit in the float argument
  static_assert(sizeof bits == sizeof flags);
  // Flags 5 arrive as a float with the bits 0x00000005; a plain conversion would give 5.0f, whose
  // bits are 0x40A00000.
  std::memcpy(&bits, &flags, sizeof bits);
  GuiDispatch(opcode, x, y, &record, bits);
}

void CPlugin2::FaceShown(IOlderSdkFace& face, bool shown) {
  FaceRecord record = RecordOf(face);
  GuiDispatch(shown ? kGuiFaceShown : kGuiFaceHidden, 0, 0, &record);
}

IOlderSdkFace* CPlugin2::FaceAt(std::intptr_t address) const {
  // Only addresses are compared and nothing is read through the given one, so an old or foreign
  // address just yields null.
  for (IOlderSdkFace* face : faces_)
    if (reinterpret_cast<std::intptr_t>(face) == address) return face;
  return nullptr;
}

IOlderSdkFace* CPlugin2::FaceOfRecord(void* record) const {
  if (!record) return nullptr;
  return FaceAt(reinterpret_cast<std::intptr_t>(static_cast<FaceRecord*>(record)->face));
}

IPlug* CPlugin2::PlugAt(std::intptr_t position) const {
  if (position < 0 || position >= static_cast<std::intptr_t>(Plugs().size())) return nullptr;
  return GetPlug(static_cast<std::size_t>(position));
}

bool CPlugin2::UsesCp1252(IPlug& plug) { return plug.HasPinFlag4000000(); }

std::u16string CPlugin2::PinText(IPlug& plug) {
  std::u16string text;
  if (!plug.IsGuiPin() || !ReadGuiPlugText(plug, text)) text = plug.GetValueText();
  return text;
}

void CPlugin2::OnFeatureChanged(generic_feature* feature) {
  CPlugin::OnFeatureChanged(feature);
  TellGuiOfPin([feature](IPlug& plug) { return plug.GetGuiVariable() == feature; });
}

void CPlugin2::OnControlValueChanged(generic_control* control) {
  CPlugin::OnControlValueChanged(control);
  TellGuiOfPin([control](IPlug& plug) { return plug.GetGuiControl() == control; });
}

void CPlugin2::TellGuiOfPin(const std::function<bool(IPlug&)>& holds) {
  const auto& plugs = Plugs();
  // Stops at the first GUI pin that matches, so one change sends at most one kGuiPinChanged.
  for (std::size_t i = 0; i < plugs.size(); ++i)
    if (plugs[i]->IsGuiPin() && holds(*plugs[i])) {
      GuiDispatch(kGuiPinChanged, static_cast<std::intptr_t>(i));
      return;
    }
}

std::intptr_t OlderSdkGuiCallback(void* descriptor, std::int32_t opcode, std::intptr_t index,
                                  std::intptr_t value, void* pointer, float option) {
  // The casts check nothing: the descriptor must be a GuiDescriptor whose host slot holds a
  // CPlugin2 pointer.
  auto* gui = static_cast<GuiDescriptor*>(descriptor);
  auto* document = gui ? static_cast<CPlugin2*>(gui->host) : nullptr;
  return document ? document->OnGuiHostCall(opcode, index, value, pointer, option) : 0;
}

}  // namespace quillon
