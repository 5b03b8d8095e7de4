#pragma once
// The bases of the control documents that draw their own face (hasOwnerDrawn):
// Ctl_SelfDrawing is a CControl (one parameter) whose face is a child window of its own unless
// the subclass switches to windowless in its constructor; Ctl_SelfDrawing2 is a plain module
// with an owner-drawn face and a panel rectangle, for controls that work on their plugs
// directly. Both build their face with CreateOwnerDrawnView, answer a default face of 100 x 100
// and redraw every face (notice 28 to the module's observers) on the module's refresh.
//
// Persistent, schema 1: "Ctl_SelfDrawing" reads the CUG record and, from file version 111000,
// the panel rectangle; "Ctl_SelfDrawing2" the CUG record and the panel rectangle.
// GUI thread only.

#include <cstdint>

#include "panel/controls/base/CControl.h"
#include "panel/controls/ownerdrawn/hasOwnerDrawn.h"

namespace quillon {

// The first file version whose Ctl_SelfDrawing records carry the panel rectangle.
inline constexpr std::int32_t kFirstVersionWithControlRect = 111000;

class Ctl_SelfDrawing : public CControl, public hasOwnerDrawn {
  QUILLON_DECLARE_DYNAMIC(Ctl_SelfDrawing)

 public:
  Ctl_SelfDrawing();
  explicit Ctl_SelfDrawing(Module_Info* type);

  void Serialize(platform::CArchive& ar) override;
  void BuildPanelView(CVisualOb* panel) override { CreateOwnerDrawnView(panel); }
  void Refresh() override;

 protected:
  // For subclasses that draw without a window of their own.
  Ctl_SelfDrawing(Module_Info* type, FaceWindow mode);
};

class Ctl_SelfDrawing2 : public CUG, public hasOwnerDrawn, public IPanelControl {
  QUILLON_DECLARE_DYNAMIC(Ctl_SelfDrawing2)

 public:
  Ctl_SelfDrawing2();
  explicit Ctl_SelfDrawing2(Module_Info* type);

  void Serialize(platform::CArchive& ar) override;
  platform::RECT GetRect(std::int32_t viewKind) override;
  // Panel view: an equal rectangle does nothing, another one notifies 35 with 128.
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override;
  void BuildPanelView(CVisualOb* panel) override { CreateOwnerDrawnView(panel); }
  void Refresh() override;

 private:
  PanelRect panelRect_;
};

}  // namespace quillon
