#pragma once
// What the engine life cycle needs of a loaded project: the DSP graph of the document's root
// structure (built, sorted, forgotten) and the host IO modules beside the top structure. The
// document tree of quillon.so implements it; a project without it never gets an engine.
// GUI thread, while no block runs on the engine.

namespace quillon {

class ModuleFactory;
class ug_base;

class HostGraph {
 public:
  virtual ~HostGraph() = default;
  // The root's DSP twin with every module of the tree inside it; the caller adopts it.
  virtual ug_base* CreateDspGraph() = 0;
  // Adds the service modules and sorts; a loop throws FeedbackTrace.
  virtual void InitialiseDspGraph() = 0;
  // The root's DSP twin while a graph exists, else null.
  virtual ug_base* DspGraph() = 0;
  // Every document module drops its DSP twin.
  virtual void ForgetDspObjects() = 0;
  // A "VST Output" and a "VST Input" module beside the top structure, wired to its used outer
  // plugs. Once, when the project is loaded.
  virtual void AddHostIoModules(ModuleFactory& registry) = 0;
};

}  // namespace quillon
