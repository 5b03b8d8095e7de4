#include "plugin/project/ContainerGraph.h"

#include "document/structure/CContainer.h"
#include "engine/module/PinDatatype.h"
#include "document/plugs/IPlug.h"
#include "registry/IPlug.h"
#include "registry/ModuleFactory.h"

namespace quillon {
namespace {

// The module's last "Audio" plug: the spare a new wire goes to.
IPlug* SpareAudioPlug(CUG& module) {
  IPlug* spare = nullptr;
  for (IPlug* plug : module.Plugs())
    if (plug->GetName() == u"Audio" && plug->GetDatatype() == kDtAudio) spare = plug;
  return spare;
}

// A plug is used when it or its partner inside the structure carries a wire.
bool IsUsed(IPlug& plug) {
  if (plug.GetLineCount() > 0) return true;
  auto* boundary = dynamic_cast<IPlugIO*>(&plug);
  IPlug* partner = boundary != nullptr ? boundary->GetPartner() : nullptr;
  return partner != nullptr && partner->GetLineCount() > 0;
}

CUG* MakeModule(ModuleFactory& registry, CContainer& root, std::u16string_view id) {
  CDocOb* made = registry.CreateDocumentObject(id);
  auto* module = dynamic_cast<CUG*>(made);
  if (module == nullptr) {
    delete made;
    return nullptr;
  }
  module->SetParent(&root);
  root.AddChild(module);
  return module;
}

}  // namespace

ug_base* ContainerGraph::CreateDspGraph() { return root_.CreateDspObject(); }

void ContainerGraph::InitialiseDspGraph() { root_.InitialiseDspContainer(); }

ug_base* ContainerGraph::DspGraph() { return root_.GetDspObject(); }

void ContainerGraph::ForgetDspObjects() { root_.ForgetDspObjects(); }

void ContainerGraph::AddHostIoModules(ModuleFactory& registry) {
  if (top_ == nullptr) return;
  CUG* output = MakeModule(registry, root_, u"VST Output");
  CUG* input = MakeModule(registry, root_, u"VST Input");
  if (output == nullptr || input == nullptr) return;
  // Copied first: wiring adds spare plugs to the host modules, never to the structure.
  const std::vector<IPlug*> outer = top_->Plugs();
  for (IPlug* plug : outer) {
    if (plug->IsGuiPin() || plug->IsSpare() || !IsUsed(*plug)) continue;
    const bool out = plug->GetDirection() == kDirOut;
    IPlug* other = nullptr;
    if (plug->GetDatatype() == kDtAudio) {
      other = SpareAudioPlug(out ? *output : *input);
    } else if (plug->GetDatatype() == kDtMidi) {
      other = out ? output->FindPlugByName(u"MIDI In") : input->FindPlugByName(u"MIDI Out");
    }
    if (other != nullptr) root_.AddLine(plug, other);
  }
}

}  // namespace quillon
