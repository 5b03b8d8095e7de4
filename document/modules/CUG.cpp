/*
 * Keeps one module's plugs, title and rectangles, and builds and wires the DSP object that runs
 * for it. A module starts either from a Module_Info, which supplies its plugs, or from an archive,
 * after which RebindPlugs ties the loaded plugs to the type's current descriptions. ConnectDsp
 * then creates the DSP object, and from there the order of plugs_ matters, because GetDspPlug
 * finds a DSP pin by counting plugs. Messages cross between the two sides through the document's
 * queue and OnQueMessage. Changes reach observers through Notify.
 */
#include "document/modules/CUG.h"

#include <algorithm>

#include "document/docob/IDocument.h"
#include "document/docob/ModuleViewLink.h"
#include "document/dsp/DocumentDsp.h"
#include "document/patchlink/IPatchManager.h"
#include "document/plugs/CPlugIO4.h"
#include "document/plugs/Plug_decorator_sdk2.h"
#include "engine/module/PinDatatype.h"
#include "engine/module/ug_base.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/queue/interThreadQue.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/Module_Info.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CUG, CDocOb, 1)
QUILLON_IMPLEMENT_SERIAL(CUG2, CUG, 1)

namespace {

constexpr char kCugClass[] = "CUG";
constexpr char kCug2Class[] = "CUG2";
// These factories are registered under the class names, so a module can be made from its type with
// the document class that name selects.
CDocOb* MakeCug(Module_Info& type) { return new CUG(&type); }
CDocOb* MakeCug2(Module_Info& type) { return new CUG2(&type); }
QUILLON_REGISTER_DOCUMENT_CLASS(kCugClass, &MakeCug);
QUILLON_REGISTER_DOCUMENT_CLASS(kCug2Class, &MakeCug2);

// Message ids are four characters packed with the first in the highest byte: 0x6E is 'n', 0x6F is
// 'o', and so on.
constexpr std::int32_t kNotiId = 0x6E6F7469;  // "noti"
constexpr std::int32_t kRefrId = 0x72656672;  // "refr"
constexpr std::int32_t kPat2Id = 0x70617432;  // "pat2"

}  // namespace

// Fills the struct straight from the archive bytes, so platform::RECT must keep the size and field
// order of the stored rectangle.
platform::RECT ReadRect(platform::CArchive& ar) {
  platform::RECT rect;
  ar.ReadBytes(&rect, sizeof(rect));
  return rect;
}

CUG::CUG() = default;

// A null type leaves the same empty module as the default constructor. InsertPlug places each plug
// by PlugLessThan, so the final order does not depend on the order of these loops.
CUG::CUG(Module_Info* type) : CDocOb(type) {
  if (!type) return;
  title_ = type->GetNameText();
  for (const auto* pins : {&type->GuiPlugs(), &type->Plugs()})
    for (const auto& [index, pin] : *pins) InsertPlug(CreatePlug(pin.get()));
}

CUG::~CUG() { DeletePlugs(); }

// Each pointer leaves the list before its plug is deleted, so plugs_ holds no dangling entry while
// a plug's destructor runs.
void CUG::DeletePlugs() {
  while (!plugs_.empty()) {
    IPlug* plug = plugs_.back();
    plugs_.pop_back();
    delete plug;
  }
}

void CUG::Serialize(platform::CArchive& ar) {
  CDocOb::Serialize(ar);
  std::int32_t count = 0;
  ar >> count;
  if (count < 0)
    ar.Fail(platform::CArchiveException::genericException, "a module has a negative plug count");
  // The count is checked against two bytes per entry before the loop, so that a corrupt count is
  // caught before any plug is read.
  ar.CheckCount(static_cast<std::uint64_t>(count), 2);
  for (std::int32_t i = 0; i < count; ++i) {
    platform::CObject* object = ar.ReadObject();
    auto* plug = dynamic_cast<IPlug*>(object);
    // A null cast has two causes, told apart by object: a non-null object is of the wrong class, a
    // null one is an empty reference.
    if (!plug)
      ar.Fail(
          platform::CArchiveException::badClass,
          object ? "a module lists an object that is not a plug" : "a module lists a missing plug");
    // A plug listed by two modules is refused here.
    ar.Adopt(this, object);
    // Plugs are appended in stored order, without the sorting InsertPlug does. Adoption comes
    // first, so a plug refused there is not in the list that the destructor deletes.
    plugs_.push_back(plug);
  }
  ArchiveReadWstring(ar, title_);
  for (IPlug* plug : plugs_) plug->SetOwner(this);
  std::int16_t disabled = 0;
  ar >> disabled;
  disabled_ = disabled != 0 ? 1 : 0;
  SetRect(kStructureView, ReadRect(ar));
  const std::int32_t version = LoadingFileVersion();
  // Both ends are included, so versions 119000 and 120240 each carry the extra value. It must be
  // consumed although unused, or whatever follows in the archive would be read four bytes too
  // early.
  if (version >= kFirstVersionWithModuleExtra && version <= kLastVersionWithModuleExtra) {
    std::int32_t ignored = 0;
    ar >> ignored;
  }
}

void CUG2::Serialize(platform::CArchive& ar) {
  CUG::Serialize(ar);
  panelRect_ = ReadRect(ar);
}

platform::RECT CUG2::GetRect(std::int32_t viewKind) {
  return viewKind == kPanelView ? panelRect_ : CUG::GetRect(viewKind);
}

// The panel rectangle is handled here and other view kinds go to CUG. Setting an equal rectangle
// returns early, so observers hear only of real changes.
void CUG2::SetRect(std::int32_t viewKind, const platform::RECT& rect) {
  if (viewKind != kPanelView) return CUG::SetRect(viewKind, rect);
  if (rect == panelRect_) return;
  panelRect_ = rect;
  Notify(docob_code::kRect, kPanelView);
}

// The base class sees the message first; an id other than kMsgSdk or an unreadable head ends the
// work before any observer is told.
void CUG2::OnQueMessage(std::int32_t id, my_input_stream& stream) {
  CUG::OnQueMessage(id, stream);
  if (id != kMsgSdk) return;
  SdkMessageHead head;
  if (!ReadSdkMessageHead(stream, head)) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(head.size));
  stream.Read(bytes.data(), head.size);
  const SdkMessage message{head.messageId, head.size, bytes.data()};
  // Both the message and its bytes are locals of this call, so current_ is cleared right after the
  // notification. An observer that needs the data later must copy it.
  current_ = &message;
  NotifySafely(docob_code::kExternalGuiData, 0);
  current_ = nullptr;
}

void CUG::ConnectParameters(bool connect) {
  CDocOb::ConnectParameters(connect);
  Module_Info* type = GetModuleType();
  // Walks the type's parameters by position until ParameterAt returns null. They are made before
  // the plugs connect, so a plug can find the parameter it refers to.
  if (IPatchManager* manager = type ? GetPatchManager() : nullptr)
    for (std::size_t n = 0; const ParameterDescription* parameter = type->ParameterAt(n); ++n)
      manager->GetOrCreateParameter(*this, *parameter);
  // Iterates over a copy, so a change to plugs_ during a plug's connection cannot invalidate the
  // loop.
  const std::vector<IPlug*> plugs = plugs_;
  for (IPlug* plug : plugs) plug->ConnectParameter(connect);
}

void CUG::Delete() {
  // Unwiring may remove spare plugs: start again from the end whenever the count changed.
  std::size_t count = plugs_.size();
  // Walks backwards by index because DisconnectAll can shrink the list. With five plugs, if
  // disconnecting the last leaves three, both i and count become 3 and the walk restarts at index
  // 2. Plugs visited again have simply been disconnected already.
  for (std::size_t i = count; i > 0;) {
    plugs_[--i]->DisconnectAll();
    if (plugs_.size() != count) i = count = plugs_.size();
  }
  // Boundary plugs take their partners on the other side of the structure with them.
  const std::vector<IPlug*> plugs = plugs_;
  for (IPlug* plug : plugs) plug->OnPlugRemoving();
  // Observers are told and detached while the module still exists; CDocOb::Delete comes last
  // because it ends the object, so nothing here may touch members after it.
  DetachAll(Notifier::kDestroyed);
  CDocOb::Delete();
}

// A view kind this class does not store gives an all-zero rectangle; CUG2 adds the panel's.
platform::RECT CUG::GetRect(std::int32_t viewKind) {
  return viewKind == kStructureView ? structureRect_ : platform::RECT{};
}

void CUG::SetRect(std::int32_t viewKind, const platform::RECT& rect) {
  if (viewKind != kStructureView || rect == structureRect_) return;
  structureRect_ = rect;
  Notify(docob_code::kRect, kStructureView);
}

// Moves all four edges alike, so the size stays the same. Going through the virtual GetRect and
// SetRect makes it work for the panel rectangle of CUG2 as well, with the change notification
// included.
void CUG::MoveBy(std::int32_t viewKind, std::int32_t dx, std::int32_t dy) {
  platform::RECT rect = GetRect(viewKind);
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
  SetRect(viewKind, rect);
}

void CUG::SetTitle(const std::u16string& text) {
  title_ = text;
  SetModified();
  // Title labels read the new title from the module.
  Notify(docob_code::kTitle, 0);
}

void CUG::ResolveModuleInfo(bool flag) {
  CDocOb::ResolveModuleInfo(flag);
  // A plug that could not be rebound is not reported from here; a caller that needs the name calls
  // RebindPlugs itself.
  if (flag) RebindPlugs(nullptr);
}

// The index comes from the innermost description, beneath any decorators on the plug. A plug
// without one gives null.
IPlugDescriptionDecorator* FindTypeDescription(Module_Info& type, CPlug4& plug) {
  IPlugDescriptionDecorator* bottom = plug.Innermost();
  if (!bottom) return nullptr;
  const std::int32_t index = bottom->GetPinIndex(plug);
  // GUI pins have their own table, which is searched first, with the plug's own pin index in the
  // general table as the fallback. Built-in GUI pins skip this branch and are looked up in the
  // general table by the innermost index.
  if (plug.IsGuiPin() && !plug.IsBuiltInGuiPin() && bottom->IsGuiPin(plug)) {
    if (InterfaceObject* gui = type.FindGuiPlug(index)) return gui;
    return type.FindPlug(plug.GetPinIndex());
  }
  return type.FindPlug(index);
}

// Goes on after a failed lookup, so the remaining plugs are still rebound; only the first missing
// name is reported. Without a module type each lookup fails. A plug whose innermost description is
// not shared does not count as missing, and plugs that are not CPlug4 are passed over.
bool CUG::RebindPlugs(std::u16string* missing) {
  Module_Info* type = GetModuleType();
  bool complete = true;
  for (IPlug* plug : plugs_) {
    auto* owned = dynamic_cast<CPlug4*>(plug);
    if (!owned) continue;
    if (IPlugDescriptionDecorator* found = type ? FindTypeDescription(*type, *owned) : nullptr) {
      owned->ReplaceInnermost(found);
      continue;
    }
    // The chain stays as read; the loader keeps the stored type descriptions alive.
    if (!IsSharedDescription(owned->Innermost())) continue;
    if (complete && missing) *missing = plug->GetName();
    complete = false;
  }
  return complete;
}

// Handles a refresh request and a program change from the DSP side and ignores other ids. The
// stamp travels with the program to the patch manager, and a message that cannot be read in full
// changes nothing.
void CUG::OnQueMessage(std::int32_t id, my_input_stream& stream) {
  if (id == kRefrId) return Refresh();
  if (id != kPat2Id) return;
  std::int32_t program = 0;
  ChangeStamp stamp = kNoStamp;
  if (!ReadProgramMessage(stream, program, stamp)) return;
  if (IPatchManager* manager = GetPatchManager()) manager->FollowDspProgram(program, stamp);
}

// Types of SDK version 1 show the title regardless of their plugs. Others show it only when a plug
// of exactly this name exists and its default is the text "1".
bool CUG::ShowTitleOnPanel() {
  Module_Info* type = GetModuleType();
  if (type && type->GetSdkVersion() == 1) return true;
  IPlug* plug = FindPlugByName(u"Show Title On Panel");
  return plug && plug->GetDefault() == u"1";
}

void CUG::AddToView(CVisualOb* view, GuiPinMap& pins) {
  if (const ModuleViewLink* link = GetModuleViewLink(); link && view)
    link->AddToView(*this, *view, pins);
}

void CUG::BuildPanelVisual(CVisualOb* view, GuiPinMap& pins) {
  if (const ModuleViewLink* link = GetModuleViewLink(); link && view)
    link->BuildPanelVisual(*this, *view, pins);
}

std::u16string CUG::GetEnumListText(IPlug& plug, const std::u16string& listText) {
  if (!plug.HasAutoEnumList()) return listText;
  std::u16string names;
  for (IPlug* p : plugs_) {
    if (!p->AutoDuplicates() || p->GetLineCount() == 0) continue;
    if (!names.empty()) names += u',';
    names += p->GetName();
  }
  return names.empty() ? u"<none>" : names;
}

ug_base* CUG::CreateDspObject() {
  // Cleared at the start so that a reason left by an earlier attempt cannot be taken for the
  // result of this one.
  dspRefusal_.clear();
  if (IsDisabled()) return nullptr;
  Module_Info* type = GetModuleType();
  dspObject_ = type ? type->CreateDspObject() : nullptr;
  if (!dspObject_) return nullptr;
  // The pins are compared before any setup, since GetDspPlug later relies on the two sides
  // matching by position. On a mismatch the new object has no other owner yet, so it is deleted
  // here and the pointer reset.
  dspRefusal_ = PinMismatch(*dspObject_, *this);
  if (!dspRefusal_.empty()) {
    delete dspObject_;
    dspObject_ = nullptr;
    return nullptr;
  }
  SetupFromDocument(*dspObject_, *this);
  return dspObject_;
}

// The order matters: the structure adopts the new DSP object first, then boundary pins are paired,
// and document defaults are applied last, once the patch owner is set.
void CUG::ConnectDsp(ug_container& structure, ug_container& patchOwner) {
  if (!CreateDspObject()) return;
  AdoptIntoStructure(structure, *this);
  if (GetModuleFlags().Has(ModuleFlag::containerIo))
    for (IPlug* plug : plugs_) {
      auto* boundary = dynamic_cast<CPlugIO4*>(plug);
      if (!boundary || boundary->IsGuiPin() || !boundary->Partner()) continue;
      CUG* outside = boundary->Partner()->GetOwner();
      UPlug* inner = GetDspPlug(boundary);
      // The partner belongs to a module on the other side of the structure, so its pin is found
      // through that module. It is null when the partner has no owner or the owner has no DSP
      // object at this moment.
      UPlug* outer = outside ? outside->GetDspPlug(boundary->Partner()) : nullptr;
      PairDspPins(inner, outer);
    }
  SetPatchOwner(*dspObject_, patchOwner);
  ApplyDocumentDefaults(*dspObject_, *this);
}

// The plug is detached from its partner and wires while still listed, then erased, then deleted,
// so the refresh and the observers that follow do not meet a freed pointer.
void CUG::RemovePlug(IPlug* plug) {
  plug->OnPlugRemoving();
  // A plug goes with its wires (a boundary plug whose partner was removed may still carry some).
  plug->DisconnectAll();
  const auto it = std::find(plugs_.begin(), plugs_.end(), plug);
  if (it != plugs_.end()) plugs_.erase(it);
  delete plug;
  RefreshPlugs(nullptr);
  Notify(docob_code::kPlugList, 0);
}

// Automatic lists are made from the names of wired plugs, so a change in the plug set can alter
// them. Each wired plug with such a list tells its upstream side to read the value again; the
// argument is not used.
void CUG::RefreshPlugs(IPlug*) {
  for (IPlug* plug : plugs_)
    if (plug->HasAutoEnumList() && !plug->IsGuiPin() && plug->GetLineCount() > 0)
      plug->NotifyUpstream(plug, docob_code::kPlugValue);
}

// Passes the list text of the plug at the other end to this module's parameter, so its choices
// match what it is wired to. Only the first parameter pin is considered: the loop returns there
// even if the manager knows no such parameter.
void CUG::OnPlugNotification(IPlug* plug, IPlug* data, std::int32_t code) {
  if (code == docob_code::kGuiLinkRemoved && plug->IsGuiPin()) return plug->DetachGuiControl();
  if (code != docob_code::kPlugValue || !plug->AutoConfiguresParameter() || !data) return;
  IPatchManager* manager = GetPatchManager();
  if (!manager) return;
  for (IPlug* p : plugs_)
    if (p->IsParameterPin()) {
      if (IPatchParameter* parameter = manager->FindParameter(*this, p->GetParameterId()))
        parameter->SetEnumList(data->GetListText());
      return;
    }
}

// Asks each enclosing module in turn, so disabling an outer structure disables everything nested
// in it. A missing or unavailable type counts as disabled.
bool CUG::IsDisabled() {
  Module_Info* type = GetModuleType();
  if (!type || !type->IsAvailable() || disabled_) return true;
  auto* parent = dynamic_cast<CUG*>(GetParent());
  return parent && parent->IsDisabled();
}

// The boundary flag can be read only from an InterfaceObject; any other description gives an
// ordinary plug. The caller still has to insert the result, as nothing owns it yet.
IPlug* CUG::CreatePlug(IPlugDescriptionDecorator* description) {
  auto* pin = dynamic_cast<InterfaceObject*>(description);
  CPlug4* plug = pin && (pin->GetFlags() & PinFlag::structureBoundary)
                     ? new CPlugIO4(this, description)
                     : new CPlug4(this, description);
  if (plug->IsBuiltInGuiPin()) plug->InsertDecorator(new Plug_decorator_sdk2);
  return plug;
}

void CUG::InsertPlug(IPlug* plug) {
  plug->SetOwner(this);
  // Finds the first plug that sorts after the new one, so plugs that compare equal stay in the
  // order they were inserted.
  const auto at =
      std::find_if(plugs_.begin(), plugs_.end(), [&](IPlug* p) { return PlugLessThan(plug, p); });
  plugs_.insert(at, plug);
}

void CUG::AddPlugAndNotify(IPlug* plug) {
  InsertPlug(plug);
  Notify(docob_code::kPlugList, 0);
  if (CDocOb* parent = GetParent())
    parent->NotifyChange(docob_code::kChildPlugsChanged, GetHandle());
}

std::int32_t CUG::IndexOfPlug(const IPlug* plug) const {
  const auto it = std::find(plugs_.begin(), plugs_.end(), plug);
  return it == plugs_.end() ? -1 : static_cast<std::int32_t>(it - plugs_.begin());
}

IPlug* CUG::FindPlugByName(const std::u16string& name) const {
  for (IPlug* plug : plugs_)
    if (plug->GetName() == name) return plug;
  return nullptr;
}

IPlug* CUG::FindPlugById(std::int32_t pinIndex) const {
  for (IPlug* plug : plugs_)
    if (plug->GetPinIndex() == pinIndex) return plug;
  return nullptr;
}

// Counts from zero: n = 1 returns the second match. The decrement comes last in the condition, so
// plugs of another direction or type do not use up the count.
IPlug* CUG::FindPlugByDirectionAndType(std::int32_t direction, std::int32_t datatype,
                                       std::int32_t n) const {
  for (IPlug* plug : plugs_)
    if (plug->GetDirection() == direction && plug->GetDatatype() == datatype && n-- == 0)
      return plug;
  return nullptr;
}

// Stops at the last spare plug whatever its class; if that one is not a boundary plug the result
// is null, and earlier spares are not tried.
IPlug* CUG::FindSparePlug() const {
  for (auto it = plugs_.rbegin(); it != plugs_.rend(); ++it)
    if ((*it)->IsSpare()) return dynamic_cast<CPlugIO4*>(*it);
  return nullptr;
}

namespace {
IPlug* FirstUsedMidiPlug(const std::vector<IPlug*>& plugs, std::int32_t direction) {
  for (IPlug* plug : plugs)
    if (plug->GetDirection() == direction && plug->GetDatatype() == kDtMidi && !plug->IsSpare())
      return plug;
  return nullptr;
}
}  // namespace

IPlug* CUG::FindMidiInputPlug() const { return FirstUsedMidiPlug(plugs_, kDirIn); }

IPlug* CUG::FindMidiOutputPlug() const { return FirstUsedMidiPlug(plugs_, kDirOut); }

std::int32_t CUG::CountAudioPlugs(std::int32_t direction) const {
  return static_cast<std::int32_t>(std::count_if(plugs_.begin(), plugs_.end(), [&](IPlug* plug) {
    return plug->GetDirection() == direction && plug->GetDatatype() == kDtAudio && !plug->IsSpare();
  }));
}

// Counts only plugs that have a DSP pin. With A and C having pins and B being GUI-only between
// them, C maps to position 1 and B to null. A plug of another module gives null as well.
UPlug* CUG::GetDspPlug(IPlug* plug) const {
  if (!dspObject_) return nullptr;
  std::int32_t position = 0;
  for (IPlug* p : plugs_) {
    const bool hasPin = HasDspPin(*p);
    if (p == plug) return hasPin ? dspObject_->Plug(position) : nullptr;
    if (hasPin) ++position;
  }
  return nullptr;
}

// Climbs from the nearest parent outwards and puts each title in front, which leaves the outermost
// first.
std::u16string CUG::GetPathName() {
  std::u16string path;
  for (CDocOb* s = GetParent(); s; s = s->GetParent()) path = u"/" + s->GetTitle() + path;
  return path + u"/" + title_;
}

void CUG::SetModified() {
  if (IDocument* document = GetDocument()) document->SetModifiedFlag(true);
}

bool CUG::IsDspSideActive() {
  IDocument* document = GetDocument();
  return document && document->GetEngine();
}

void CUG::SendNotiMessage(std::int32_t code, std::int32_t value) {
  IDocument* document = GetDocument();
  interThreadQue* queue =
      document && document->GetEngine() ? document->GetGuiToDspQueue() : nullptr;
  if (!queue) return;
  my_output_stream& out = queue->PublishingStream();
  // The 8 is the size in bytes of the two int32 values written next; adding a field means changing
  // both lines together.
  WriteFrameHeader(out, GetHandle(), kNotiId, 8);
  out << code << value;
}

void CUG::SendSdkMessage(std::int32_t messageId, std::int32_t size, const void* data) {
  IDocument* document = GetDocument();
  interThreadQue* queue =
      document && document->GetEngine() ? document->GetGuiToDspQueue() : nullptr;
  if (!queue) return;
  WriteSdkMessage(queue->PublishingStream(), GetHandle(), messageId, data, size);
}

}  // namespace quillon
