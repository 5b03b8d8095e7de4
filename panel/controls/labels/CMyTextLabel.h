#pragma once
// A windowless line of text in a skin text style ("control_label" unless set), with its own text
// and background colours: read-outs, captions and module titles. Bound to a parameter through
// its ParamWatcher part it shows the parameter's display text; observing a document object it
// follows that object's title (notice 10). The style word: 0x1 transparent (no background fill),
// 0x8 centred, 0x10 right-aligned. A text colour of 0xFFFFFF stands for the style's own colour,
// taken when the label is shown, so white itself cannot be chosen before the first Show.
// The flag word stays 0. A label keeps at most kMaxText UTF-16 units of its text (one line no
// screen shows more of, at any size); the rest of a longer title or value is not shown.
// GUI thread only.

#include <cstdint>
#include <string>

#include "panel/controls/ParamWatcher.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class CMyTextLabel : public CPaintObject, public ParamWatcher {
 public:
  static constexpr std::uint32_t kTransparent = 0x1;
  static constexpr std::uint32_t kCentred = 0x8;
  static constexpr std::uint32_t kRightAligned = 0x10;
  // The text colour that means "the style's colour".
  static constexpr std::uint32_t kStyleColour = 0xFFFFFF;
  static constexpr std::uint32_t kDefaultBackground = 0xFF0000;
  static constexpr char16_t kDefaultStyle[] = u"control_label";
  static constexpr std::size_t kMaxText = 1024;

  CMyTextLabel(std::u16string text, const RECT& rect, bool transparent);

  // 10 from a document object: its title becomes the text.
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  // The watched parameter's display text; nothing without one.
  void OnParameterChanged() override;
  // The sentinel text colour becomes the style's.
  void Show() override;
  // The text's extent in the style's font (a blank's when empty).
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void PaintSelf(platform::DC& dc) override;

  // Each repaints the label, except the style name, which is only stored.
  void SetText(std::u16string text);
  void SetTextColour(std::uint32_t colour);
  void SetBackgroundColour(std::uint32_t colour);
  void SetCentred(bool on) { SetStyleBit(kCentred, on); }
  void SetTransparent(bool on) { SetStyleBit(kTransparent, on); }
  void SetRightAligned(bool on) { SetStyleBit(kRightAligned, on); }
  void SetStyleName(std::u16string name) { styleName_ = std::move(name); }

  const std::u16string& Text() const { return text_; }
  std::uint32_t TextColour() const { return textColour_; }
  std::uint32_t BackgroundColour() const { return background_; }
  std::uint32_t StyleWord() const { return styleWord_; }
  const std::u16string& StyleName() const { return styleName_; }

 protected:
  void SetStyleBit(std::uint32_t bit, bool on);
  bool TestStyle(std::uint32_t bit) const { return (styleWord_ & bit) != 0; }
  // Stores the colours without a repaint.
  void StoreColours(std::uint32_t text, std::uint32_t background) {
    textColour_ = text;
    background_ = background;
  }

 private:
  std::uint32_t styleWord_;
  std::u16string text_;
  std::uint32_t textColour_ = kStyleColour;
  std::uint32_t background_ = kDefaultBackground;
  std::u16string styleName_ = kDefaultStyle;
};

}  // namespace quillon
