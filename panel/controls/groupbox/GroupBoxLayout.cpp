/*
 * Computes blit rectangles for a box frame and tests points against its border. The layout places
 * the four corners, then the caption gap with its end caps, then fills the remaining edges with
 * repeated line pieces. The order of the pieces matters, since piecesBeforeCaption tells the
 * painter when to draw the text.
 */
#include "panel/controls/groupbox/GroupBoxLayout.h"

#include <algorithm>

#include "platform/gfx/Rects.h"

namespace quillon {

namespace {

// Pieces every `step` from `from`, none ending past `to`; none at all when step <= 0.
template <class Add>
void Repeat(std::int32_t from, std::int32_t to, std::int32_t step, Add add) {
  if (step <= 0) return;
  // The last piece is trimmed to fit: from 10 to 22 in steps of 5 gives widths 5, 5 and 2.
  for (std::int32_t at = from; at < to; at += step) add(at, std::min(step, to - at));
}

}  // namespace

GroupBoxLayout LayOutGroupBox(const platform::RECT& client, const LinesImage& image,
                              std::int32_t quarter, std::int32_t captionWidth) {
  const std::int32_t fw = image.frameW, fh = image.frameH, e = image.lineEnd;
  const std::int32_t t = image.Thickness();
  const std::int32_t cw = fw / 2, ch = fh / 2, d = t / 2;
  const std::int32_t L = client.left + d, R = client.right - d;
  // The top line drops by half the caption's height, with or without a caption, so the text's
  // middle falls near the line.
  const std::int32_t T = client.top + d + 2 * quarter, B = client.bottom - d;

  GroupBoxLayout layout;
  auto& pieces = layout.pieces;
  pieces.push_back({L, T, cw, ch, 0, 0});
  // In a 9-pixel frame cw is 4, so the right corners are cut from column 5 and skip the centre
  // column.
  pieces.push_back({R - cw, T, cw, ch, cw + 1, 0});
  pieces.push_back({L, B - ch, cw, ch, 0, ch + 1});
  pieces.push_back({R - cw, B - ch, cw, ch, cw + 1, ch + 1});

  std::int32_t x = L + cw;
  if (captionWidth >= 0) {
    const std::int32_t textX = L + cw + 2 * e;
    pieces.push_back({x, T, e, t, fw - e, fh});
    layout.caption = {textX, client.top};
    layout.piecesBeforeCaption = pieces.size();
    // With L + cw = 10, e = 2 and a 40-pixel caption, the text starts at 14, this cap at 56 and
    // the line at 58. A longer caption pins the cap against the right corner, and the top line
    // then gets no pieces.
    pieces.push_back({std::min(textX + captionWidth + e, R - cw - e), T, e, t, 0, fh});
    x = textX + captionWidth + 2 * e;
  }
  const std::int32_t across = fw - 2 * e, down = fh - 2 * e;
  Repeat(x, R - cw, across, [&](std::int32_t at, std::int32_t w) {
    pieces.push_back({at, T, w, t, e, fh});
  });
  Repeat(L + cw, R - cw, across, [&](std::int32_t at, std::int32_t w) {
    pieces.push_back({at, B - t, w, t, e, fh});
  });
  Repeat(T + ch, B - ch, down, [&](std::int32_t at, std::int32_t h) {
    pieces.push_back({R - t, at, t, h, fw, e});
    pieces.push_back({L, at, t, h, fw, e});
  });
  return layout;
}

bool HitsGroupBoxBorder(const platform::RECT& client, std::int32_t thickness, std::int32_t quarter,
                        platform::POINT point) {
  if (!platform::PtInRect(client, point)) return false;
  const std::int32_t m = thickness + 4;
  const platform::RECT inner{client.left + m, client.top + m + 2 * quarter, client.right - m,
                             client.bottom - m};
  return !platform::PtInRect(inner, point);
}

}  // namespace quillon
