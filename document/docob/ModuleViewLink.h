#pragma once
// What document objects need of the panel to put themselves on a view: a module's frame, title
// and controls (AddToView), the module's own controls inside its frame (BuildPanelVisual), and a
// structure's whole panel tree under a top view (ShowInView). The document cannot reach the panel,
// so the start-up wiring (WireServices) installs the panel's builder; without it nothing is put on any view.
//
// The GUI-pin map is the panel's: the document only hands it on. GUI thread only.

#include "document/docob/CDocOb.h"

namespace quillon {

class CContainer;
class CUG;
class CVisualOb;
class GuiPinMap;

class ModuleViewLink {
 public:
  virtual ~ModuleViewLink() = default;
  virtual void AddToView(CUG& module, CVisualOb& view, GuiPinMap& pins) const = 0;
  virtual void BuildPanelVisual(CUG& module, CVisualOb& view, GuiPinMap& pins) const = 0;
  virtual void ShowInView(CContainer& structure, CVisualOb& topView) const = 0;
};

// Makes `link` the builder in use and answers the one before; null removes it. The builder must
// outlive its use.
const ModuleViewLink* SetModuleViewLink(const ModuleViewLink* link);
const ModuleViewLink* GetModuleViewLink();

}  // namespace quillon
