/*
 * Paints a caption and a frame cut from a skin image, and limits mouse hits to the frame's band.
 * The constructor sets up the text pin, Show fetches the image, and painting does nothing until
 * that has succeeded. Text changes merely invalidate the window; PaintSelf reads the pin afresh
 * each time. HitTest and PaintSelf take line thickness and caption height from the same helpers,
 * which keeps the clickable band on the drawn line.
 */
#include "panel/controls/groupbox/CPanelBoxWnd.h"

#include "engine/module/PinDatatype.h"
#include "panel/controls/groupbox/GroupBoxLayout.h"
#include "panel/pins/GuiPinDelegates.h"
#include "panel/skins/SkinInfo.h"
#include "panel/skins/TextStyleScope.h"
#include "panel/window/ClampSize.h"
#include "platform/gfx/DC.h"
#include "registry/ClassFactories.h"
#include "registry/InterfaceObject.h"

namespace quillon {

namespace {

constexpr char16_t kLinesImage[] = u"lines";
constexpr char16_t kCaptionStyle[] = u"panel_group";
constexpr VisualSize kNaturalSize{100, 60};
constexpr VisualSize kSmallestSize{16, 16};

// The image's segmentCount serves as the line-end length here, and the whole image width is passed
// so that Thickness() can subtract the frame.
LinesImage LinesOf(const skins::CAnimBitmap& image) {
  return {image.Width(), image.frameSize.x, image.frameSize.y, image.segmentCount};
}

constexpr StaticPinRecord kPins[] = {
    {u"Text", kDirIn, kDtText, u"Group", nullptr, PinFlags(), nullptr},
};

bool PanelBoxPin(std::int32_t index, StaticPinRecord& pin) {
  if (index < 0 || index >= static_cast<std::int32_t>(std::size(kPins))) return false;
  pin = kPins[index];
  return true;
}

CVisualOb* NewPanelBox(Module_Info&) { return new CPanelBoxWnd(); }

}  // namespace

QUILLON_REGISTER_GUI_CLASS("CPanelBoxWnd", &NewPanelBox, &PanelBoxPin);

CPanelBoxWnd::CPanelBoxWnd() : textPin_(new GuiPinIn<std::u16string>()) {
  SetFlags(kInitialFlags, true);
  AddPin(kTextPin, textPin_, true);
  textPin_->AddDelegate(new GuiPinUpdateDelegate_C(*this, kTextPin));
  // The default comes from the pin table, so the registered default and a new object's text cannot
  // differ.
  textPin_->SetFromText(kPins[kTextPin].defaultText);
}

void CPanelBoxWnd::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  if (code == kTextChanged) {
    Invalidate(false);
    return;
  }
  CPaintObject::OnNotify(source, code, data);
}

void CPanelBoxWnd::Show() {
  // A successful load is kept for later calls; after a failed one the next Show tries again.
  if (!image_)
    if (skins::SkinInfo* skin = GetSkin()) image_ = skin->LoadBitmap(kLinesImage, 0);
  if (image_) CPaintObject::Show();
}

std::int32_t CPanelBoxWnd::CaptionQuarter() {
  skins::SkinInfo* skin = GetSkin();
  return skin ? skin->GetTextMetrics(kCaptionStyle).y / 4 : 0;
}

bool CPanelBoxWnd::HitTest(POINT point) {
  // Without an image the thickness is 0, yet the hit band keeps its fixed 4-pixel margin.
  const std::int32_t thickness = image_ ? LinesOf(*image_).Thickness() : 0;
  return HitsGroupBoxBorder(GetClientRect(), thickness, CaptionQuarter(), point);
}

VisualSize CPanelBoxWnd::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  const VisualSize size = ClampSize(kNaturalSize, {maxWidth, maxHeight}, kSmallestSize);
  StoreCalcSize(size);
  return size;
}

void CPanelBoxWnd::PaintSelf(platform::DC& dc) {
  if (!image_) return;
  const std::u16string text = textPin_->GetValue();
  skins::TextStyleScope style;
  // Stays negative for empty text, because a width of 0 would still open a gap with two end caps.
  std::int32_t captionWidth = -1;
  if (!text.empty()) {
    // The style must be active before measuring, or the gap would be sized for another font.
    style.Begin(GetSkin(), dc, kCaptionStyle, -1);
    captionWidth = dc.GetTextExtent(text).x;
  }
  const GroupBoxLayout layout =
      LayOutGroupBox(GetClientRect(), LinesOf(*image_), CaptionQuarter(), captionWidth);
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    // The caption goes between the two end caps, so the right cap and later pieces paint over a
    // caption that is too long.
    if (!text.empty() && i == layout.piecesBeforeCaption) {
      dc.TextOut(layout.caption.x, layout.caption.y, text);
      style.Restore(dc);
    }
    const BoxPiece& p = layout.pieces[i];
    image_->BlendInto(dc, p.x, p.y, p.w, p.h, p.srcX, p.srcY);
  }
}

void CPanelBoxWnd::OnGuiPinUpdate(std::int32_t index, std::int32_t) {
  if (index == kTextPin) Invalidate(false);
}

}  // namespace quillon
