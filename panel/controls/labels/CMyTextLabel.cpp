/*
 * Keeps a bounded line of text with its colours and style bits, and draws it clipped to the
 * label's own area. Text arrives from the owner, a watched parameter or a document object's title,
 * and in each case passes through SetText, which bounds it and asks for a repaint. Show settles
 * the text colour before painting uses it.
 */
#include "panel/controls/labels/CMyTextLabel.h"

#include "document/docob/CDocOb.h"
#include "document/features/generic_parameter.h"
#include "panel/skins/SkinInfo.h"
#include "panel/skins/TextStyleScope.h"
#include "platform/gfx/DC.h"

namespace quillon {

namespace {
constexpr char16_t kBlank[] = u" ";

// The first kMaxText units, never half a surrogate pair.
std::u16string Bounded(std::u16string text) {
  if (text.size() <= CMyTextLabel::kMaxText) return text;
  std::size_t keep = CMyTextLabel::kMaxText;
  // A high surrogate in the last kept place would lose its partner. If unit 1023 is one, 1023
  // units are kept instead of 1024.
  if (text[keep - 1] >= 0xD800 && text[keep - 1] < 0xDC00) --keep;
  text.resize(keep);
  return text;
}
}  // namespace

CMyTextLabel::CMyTextLabel(std::u16string text, const RECT& rect, bool transparent)
    : styleWord_(transparent ? kTransparent : 0), text_(Bounded(std::move(text))) {
  SetRect(rect);
}

void CMyTextLabel::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  CPaintObject::OnNotify(source, code, data);
  // The notice carries no text here: the title is read from the object that sent it.
  if (code == docob_code::kTitle)
    if (auto* object = dynamic_cast<CDocOb*>(source)) SetText(object->GetTitle());
}

void CMyTextLabel::OnParameterChanged() {
  if (generic_parameter* parameter = GetParameter()) SetText(parameter->GetDisplayText());
}

void CMyTextLabel::Show() {
  // Once replaced, the colour is no longer the sentinel, so a later Show keeps it even if the
  // style name has changed since.
  if (textColour_ == kStyleColour) {
    skins::SkinInfo* skin = GetSkin();
    // Without a skin the default style draws, in black.
    textColour_ = skin ? static_cast<std::uint32_t>(skin->FindStyle(styleName_).colour) : 0;
  }
  CPaintObject::Show();
}

VisualSize CMyTextLabel::CalcSize(std::int32_t, std::int32_t) {
  VisualSize size{};
  if (skins::SkinInfo* skin = GetSkin())
    if (auto font = skin->GetFontByName(styleName_)) {
      // Measuring a blank gives an empty label the height of a text line. With no skin or no font
      // the size stays 0 x 0.
      const platform::POINT extent = font->TextExtent(text_.empty() ? kBlank : text_);
      size = {extent.x, extent.y};
    }
  StoreCalcSize(size);
  return size;
}

void CMyTextLabel::PaintSelf(platform::DC& dc) {
  skins::TextStyleScope style;
  style.Begin(GetSkin(), dc, styleName_, -1);
  const std::uint32_t savedBackground = dc.SetBkColor(background_);
  dc.SetTextColor(textColour_);
  const RECT client = GetClientRect();
  std::int32_t x = 0;
  // x is the anchor that goes with the alignment: in a client area 100 wide it is 50 when centred,
  // 100 when right-aligned and 0 otherwise. Centred wins if both bits are set.
  if (TestStyle(kCentred)) {
    dc.SetTextAlign(platform::kTextAlignCenter | platform::kTextAlignTop);
    x = (client.right - client.left) / 2;
  } else if (TestStyle(kRightAligned)) {
    dc.SetTextAlign(platform::kTextAlignRight | platform::kTextAlignTop);
    x = client.right - client.left;
  }
  // The clip goes on a copy made after the colours and alignment are set; the calls that restore
  // state go to dc itself.
  platform::DC clipped = dc;
  clipped.IntersectClipRect(client);
  if (!TestStyle(kTransparent)) clipped.FillRect(client, platform::ToSurfaceColour(background_));
  clipped.TextOut(x, 0, text_);
  dc.SetBkColor(savedBackground);
  style.Restore(dc);
}

void CMyTextLabel::SetText(std::u16string text) {
  text_ = Bounded(std::move(text));
  Invalidate(false);
}

void CMyTextLabel::SetTextColour(std::uint32_t colour) {
  textColour_ = colour;
  Invalidate(false);
}

void CMyTextLabel::SetBackgroundColour(std::uint32_t colour) {
  background_ = colour;
  Invalidate(false);
}

void CMyTextLabel::SetStyleBit(std::uint32_t bit, bool on) {
  styleWord_ = on ? (styleWord_ | bit) : (styleWord_ & ~bit);
  Invalidate(false);
}

}  // namespace quillon
