/*
 * Stores one pin's own default, name or index as a layer over the shared description. The setters
 * here keep the text in the layer and then report to the owning module, while the Serialize
 * methods read the base part before the layer's one field, an order the archive depends on.
 */
#include "document/plugs/PlugDecorators.h"

#include "document/docob/IDocument.h"
#include "document/modules/CUG.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "registry/IPlug.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Plug_decorator_default, PlugDescriptionDecorator, 1)
QUILLON_IMPLEMENT_SERIAL(Plug_decorator_namable, PlugDescriptionDecorator, 1)
QUILLON_IMPLEMENT_SERIAL(Plug_decorator_autoduplicate, PlugDescriptionDecorator, 1)

void Plug_decorator_default::Serialize(platform::CArchive& ar) {
  PlugDescriptionDecorator::Serialize(ar);
  ArchiveReadWstring(ar, default_);
}

void Plug_decorator_default::Set(IPlug& plug, const std::u16string& text, bool quietly) {
  if (text == default_) return;
  default_ = text;
  if (CUG* owner = plug.GetOwner()) {
    if (!quietly) owner->ListProperties(&plug);
    // A quiet change skips the property listing but still marks the owner modified.
    owner->SetModified();
  }
  // Back at the default below: this layer has nothing left to say.
  if (text == GetInner()->GetDefault(plug)) plug.RemoveDecorator(this);
}

void Plug_decorator_namable::Serialize(platform::CArchive& ar) {
  PlugDescriptionDecorator::Serialize(ar);
  ArchiveReadWstring(ar, name_);
}

void Plug_decorator_namable::SetName(IPlug& plug, const std::u16string& text) {
  name_ = text;
  CUG* owner = plug.GetOwner();
  IDocument* document = owner ? owner->GetDocument() : nullptr;
  // Without an owner or a loaded document the name is still kept, but nobody is told and nothing
  // is marked modified.
  if (!document || !document->IsLoaded()) return;
  plug.NotifyObservers(docob_code::kTitle, nullptr);
  owner->RefreshPlugs(&plug);
  owner->SetModified();
}

void Plug_decorator_autoduplicate::Serialize(platform::CArchive& ar) {
  PlugDescriptionDecorator::Serialize(ar);
  ar >> pinIndex_;
}

}  // namespace quillon
