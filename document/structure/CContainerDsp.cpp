// The structure's DSP build, its settings read from host controls and its messages to the DSP
// side. GUI thread; the graph is built while the engine is stopped.
#include <algorithm>
#include <string>
#include <vector>

#include "document/docob/IDocument.h"
#include "document/dsp/DocumentDsp.h"
#include "document/patchlink/IPatchManager.h"
#include "document/structure/CContainer.h"
#include "document/wires/CLine2.h"
#include "engine/container/ug_container.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/module/UPlug.h"
#include "engine/oversampler/ug_oversampler.h"
#include "engine/module/PinDatatype.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/queue/interThreadQue.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "registry/IPlug.h"
#include "registry/Module_Info.h"
#include "engine/module/ModuleFlags.h"

namespace quillon {
namespace {

// Host controls of the structure settings.
constexpr std::int32_t kVoiceAllocationMode = 14;
constexpr std::int32_t kPolyphony = 21;
constexpr std::int32_t kReserveVoices = 22;
constexpr std::int32_t kOversamplingRate = 23;
constexpr std::int32_t kOversamplingFilter = 24;

// Null when the parent is missing or is not a structure, which is what ends the upward loops
// below.
CContainer* Enclosing(CDocOb* object) { return dynamic_cast<CContainer*>(object->GetParent()); }

// Connects the wires that leave `module`'s outputs, in plug and wire order.
void ConnectWiresFrom(CUG& module) {
  ug_base* source = module.GetDspObject();
  if (!source) return;
  for (IPlug* plug : module.Plugs()) {
    if (plug->GetDirection() != kDirOut || plug->IsGuiPin()) continue;
    for (ILine* line : plug->GetLines()) {
      // The CLine2 constructor enters a wire at both its plugs, so only wires that this plug
      // drives are taken here.
      if (line->GetFrom() != plug) continue;
      IPlug* driven = line->GetTo();
      CUG* target = driven ? driven->GetOwner() : nullptr;
      if (!target || !target->GetDspObject()) continue;
      if (driven->IsIdleIoPlug()) {
        // A boundary plug without a partner leads nowhere; with one, only at the outermost level.
        auto* boundary = dynamic_cast<IPlugIO*>(driven);
        IPlug* partner = boundary ? boundary->GetPartner() : nullptr;
        CUG* partnerOwner = partner ? partner->GetOwner() : nullptr;
        if (!partnerOwner || partnerOwner->GetParent()) continue;
      }
      UPlug* from = module.GetDspPlug(plug);
      UPlug* to = target->GetDspPlug(driven);
      if (from && to) target->GetDspObject()->Connect(from, to);
    }
  }
}

// An input wired in the document that no DSP source reached (its source makes no DSP object, or
// the wire could not be made) takes its default like an unwired input, so it has samples.
void DefaultUnsourcedInputs(CUG& module) {
  if (!module.GetDspObject()) return;
  for (IPlug* plug : module.Plugs()) {
    if (!HasDspPin(*plug) || plug->GetDirection() != kDirIn || plug->GetLineCount() == 0) continue;
    // Only wired inputs get this far. One whose DSP pin has a connection, a partner or a proxy is
    // already fed and keeps its source.
    if (plug->IsHostConnected() || plug->IsParameterPin()) continue;
    UPlug* pin = module.GetDspPlug(plug);
    if (pin && pin->IsInput() && pin->connections.empty() && !pin->partner && !pin->proxy)
      pin->SetDefault(platform::Utf16ToUtf8(plug->GetDefault()));
  }
}

// Modules that make no DSP object stay silent; the log says which and why.
void ReportSilentModules(CContainer& root) {
  IDocument* document = root.GetDocument();
  IQnAudioMaster* engine = document ? document->GetEngine() : nullptr;
  IQnShellDsp* shell = engine ? engine->Shell() : nullptr;
  if (!shell) return;
  // A module with a refusal text is left to the second message, so it is not also listed as a
  // missing type.
  const std::vector<std::u16string> ids = TypesLackingDsp(root, [](CUG& module) {
    return module.GetDspObject() == nullptr && module.DspRefusal().empty();
  });
  const auto show = [shell](std::u16string text, const std::vector<std::u16string>& items,
                            bool quoted) {
    // Two quoted items A and B are appended as "A", "B" after the colon, and the full stop is
    // added once at the end.
    for (std::size_t i = 0; i < items.size(); ++i)
      text += (i ? u", " : u" ") + (quoted ? u"\"" + items[i] + u"\"" : items[i]);
    shell->ShowBuildMessage(text + u".", platform::MB_OK | platform::MB_ICONWARNING);
  };
  if (!ids.empty())
    show(u"These module types are not built into this plug-in yet, so their modules stay silent:",
         ids, true);
  const std::vector<std::u16string> refused = ModulesRefusingPlugs(root);
  if (!refused.empty())
    show(u"These modules are damaged (their plugs are not their type's pins), so they stay silent:",
         refused, false);
}

}  // namespace

// The twin comes from CUG. If it is not a ug_container it is returned without building any
// children. Otherwise this structure is both the place its children go and their first patch
// owner. Only the structure without a parent reports silent modules, since the whole tree is built
// by then.
ug_base* CContainer::CreateDspObject() {
  ug_base* made = CUG::CreateDspObject();
  auto* structure = dynamic_cast<ug_container*>(made);
  if (!structure) return made;
  if (FindVoiceAllocator()) structure->SetOwnsVoices(true);
  BuildDspChildren(*structure, *structure);
  if (!GetParent()) ReportSilentModules(*this);
  return made;
}

// Works in passes over the children: twins first, then wires, then defaults. `structure` receives
// the children's twins, while `own` is this structure's own twin. They differ when the children
// are flattened into the parent.
void CContainer::BuildDspChildren(ug_container& structure, ug_container& owner) {
  auto* own = dynamic_cast<ug_container*>(GetDspObject());
  ug_container* patchOwner = &owner;
  // Patch memory held here makes this structure's twin the parameter owner for everything below
  // it. Without it, the caller's owner is passed on unchanged.
  if (patchManager_ && own) {
    patchOwner = own;
    SetPatchOwner(*own, *own);
    patchManager_->BuildDspPatchManager(*own);
  }
  if (own) {
    own->GetParameterSetter();
    own->SetPolyphony(GetPolyphony());
    own->SetReserveVoices(GetReserveVoices());
  }
  for (CDocOb* child : children_) {
    if (dynamic_cast<CLine2*>(child)) continue;
    if (auto* inner = dynamic_cast<CContainer*>(child)) {
      // Oversampling is decided before flattening, so a structure with a rate goes inside an
      // oversampler and skips the rest of the loop body.
      if (const std::int32_t rate = inner->GetOversamplingRate(); rate != 0) {
        inner->BuildOversampled(structure, *patchOwner, rate);
        continue;
      }
      // The qualified call makes the twin alone. The virtual CreateDspObject would build the
      // children at once, before the twin is adopted and with itself as their patch owner.
      auto* innerDsp = dynamic_cast<ug_container*>(inner->CUG::CreateDspObject());
      if (!innerDsp) continue;
      if (inner->FindVoiceAllocator()) innerDsp->SetOwnsVoices(true);
      AdoptIntoStructure(structure, innerDsp);
      SetPatchOwner(*innerDsp, *patchOwner);
      // Flattening nests: if B lies in A, A lies in the root and both can expand, A's call
      // receives the root's twin and passes it on, so B's modules also land in the root.
      inner->BuildDspChildren(inner->CanExpandInline() ? structure : *innerDsp, *patchOwner);
      ApplyDocumentDefaults(*innerDsp, *inner);
    } else if (auto* module = dynamic_cast<CUG*>(child)) {
      module->ConnectDsp(structure, *patchOwner);
    }
  }
  if (patchManager_ && own) own->CreatePatchAutomator();
  // Needs its own loop, because a wire is skipped when its target has no twin yet, and the target
  // may come later in the list than the source.
  for (CDocOb* child : children_)
    if (auto* module = dynamic_cast<CUG*>(child)) ConnectWiresFrom(*module);
  // Runs after the wiring, since an input counts as unsourced only when its connections are still
  // empty.
  for (CDocOb* child : children_)
    if (auto* module = dynamic_cast<CUG*>(child)) DefaultUnsourcedInputs(*module);
}

// The inner ug_container is made first, then the oversampler is adopted by the parent and set up
// around it. The children are built into the inner container, so they run inside the oversampler.
void CContainer::BuildOversampled(ug_container& structure, ug_container& owner, std::int32_t rate) {
  auto* innerDsp = dynamic_cast<ug_container*>(CUG::CreateDspObject());
  if (!innerDsp) return;
  if (FindVoiceAllocator()) innerDsp->SetOwnsVoices(true);
  auto* oversampler = new ug_oversampler;
  AdoptIntoStructure(structure, oversampler);
  SetPatchOwner(*oversampler, owner);
  oversampler->Setup(innerDsp, rate, GetOversamplingFilter());
  if (!patchManager_) oversampler->EnsurePatchManager();
  BuildDspChildren(*innerDsp, owner);
  oversampler->BuildSubPatch();
  // Must follow BuildDspChildren, which takes the structure's own twin from GetDspObject(). From
  // here on the parent's wire pass finds the oversampler and connects outside wires to it.
  SetDspObject(oversampler);
  ApplyDocumentDefaults(*oversampler, *this);
}

void CContainer::InitialiseDspContainer() {
  if (auto* structure = dynamic_cast<ug_container*>(GetDspObject())) structure->BuildAndSort();
}

// The call on each child is virtual, so a sub-structure clears its own children in turn.
void CContainer::ForgetDspObject() {
  CUG::ForgetDspObject();
  for (CDocOb* child : children_)
    if (auto* module = dynamic_cast<CUG*>(child)) module->ForgetDspObject();
}

// Patch memory or an oversampling rate needs a container of its own, and so does an enabled child
// module flagged ownDspContainer. Disabled modules do not count, and a structure without children
// can expand.
bool CContainer::CanExpandInline() {
  if (patchManager_ || GetOversamplingRate() != 0) return false;
  return std::none_of(children_.begin(), children_.end(), [](CDocOb* child) {
    auto* module = dynamic_cast<CUG*>(child);
    return module && !module->IsDisabled() &&
           module->GetModuleFlags().Has(ModuleFlag::ownDspContainer);
  });
}

// Leaves `value` untouched when there is no manager or no such parameter, so callers put their
// default in it first. The result tells a climbing caller whether to stop.
bool CContainer::ReadHostControl(IPatchManager* manager, std::int32_t id, CUG& owner,
                                 std::int32_t& value) {
  IPatchParameter* parameter =
      manager ? manager->GetHostControlParameter(id, false, owner) : nullptr;
  if (parameter) value = parameter->GetIntValue();
  return parameter != nullptr;
}

// The nearest structure with the parameter wins, each level being asked through the manager that
// serves it. If only the enclosing structure sets 8, this one answers 8; if none sets it, 6.
std::int32_t CContainer::GetPolyphony() {
  std::int32_t value = 6;
  for (CContainer* s = this; s; s = Enclosing(s))
    if (ReadHostControl(s->GetPatchManager(), kPolyphony, *s, value)) break;
  return value;
}

std::int32_t CContainer::GetReserveVoices() {
  std::int32_t value = 3;
  IPatchManager* manager = GetPatchManager();
  for (CContainer* s = this; s; s = Enclosing(s))
    if (ReadHostControl(manager, kReserveVoices, *s, value)) break;
  return value;
}

std::int32_t CContainer::GetVoiceAllocationMode() {
  std::int32_t value = 768;
  for (CUG* s = this; s; s = Enclosing(s))
    if (ReadHostControl(s->GetPatchManager(), kVoiceAllocationMode, *s, value)) break;
  return value;
}

// Does not climb: a rate inherited from an enclosing structure would put every inner structure
// into a further oversampler. Zero means none, which is what BuildDspChildren and CanExpandInline
// test.
std::int32_t CContainer::GetOversamplingRate() {
  std::int32_t value = 0;
  ReadHostControl(GetPatchManager(), kOversamplingRate, *this, value);
  return value;
}

std::int32_t CContainer::GetOversamplingFilter() {
  std::int32_t value = 4;
  ReadHostControl(GetPatchManager(), kOversamplingFilter, *this, value);
  return value;
}

// One structure on the way up with the text "1" at plug 3 is enough. Index 3 of the structure
// group's pin table is "Ignore Program Change".
bool CContainer::IgnoresProgramChange() {
  for (CContainer* s = this; s; s = Enclosing(s)) {
    IPlug* plug = s->GetPlug(3);
    if (plug && plug->GetDefault() == u"1") return true;
  }
  return false;
}

void CContainer::SendToDsp(std::int32_t id, std::int32_t value) {
  IDocument* document = GetDocument();
  interThreadQue* queue =
      document && document->GetEngine() ? document->GetGuiToDspQueue() : nullptr;
  if (!queue) return;
  my_output_stream& out = queue->PublishingStream();
  // The 4 is the byte length of the int32 written next, so it has to change along with the type of
  // `value`.
  WriteFrameHeader(out, GetHandle(), id, 4);
  out << value;
}

void CContainer::SetProgram(std::int32_t program) {
  // A structure without a patch manager of its own ignores the call.
  if (patchManager_) patchManager_->SetProgram(program);
}

std::int32_t CContainer::GetCurrentProgram() {
  IPatchManager* manager = GetPatchManager();
  return manager ? manager->GetProgram() : 0;
}

}  // namespace quillon
