#pragma once
// What both panel hosts of a newer-SDK GUI part are made of: a visual object (windowless for
// ui_plugin3, with a window of its own for ui_plugin3_hwnd), the graphics host interface its kind
// of drawing needs, and the part's GUI pins, over the shared Sdk3GuiHostCore. The template gives
// both the same construction (flags 0x832, the part asked for its user interface and its
// drawing interface), the model it observes and its notices, context menu, natural size, pin forwarding, interface
// answers and text styles; each host adds only how it shows, lays out and draws the part.
// GUI thread only.

#include <cstdint>
#include <memory>
#include <span>

#include "document/docob/CDocOb.h"
#include "hosting/sdk3gui/Sdk3GuiHostCore.h"
#include "panel/pins/HasGuiPins.h"
#include "registry/ClassFactories.h"
#include "registry/Module_Info3.h"

namespace quillon {

template <class Visual, class GraphicsHost, class Graphics>
class Sdk3GuiHost : public Visual, public GraphicsHost, public HasGuiPins {
 public:
  // The part is asked for `graphicsId`; the host answers `graphicsHostIds` with itself.
  Sdk3GuiHost(Module_Info3_base& type, CDocOb* model,
              std::span<const qnsdk::MpGuid> graphicsHostIds, const qnsdk::MpGuid& graphicsId)
      : Visual(model), core_(type, *this, *this, *this, graphicsHostIds) {
    this->SetFlags(kLayoutFlags, true);
    if (model) model->Attach(this);
    graphics_ = static_cast<Graphics*>(core_.MakePart(graphicsId));
  }
  ~Sdk3GuiHost() override {
    if (graphics_) Sdk3GuiHostCore::Guard([this] { return graphics_->release(); });
  }
  Sdk3GuiHost(const Sdk3GuiHost&) = delete;
  Sdk3GuiHost& operator=(const Sdk3GuiHost&) = delete;

  Sdk3GuiHostCore& Host() { return core_; }
  bool HasGraphics() const { return graphics_ != nullptr; }

  // The host observes its model: the part's "sdk" messages arrive as its notice 60.
  void SetModel(CDocOb* model) override {
    if (CDocOb* old = this->GetModel()) old->Detach(this);
    Visual::SetModel(model);
    if (model) model->Attach(this);
  }
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override {
    if (!core_.OnModelNotice(source, code)) Visual::OnNotify(source, code, data);
  }
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override {
    Visual::BuildContextMenu(builder, x, y);
    core_.AddMenuItems(builder);
  }
  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override {
    if (!core_.RunMenuCommand(id)) Visual::OnContextCommand(id, x, y);
  }
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override {
    const VisualSize size = Sdk3GuiHostCore::Measure(graphics_, maxWidth, maxHeight);
    this->StoreCalcSize(size);
    return size;
  }
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override {
    core_.ForwardPin(index, voice);
  }

  // ---- the graphics host interface (not reference counted) ----
  std::int32_t queryInterface(const qnsdk::MpGuid& iid, void** object) override {
    return core_.queryInterface(iid, object);
  }
  std::int32_t addRef() override { return 0; }
  std::int32_t release() override { return 0; }
  std::int32_t getFontInfo(const char16_t* style, qnsdk::MpFontInfo* info, void** font) override {
    return Sdk3GuiHostCore::FontInfo(*this, style, info, font);
  }

  // The factory the module types find the host class by: null when the part was refused.
  template <class HostClass>
  static CVisualOb* Make(Module_Info& type) {
    auto* sdk3 = dynamic_cast<Module_Info3_base*>(&type);
    if (!sdk3) return nullptr;
    auto host = std::make_unique<HostClass>(*sdk3);
    return host->Host().Part() ? host.release() : nullptr;
  }
  // The pins come from the module type's description, not from a static list.
  static bool NoStaticPins(std::int32_t, StaticPinRecord&) { return false; }

 protected:
  // A call into the part's drawing; skipped without one, a throw staying inside.
  template <class Call>
  void Draw(Call call) {
    if (graphics_) Sdk3GuiHostCore::Guard([&] { return call(*graphics_); });
  }

  Sdk3GuiHostCore core_;

 private:
  static constexpr std::uint32_t kLayoutFlags = 0x832;

  Graphics* graphics_ = nullptr;
};

}  // namespace quillon
