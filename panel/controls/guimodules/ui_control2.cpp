/*
 * Copies settings from a driven input to the control as a line is connected.
 */
#include "panel/controls/guimodules/ui_control2.h"

#include "document/iterators/it_plug_destinations.h"
#include "document/plugs/IPlug.h"
#include "engine/module/PinDatatype.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(ui_control2, CControl, 1)

void ui_control2::OnLineConnected(ILine* line) {
  // A count of 1 means this line is the only one, so adoption happens again if the output is fully
  // unwired and then rewired.
  IPlug* own = line ? line->GetFrom() : nullptr;
  if (!own || own->GetOwner() != this || own->GetLineCount() != 1 || own->GetDatatype() == kDtMidi)
    return;
  it_plug_destinations destinations(own);
  destinations.First();
  IPlug* driven = destinations.Current();
  if (!driven) return;
  RefreshFace();
  // An empty default leaves the control's own value in place.
  if (const std::u16string text = driven->GetDefault(); !text.empty()) SetValueText(text);
  if (driven->IgnoresPatchChange())
    if (IPlug* ignore = FindPlugByName(u"Ignore Program Change")) ignore->SetDefault(u"1");
}

}  // namespace quillon
