#pragma once
// The document of a small console ("Monitor", "MIDI Monitor"): the lines its DSP module prints
// ("prnt": one wide text) are split at line feeds and shown, the last seven, 12 pixels apart in
// the "tty" text style. A line "<CLS>" clears the console; any other line starting with "<" is a
// command for someone else and is dropped. Lines longer than kMaxLineLength are cut there, so a
// flood of text keeps at most seven short lines; each line is added as it is split, nothing waits.
//
// Persistent as "Ctl_tty", schema 1: the Ctl_SelfDrawing form. GUI thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "panel/controls/base/Ctl_SelfDrawing.h"

namespace quillon {

class Ctl_tty : public Ctl_SelfDrawing {
  QUILLON_DECLARE_DYNAMIC(Ctl_tty)

 public:
  static constexpr std::size_t kMaxLines = 7;
  static constexpr std::int32_t kLineSpacing = 12;
  static constexpr std::size_t kMaxLineLength = 256;
  static constexpr char16_t kStyle[] = u"tty";

  Ctl_tty();
  explicit Ctl_tty(Module_Info* type);

  // "prnt": the text's lines, then a redraw; other messages go to the module.
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override;
  // Appends a line, or runs it as a command.
  void AddLine(std::u16string_view line);
  // Every line of `text` (pieces ended by a line feed, and a non-empty rest), then a redraw.
  void Print(std::u16string_view text);

  void PaintFace(CVisualOb* face, platform::DC& dc) override;
  VisualSize GetDefaultSize() override { return {200, 100}; }

  // Oldest first.
  const std::deque<std::u16string>& Lines() const { return lines_; }

 private:
  std::deque<std::u16string> lines_;
};

}  // namespace quillon
