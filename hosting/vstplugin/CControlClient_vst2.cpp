/*
 * Keeps a plug-in's editor in step with the child window that contains it. Showing creates the
 * window and asks the host to open the editor in it. Hiding, destruction and the model's end all
 * pass through CloseEditor, which acts only if this object opened the editor.
 */
#include "hosting/vstplugin/CControlClient_vst2.h"

#include "document/docob/CDocOb.h"
#include "hosting/vstplugin/VstPluginHost.h"
#include "panel/window/ClampSize.h"

namespace quillon {

namespace {
constexpr std::int32_t kLargestSide = 16384;  // the editor's own bound
}  // namespace

CControlClient_vst2::CControlClient_vst2(VstPluginHost& host, CDocOb* model)
    : CWndOb(model), host_(&host) {
  SetFlags(vflag::kOwned, true);
}

CControlClient_vst2::~CControlClient_vst2() { CloseEditor(); }

void CControlClient_vst2::CloseEditor() {
  if (!holdsEditor_) return;
  // Cleared before the call, so a close that leads back here returns at once.
  holdsEditor_ = false;
  if (host_) host_->CloseEditor();
}

void CControlClient_vst2::Show() {
  if (!host_ || Wnd()) return CVisualOb::Show();
  CreateWnd();
  if (!Wnd()) return;
  CVisualOb::Show();
  if (host_->IsEditorOpen()) return;
  host_->OpenEditor(reinterpret_cast<void*>(Wnd()->NativeHandle()));
  // Opening can fail, so the host is asked again instead of assuming success.
  holdsEditor_ = host_->IsEditorOpen();
}

void CControlClient_vst2::Hide() {
  CloseEditor();
  CWndOb::Hide();
}

VisualSize CControlClient_vst2::CalcSize(std::int32_t, std::int32_t) {
  const EditorRect r = host_ ? host_->GetEditorRect() : EditorRect{};
  // A foreign rectangle: no side below 0 or beyond the editor's own bound.
  const VisualSize size =
      ClampSize({r.right - r.left, r.bottom - r.top}, {kLargestSide, kLargestSide}, {});
  StoreCalcSize(size);
  return size;
}

void CControlClient_vst2::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  if (code == Notifier::kDestroyed && source == GetModel()) {
    // The host is still needed for closing, so the pointer is cleared only afterwards.
    CloseEditor();
    host_ = nullptr;
  }
  CWndOb::OnNotify(source, code, data);
}

}  // namespace quillon
