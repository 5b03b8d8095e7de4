/*
 * Builds the DSP side of a document module from its plugs and reports modules that cannot be
 * matched to one. SetupFromDocument makes one pin for each plug that HasDspPin accepts, in
 * document order, and ApplyDocumentDefaults later walks the same plugs to connect or preset those
 * pins, so it must come second. Both depend on the plug list staying unchanged in between, because
 * pins are found by position. The remaining functions hand modules to their DSP structure, pair
 * pins, and collect types or modules to report from a whole document tree.
 */
#include "document/dsp/DocumentDsp.h"

#include <algorithm>
#include <memory>

#include "document/docob/IDocument.h"
#include "document/iterators/it_doc_ob.h"
#include "document/modules/CUG.h"
#include "document/structure/CContainer.h"
#include "document/patchlink/IPatchManager.h"
#include "engine/container/ServiceModules.h"
#include "engine/container/ug_container.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/module/FixedPins.h"
#include "engine/module/IDspPatchManager.h"
#include "engine/module/ModuleDescription.h"
#include "engine/module/PinList.h"
#include "platform/text/TextCodec.h"
#include "engine/module/HostControls.h"
#include "registry/IPlug.h"
#include "registry/Module_Info.h"

namespace quillon {
namespace {

// The pin a document plug stands for: from the class's list (built-in) or the module type; a
// plug made by the user (flag 0x40, auto-duplicated) from its direction and datatype alone.
std::unique_ptr<UPlug> MakePin(ug_base& module, IPlug& plug, bool builtIn, const PinList& listed,
                               Module_Info* type) {
  // This index belongs to the module type's description, not to the plug's position: copies of an
  // auto-duplicating pin can push later plugs further back.
  const std::int32_t index = plug.GetPinIndex();
  if (!plug.HasPinFlag40() && !plug.AutoDuplicates()) {
    const PinDescription* pin = nullptr;
    if (builtIn) {
      // The index comes from the document, so it is checked against the list; with 3 listed pins,
      // -1 and 3 both fall through to the plain pin below.
      if (index >= 0 && static_cast<std::size_t>(index) < listed.size()) pin = &listed[index];
    } else if (type) {
      pin = type->FindPlug(index);
    }
    if (pin) {
      auto made = std::make_unique<UPlug>(&module, *pin);
      // Built-in classes skip this binding; for other modules it ties the pin to the module's
      // variable for that index. The pointer stays valid because the caller passes the same pin on
      // to AddPlug.
      if (!builtIn) module.BindPinVariable(index, made.get());
      return made;
    }
  }
  // Keeps the pins in step with the document plugs even where no description is found.
  return std::make_unique<UPlug>(&module, plug.GetDirection(), plug.GetDatatype());
}

void RouteHostControl(ug_base& module, IPlug& plug, UPlug* pin) {
  std::int32_t id = plug.GetHostControlId();
  // A plug without an id of its own (-1) is identified by its name instead.
  if (id == -1) id = LookupHostControl(plug.GetName());
  IDspStructure* structure = module.Parent();
  // The cast also gives null when the structure has no setter or one of another kind, and the pin
  // is then left unconnected.
  if (auto* setter =
          structure ? dynamic_cast<IParameterSetter*>(structure->GetParameterSetter()) : nullptr)
    setter->ConnectHostControl(id, pin);
}

void ConnectParameter(ug_base& module, CUG& document, IPlug& plug, UPlug* pin) {
  IPatchManager* manager = document.GetPatchManager();
  // The document parameter and the DSP patch manager meet through the parameter's handle; if
  // either is absent, nothing is connected.
  IPatchParameter* parameter =
      manager ? manager->FindParameter(document, plug.GetParameterId()) : nullptr;
  IDspPatchManager* dsp = module.GetPatchManager();
  if (parameter && dsp) dsp->ConnectPin(parameter->GetHandle(), pin);
}

// Enum pins carry their list text (the wired-to list for automatic ones); other pins none.
ModuleDescription DescribeModule(CUG& document) {
  ModuleDescription description;
  // Plugs without a DSP pin add no entry, while non-enum pins add an empty one, so entry n belongs
  // to DSP pin n.
  for (IPlug* plug : document.Plugs())
    if (HasDspPin(*plug))
      description.listTexts.push_back(plug->GetDatatype() == kDtEnum ? plug->GetListText()
                                                                     : std::u16string());
  document.Describe(description);
  return description;
}

}  // namespace

// Compares the document's plugs with the fixed pins of the module's class and returns the first
// difference as text, or an empty string when they agree. With fixed pins 0, 1 and 2, plugs for 0
// and 1 alone give "it lacks pin 2 of its type", and a fourth ordinary plug after all three is
// reported as not a pin of its type.
std::string PinMismatch(ug_base& module, CUG& document) {
  // A structure's pins are the boundary plugs its user made.
  if (dynamic_cast<CContainer*>(&document)) return {};
  struct Fixed {
    std::int32_t pinIndex, direction, datatype;
  };
  std::vector<Fixed> fixed;
  ForEachFixedPin(module, [&fixed](const PinDescription& d, std::int32_t pinIndex, bool) {
    fixed.push_back({pinIndex, d.GetDirection(), d.GetDatatype()});
  });
  // The fixed pins come in order; copies of a pin that auto-duplicates may stand between them.
  std::size_t k = 0;
  for (IPlug* plug : document.Plugs()) {
    if (!HasDspPin(*plug)) continue;
    const std::string name = "its plug \"" + platform::Utf16ToUtf8(plug->GetName()) + "\"";
    if (plug->HasPinFlag40() || plug->AutoDuplicates()) {
      if (!AutoDuplicatesPin(module, plug->GetPinIndex()))
        return name + " copies no pin that duplicates";
      // A copy uses up no fixed pin, so k stays where it is.
      continue;
    }
    if (k == fixed.size()) return name + " is not a pin of its type";
    // Advances even if the comparison below fails, which does no harm because that path returns.
    const Fixed& pin = fixed[k++];
    if (plug->GetPinIndex() != pin.pinIndex || plug->GetDirection() != pin.direction ||
        plug->GetDatatype() != pin.datatype)
      return name + " is not pin " + std::to_string(pin.pinIndex) + " of its type";
  }
  if (k < fixed.size()) return "it lacks pin " + std::to_string(fixed[k].pinIndex) + " of its type";
  return {};
}

bool HasDspPin(IPlug& plug) {
  // Building, describing, checking and presetting pins all use this one test; a different filter
  // in one of them would shift its positions against the others.
  return !plug.IsSpare() && (!plug.IsGuiPin() || plug.HasPinFlags8400());
}

void SetupFromDocument(ug_base& module, CUG& document) {
  IDocument* doc = document.GetDocument();
  IQnAudioMaster* engine = doc ? doc->GetEngine() : nullptr;
  module.SetAudioMaster(engine);
  Module_Info* type = document.GetModuleType();
  const bool builtIn = type && type->GetModuleFlags().Has(ModuleFlag::builtIn);
  PinList listed;
  // Only built-in classes list their own pins; other modules get theirs from the module type
  // inside MakePin.
  if (builtIn) module.ListInterface(listed);
  for (IPlug* plug : document.Plugs())
    if (HasDspPin(*plug)) module.AddPlug(MakePin(module, *plug, builtIn, listed, type));
  module.SetHandle(document.GetHandle());
  if (engine) engine->RegisterHandle(&module, document.GetHandle());
  if (document.IsSelected()) module.AddFlags(DspFlag::selected);
  // Audio buffers take the engine's block size: a graph is only built under an engine.
  if (engine) module.AllocateBuffers();
  // Comes last, when the pins, handle and buffers that the description may refer to are in place.
  module.SetupFromDescription(DescribeModule(document));
}

void ApplyDocumentDefaults(ug_base& module, CUG& document) {
  std::size_t index = 0;
  for (IPlug* plug : document.Plugs()) {
    if (!HasDspPin(*plug)) continue;
    // Counts only plugs with a DSP pin: if the second of three plugs is GUI-only, the third plug
    // gets pin 1.
    UPlug* pin = module.Plug(static_cast<std::int32_t>(index++));
    if (!pin) return;
    // The first matching source wins, so a plug connected to the host is not also connected to a
    // parameter, and a default is set only when neither applies.
    if (plug->IsHostConnected())
      RouteHostControl(module, *plug, pin);
    else if (plug->IsParameterPin())
      ConnectParameter(module, document, *plug, pin);
    else if (plug->NeedsValueSource())
      pin->SetDefault(platform::Utf16ToUtf8(plug->GetDefault()));
  }
}

void AdoptIntoStructure(ug_container& structure, ug_base* module) {
  // Ownership passes to the structure here, so the module must come from new and have no other
  // owner.
  if (module) structure.AdoptModule(std::unique_ptr<ug_base>(module));
}

void AdoptIntoStructure(ug_container& structure, CUG& document) {
  AdoptIntoStructure(structure, document.GetDspObject());
}

void PairDspPins(UPlug* inner, UPlug* outer) {
  // With either end null, neither pin is changed, so no one-sided pairing arises.
  if (!inner || !outer) return;
  inner->partner = outer;
  outer->partner = inner;
}

void SetPatchOwner(ug_base& module, ug_container& owner) { module.SetParameterOwner(&owner); }

std::vector<std::u16string> TypesLackingDsp(CContainer& root,
                                            const std::function<bool(CUG&)>& lacksDsp) {
  std::vector<std::u16string> ids;
  it_doc_ob_recursive it(root);
  for (it.First(); !it.IsDone(); it.Next()) {
    auto* module = dynamic_cast<CUG*>(it.Current());
    // Structures and disabled modules are passed over; the null test also protects the id lookup
    // further down.
    if (!module || dynamic_cast<CContainer*>(module) || module->IsDisabled() ||
        !module->GetModuleType())
      continue;
    const auto& plugs = module->Plugs();
    // A module whose plugs are all GUI-only or spare needs no DSP object and is not reported.
    if (std::none_of(plugs.begin(), plugs.end(), [](IPlug* plug) { return HasDspPin(*plug); }))
      continue;
    if (!lacksDsp(*module)) continue;
    const std::u16string id = module->GetModuleType()->GetUniqueId();
    // Two modules of one type give one id, and ids keep the order in which the walk first met
    // them.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

std::vector<std::u16string> ModulesRefusingPlugs(CContainer& root) {
  std::vector<std::u16string> refused;
  it_doc_ob_recursive it(root);
  // An empty refusal text means the module was not refused; unlike the type list, every refused
  // module gets its own entry, even when types repeat.
  for (it.First(); !it.IsDone(); it.Next())
    if (auto* module = dynamic_cast<CUG*>(it.Current()); module && !module->DspRefusal().empty())
      refused.push_back(u"\"" + module->GetPathName() + u"\": " +
                        platform::Utf8ToUtf16(module->DspRefusal()));
  return refused;
}

}  // namespace quillon
