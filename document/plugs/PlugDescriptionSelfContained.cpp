/*
 * Reads a pin's stored data and turns a non-empty default, which this description has no field
 * for, into a decorator placed over the plug.
 */
#include "document/plugs/PlugDescriptionSelfContained.h"

#include "document/plugs/PlugDecorators.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "registry/IPlug.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(PlugDescriptionSelfContained, platform::CObject, 1)

void PlugDescriptionSelfContained::Serialize(platform::CArchive& ar) {
  std::uint8_t minimised = 0;
  // The flag is stored as a byte; any nonzero value counts as true.
  ar >> pin_.pinIndex >> minimised;
  pin_.minimised = minimised != 0;
  ArchiveReadWstring(ar, pin_.name);
  ar >> pin_.datatype >> pin_.direction;
}

void PlugDescriptionSelfContained::InsertDefault(IPlug& plug, const std::u16string& text,
                                                 bool quietly) {
  if (text.empty()) return;
  // The text goes to the decorator InsertDecorator returns, since calling SetDefault here again
  // would recurse.
  IPlugDescriptionDecorator* decorator = plug.InsertDecorator(new Plug_decorator_default);
  if (quietly)
    decorator->SetDefaultQuietly(plug, text);
  else
    decorator->SetDefault(plug, text);
}

}  // namespace quillon
