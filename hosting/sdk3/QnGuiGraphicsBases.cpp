/*
 * Gives parts that paint into a host's panel their layout answers, host attachment and interface
 * lookup. Both setHost versions store the host's drawing interface with SetGraphicsHost; the
 * capture and repaint helpers go through that pointer and do nothing while it is null.
 */
#include "hosting/sdk3/QnGuiGraphicsBases.h"

#include <algorithm>

namespace quillon::qnsdk {

// An offer of 8 x 250 is answered with 15 x 100.
std::int32_t MpLayoutPart::Measure(std::int32_t availableWidth, std::int32_t availableHeight,
                                   std::int32_t* width, std::int32_t* height) const {
  if (!width || !height) return kMpFail;
  *width = std::clamp(availableWidth, kSmallestSide, kLargestSide);
  *height = std::clamp(availableHeight, kSmallestSide, kLargestSide);
  return kMpOk;
}

std::int32_t MpLayoutPart::Arrange(const MpRect* rect) {
  if (!rect) return kMpFail;
  rect_ = *rect;
  return kMpOk;
}

// MpGuiBase gets null so that the host is attached here, once the drawing base exists. During
// construction the virtual call runs this class's setHost, not a further override.
QnGuiCompositedGfxBase::QnGuiCompositedGfxBase(IMpUnknown* host) : MpGuiBase(nullptr) {
  if (host) setHost(host);
}

std::int32_t QnGuiCompositedGfxBase::setHost(IMpUnknown* host) {
  MpGuiBase::setHost(host);
  SetGraphicsHost(Require(host, kIidQnGraphicsHostComposited));
  return kMpOk;
}

std::int32_t QnGuiCompositedGfxBase::queryInterface(const MpGuid& iid, void** object) {
  if (!object) return kMpFail;
  if (!(iid == kIidQnGraphicsComposited)) return MpGuiBase::queryInterface(iid, object);
  *object = static_cast<IQnGraphicsComposited*>(this);
  addRef();
  return kMpOk;
}

std::int32_t QnGuiVstGuiBase::setHost(IMpUnknown* host) {
  // Asked before the base takes the host, so a refusal leaves the part as it was.
  void* graphics = Query(host, kIidQnGraphicsHost);
  if (!graphics) return kMpNoSupport;
  const std::int32_t result = MpGuiBase2::setHost(host);
  if (result == kMpOk) SetGraphicsHost(graphics);
  return result;
}

std::int32_t QnGuiVstGuiBase::queryInterface(const MpGuid& iid, void** object) {
  if (!object) return kMpFail;
  if (iid == kIidMpUnknown || iid == kIidQnGraphics) {
    *object = static_cast<IQnGraphics*>(this);
  } else if (iid == kIidMpUserInterface2) {
    *object = static_cast<IMpUserInterface2*>(this);
  } else {
    *object = nullptr;
    return kMpNoSupport;
  }
  addRef();
  return kMpOk;
}

}  // namespace quillon::qnsdk
