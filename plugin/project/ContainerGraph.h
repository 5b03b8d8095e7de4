#pragma once
// HostGraph over a loaded document tree: the root structure and the user's top structure inside
// it. GUI thread.

#include "plugin/engine/HostGraph.h"

namespace quillon {

class CContainer;

class ContainerGraph final : public HostGraph {
 public:
  ContainerGraph(CContainer& root, CContainer* top) : root_(root), top_(top) {}

  ug_base* CreateDspGraph() override;
  void InitialiseDspGraph() override;
  ug_base* DspGraph() override;
  void ForgetDspObjects() override;
  void AddHostIoModules(ModuleFactory& registry) override;

 private:
  CContainer& root_;
  CContainer* top_;
};

}  // namespace quillon
