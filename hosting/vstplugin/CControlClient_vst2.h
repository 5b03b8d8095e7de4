#pragma once
// A hosted plug-in's own editor on the panel: a child window of ours, handed to the plug-in in
// effEditOpen when the object is shown. Its natural size is the editor's rectangle (20 x 20 when
// the plug-in gives none). The editor is closed before the window goes, on hide as on
// destruction, so the plug-in never draws into a destroyed window; it is not opened a second time
// while another panel of the module shows it. The plug-in paints the window itself.
//
// The module (its VstPluginHost) must outlive the object, or tell it it is going (code 8 from its
// model), after which the object forgets the plug-in. GUI thread only.

#include "panel/window/CWndOb.h"

namespace quillon {

class VstPluginHost;

class CControlClient_vst2 final : public CWndOb {
 public:
  // Owned by its parent (flag 0x100).
  CControlClient_vst2(VstPluginHost& host, CDocOb* model = nullptr);
  ~CControlClient_vst2() override;
  CControlClient_vst2(const CControlClient_vst2&) = delete;
  CControlClient_vst2& operator=(const CControlClient_vst2&) = delete;

  // The window, then the editor in it; neither when the window cannot be made or the editor is
  // open elsewhere.
  void Show() override;
  // The editor closes first, then the window goes.
  void Hide() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  void WmPaint(platform::DC&) override {}

  // True while this object holds the plug-in's editor open.
  bool HoldsEditor() const { return holdsEditor_; }

 private:
  void CloseEditor();

  VstPluginHost* host_;
  bool holdsEditor_ = false;
};

}  // namespace quillon
