#pragma once
// The DSP module's side of the document: a module made by a document module takes its pins and
// handle from the document (SetupFromDocument), and once adopted into its DSP structure its pins
// get their sources: host controls, parameter twins or default texts (ApplyDocumentDefaults).
// Every document plug that is not a GUI-only pin and not a spare has one DSP pin, in plug order
// (CUG::GetDspPlug relies on the same rule).
//
// GUI thread, while the DSP graph is built and the engine is stopped.

#include <functional>
#include <string>
#include <vector>

namespace quillon {

class CContainer;
class CUG;
class IPlug;
class UPlug;
class ug_base;
class ug_container;

// Whether the document plug has a DSP pin.
bool HasDspPin(IPlug& plug);
// Empty when the document's plugs are the pins `module` reads by position (its fixed pins first,
// in order, of the same pin index, direction and datatype); else what differs, for the log.
std::string PinMismatch(ug_base& module, CUG& document);
// Engine, pins (from the class's pin list for built-in types, else the module type) and the
// handle; buffers allocated; then the module's own ug_base::SetupFromDescription with what it
// needs of the document (ModuleDescription.h).
void SetupFromDocument(ug_base& module, CUG& document);
// Host controls, parameter twins and defaults of the pins of `module`, made from `document`.
void ApplyDocumentDefaults(ug_base& module, CUG& document);
// The structure adopts the document's DSP twin.
void AdoptIntoStructure(ug_container& structure, CUG& document);
void AdoptIntoStructure(ug_container& structure, ug_base* module);
// Two boundary pins become each other's partner (either may be null: nothing then).
void PairDspPins(UPlug* inner, UPlug* outer);
void SetPatchOwner(ug_base& module, ug_container& owner);
// The types of the enabled modules with DSP pins (structures aside) for which `lacksDsp` holds,
// once each, in tree order: the modules that make no DSP object and stay silent.
std::vector<std::u16string> TypesLackingDsp(CContainer& root,
                                            const std::function<bool(CUG&)>& lacksDsp);
// "\"/Main/Osc\": <refusal>" for each module whose plugs its class refused, in tree order.
std::vector<std::u16string> ModulesRefusingPlugs(CContainer& root);

}  // namespace quillon
