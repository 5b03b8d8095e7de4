#pragma once
// The panel-control side of a module document: the builder that adds the module's controls to
// the panel object that holds them (the module's frame on the panel). A plain module has none;
// the panel builder asks a module for this interface and builds its face when it answers.
// Called whenever the module's face is (re)built, so a face never owns document state.
// GUI thread only.

namespace quillon {

class CVisualOb;

class IPanelControl {
 public:
  virtual ~IPanelControl() = default;
  virtual void BuildPanelView(CVisualOb* panel) = 0;
};

}  // namespace quillon
