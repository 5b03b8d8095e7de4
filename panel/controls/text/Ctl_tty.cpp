/*
 * Keeps a short scrolling list of text lines fed by queue messages and paints it top down.
 * OnQueMessage decodes the text for Print, which cuts it into pieces for AddLine and refreshes
 * once at the end. Only AddLine changes lines_, so the commands, the cut and the line limit hold
 * for direct callers too.
 */
#include "panel/controls/text/Ctl_tty.h"

#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "panel/skins/TextStyleScope.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_tty, Ctl_SelfDrawing, 1)

namespace {

constexpr char16_t kLineFeed = u'\n';
constexpr std::u16string_view kClear = u"<CLS>";

}  // namespace

Ctl_tty::Ctl_tty() : Ctl_tty(nullptr) {}

Ctl_tty::Ctl_tty(Module_Info* type) : Ctl_SelfDrawing(type) { SetDatatype(kDtEnum); }

void Ctl_tty::OnQueMessage(std::int32_t id, my_input_stream& stream) {
  if (id != kMsgPrint) return Ctl_SelfDrawing::OnQueMessage(id, stream);
  std::u16string text;
  stream.ReadWstring(text);  // a count that does not fit the payload reads as empty
  Print(text);
}

void Ctl_tty::Print(std::u16string_view text) {
  // "a\n\nb" adds "a", an empty line and "b"; "a\n" adds only "a", as the empty rest is skipped.
  for (std::size_t end; (end = text.find(kLineFeed)) != std::u16string_view::npos;) {
    AddLine(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (!text.empty()) AddLine(text);
  Refresh();
}

void Ctl_tty::AddLine(std::u16string_view line) {
  if (line.starts_with(u'<')) {
    if (line == kClear) lines_.clear();
    return;
  }
  lines_.emplace_back(line.substr(0, kMaxLineLength));
  // One line came in, so dropping one restores the limit.
  if (lines_.size() > kMaxLines) lines_.pop_front();
}

void Ctl_tty::PaintFace(CVisualOb* face, platform::DC& dc) {
  skins::TextStyleScope style;
  style.Begin(face->GetSkin(), dc, kStyle, -1);
  std::int32_t y = 0;
  for (const std::u16string& line : lines_) {
    dc.TextOut(0, y, line);
    y += kLineSpacing;
  }
  style.Restore(dc);
}

}  // namespace quillon
