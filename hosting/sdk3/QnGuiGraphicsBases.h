#pragma once
// The drawing bases of a GUI part that paints into its host's panel: QnGuiCompositedGfxBase (on
// MpGuiBase, for the composited panel host) and QnGuiVstGuiBase (on MpGuiBase2, for a
// graphics-host kind of host). Both answer measure with the offered size clamped to 15..100
// pixels, keep the rectangle arrange gives (MpLayoutPart, shared with the own-window base), and
// pass capture and repaint requests to the host's panel-drawing interface; paint, open, close and
// the mouse do nothing until a part overrides them.
//
// QnGuiCompositedGfxBase throws kHostNotSupported for a host without IMpUserInterfaceHost and
// IQnGraphicsHostComposited. QnGuiVstGuiBase asks first for its graphics host, then for
// IMpUserInterfaceHost, answering -2 from setHost when either is missing; it answers its drawing
// interface for IMpUnknown and IQnGraphics, itself for IMpUserInterface2. GUI thread only.

#include <cstdint>

#include "hosting/sdk3/MpGuiBase.h"

namespace quillon::qnsdk {

// measure and arrange of a drawing base.
class MpLayoutPart {
 public:
  static constexpr std::int32_t kSmallestSide = 15;
  static constexpr std::int32_t kLargestSide = 100;

  const MpRect& Rect() const { return rect_; }

 protected:
  std::int32_t Measure(std::int32_t availableWidth, std::int32_t availableHeight,
                       std::int32_t* width, std::int32_t* height) const;
  std::int32_t Arrange(const MpRect* rect);

 private:
  MpRect rect_{};
};

template <class Graphics>
class MpPanelGraphicsPart : public Graphics, public MpLayoutPart {
 public:
  std::int32_t paint(void*) override { return kMpOk; }
  std::int32_t measure(std::int32_t availableWidth, std::int32_t availableHeight,
                       std::int32_t* width, std::int32_t* height) override {
    return Measure(availableWidth, availableHeight, width, height);
  }
  std::int32_t arrange(const MpRect* rect) override { return Arrange(rect); }
  std::int32_t open() override { return kMpOk; }
  std::int32_t close() override { return kMpOk; }
  std::int32_t onLButtonDown(std::uint32_t, std::int32_t, std::int32_t) override { return kMpOk; }
  std::int32_t onMouseMove(std::uint32_t, std::int32_t, std::int32_t) override { return kMpOk; }
  std::int32_t onLButtonUp(std::uint32_t, std::int32_t, std::int32_t) override { return kMpOk; }

  IMpPanelGraphicsHost* GraphicsHost() const { return graphicsHost_; }
  // Null: the whole part.
  void InvalidateRect(const MpRect* rect) {
    if (graphicsHost_) graphicsHost_->invalidateRect(rect);
  }
  void Invalidate() { InvalidateRect(nullptr); }
  void SetCapture() {
    if (graphicsHost_) graphicsHost_->setCapture();
  }
  void ReleaseCapture() {
    if (graphicsHost_) graphicsHost_->releaseCapture();
  }
  bool HasCapture() const {
    std::int32_t captured = 0;
    return graphicsHost_ && graphicsHost_->getCapture(&captured) == kMpOk && captured != 0;
  }

 protected:
  void SetGraphicsHost(void* host) { graphicsHost_ = static_cast<IMpPanelGraphicsHost*>(host); }

 private:
  IMpPanelGraphicsHost* graphicsHost_ = nullptr;
};

class QnGuiCompositedGfxBase : public MpGuiBase, public MpPanelGraphicsPart<IQnGraphicsComposited> {
 public:
  explicit QnGuiCompositedGfxBase(IMpUnknown* host = nullptr);

  std::int32_t queryInterface(const MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return MpGuiBase::addRef(); }
  std::int32_t release() override { return MpGuiBase::release(); }
  std::int32_t setHost(IMpUnknown* host) override;
};

class QnGuiVstGuiBase : public MpGuiBase2, public MpPanelGraphicsPart<IQnGraphics> {
 public:
  std::int32_t queryInterface(const MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return MpGuiBase2::addRef(); }
  std::int32_t release() override { return MpGuiBase2::release(); }
  std::int32_t setHost(IMpUnknown* host) override;
};

}  // namespace quillon::qnsdk
