#include "hosting/vstplugin/VstPluginPanel.h"

#include "hosting/vstplugin/CControlClient_vst2.h"
#include "hosting/vstplugin/Ctl_VST_Plugin.h"
#include "panel/groups/CGroup.h"
#include "panel/scroll/ScrollDecorator.h"
#include "panel/skins/TextStyleScope.h"
#include "platform/gfx/DC.h"

namespace quillon {

namespace {
// The notice's size before a device context measures it: a cell of the default style's font.
constexpr std::int32_t kCharWidth = 7;
constexpr std::int32_t kLineHeight = 16;
}  // namespace

PanelNotice::PanelNotice(std::u16string text, CDocOb* model)
    : CPaintObject(model), text_(std::move(text)) {
  SetFlags(vflag::kOwned, true);
}

VisualSize PanelNotice::CalcSize(std::int32_t, std::int32_t) {
  const VisualSize size{static_cast<std::int32_t>(text_.size()) * kCharWidth, kLineHeight};
  StoreCalcSize(size);
  return size;
}

void PanelNotice::PaintSelf(platform::DC& dc) {
  skins::TextStyleScope style;
  style.Begin(GetSkin(), dc, u"tty", -1);
  dc.TextOut(0, 0, text_);
  style.Restore(dc);
}

CVisualOb* BuildVstPluginPanel(Ctl_VST_Plugin& module) {
  VstPluginHost& host = module.Host();
  if (host.IsEditorOpen()) return new PanelNotice(kPanelOpenElsewhere, &module);
  auto* stack = new CGroupStack(&module);
  stack->SetFlags(vflag::kOwned, true);
  if (host.HasEditor()) {
    auto* scroll = new ScrollDecorator(&module);
    scroll->SetSizeMode(ScrollDecorator::kSizeModeFollowChild);
    auto* editor = new CControlClient_vst2(host, &module);
    module.Attach(editor);  // told when the module goes, so it never calls a gone plug-in
    scroll->AddOwnedChild(editor);
    stack->AddChild(scroll);
  }
  return stack;
}

}  // namespace quillon
