#pragma once
// "Scope" (ug_scope): the DSP side of the panel's scope, two linear audio inputs that nothing
// here reads; the module base does the rest.
//
// Threads: construction on the GUI thread while the graph is built.

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_scope : public ug_base {
 public:
  ug_base* Create() override { return new ug_scope; }
  void ListInterface(PinList& pins) override;
};

}  // namespace quillon
