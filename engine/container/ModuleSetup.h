#pragma once
// Setting up a module the engine makes itself (service modules, adders' companions, voice mutes,
// the patch automator), without a document: a handle from the engine, the engine and parameter
// owner of its structure, its plugs from the pins its class lists (a built-in type) or its module
// type describes, pins fed by host controls handed to the structure's parameter setter, buffers.
//
// GUI thread, while the graph is built; the module's parent structure is set.

namespace quillon {

class IModuleType;
class ug_base;

void SetupFromModuleInfo(ug_base& module, IModuleType& type);
// The same for a module the engine makes without a module type: its plugs from its pin list.
void SetupFromPinList(ug_base& module);

}  // namespace quillon
