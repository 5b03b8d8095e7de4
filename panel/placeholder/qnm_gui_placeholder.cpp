#include "panel/placeholder/qnm_gui_placeholder.h"

#include <algorithm>

#include "platform/gfx/DC.h"
#include "registry/ClassFactories.h"

namespace quillon {

namespace {
namespace placeholder {
// Keep width and height, fill the group's row and column.
constexpr std::uint32_t kFlags = 0x832;

bool NoPins(std::int32_t, StaticPinRecord&) { return false; }
CVisualOb* NewPlaceholder(Module_Info&) { return new qnm_gui_placeholder(); }
}  // namespace placeholder
}  // namespace

// Module types whose library is missing make it by this name.
QUILLON_REGISTER_GUI_CLASS("qnm_gui_placeholder", &placeholder::NewPlaceholder,
                           &placeholder::NoPins);

qnm_gui_placeholder::qnm_gui_placeholder() { SetFlags(placeholder::kFlags, true); }

VisualSize qnm_gui_placeholder::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  // Clamped to a minimum and a maximum of 20 on each axis: always 20 x 20.
  return {std::clamp(maxWidth, kSide, kSide), std::clamp(maxHeight, kSide, kSide)};
}

void qnm_gui_placeholder::PaintSelf(platform::DC& dc) {
  const RECT r = GetRect();
  const RECT client{0, 0, r.right - r.left, r.bottom - r.top};
  dc.FillRect(client, kGreen);
  const RECT clip = dc.DeviceClip();
  dc.IntersectClipRect(client);
  const std::uint32_t align = dc.SetTextAlign(platform::kTextAlignLeft | platform::kTextAlignTop);
  dc.TextOut(0, 0, u"QNM Missing");
  dc.SetTextAlign(align);
  dc.SetDeviceClip(clip);
}

}  // namespace quillon
