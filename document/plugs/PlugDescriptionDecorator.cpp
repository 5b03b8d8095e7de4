/*
 * Links, restores and frees the layers of a description chain: a read inner is checked, adopted
 * from the archive unless shared, then stored through SetInner, whose ownership flag later tells
 * the destructor whether to delete it.
 */
#include "document/plugs/PlugDescriptionDecorator.h"

#include "platform/archive/CArchive.h"
#include "registry/InterfaceObject.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(PlugDescriptionDecorator, platform::CObject, 1)

bool IsSharedDescription(IPlugDescriptionDecorator* description) {
  return dynamic_cast<InterfaceObject*>(description) != nullptr;
}

IPlugDescriptionDecorator* ReadDescriptionReference(platform::CArchive& ar) {
  platform::CObject* object = ar.ReadObject();
  // A null object also casts to null, so one test catches both a missing and a wrong reference.
  auto* description = dynamic_cast<IPlugDescriptionDecorator*>(object);
  if (!description)
    ar.Fail(platform::CArchiveException::badClass,
            object ? "a plug's description is not a pin description"
                   : "a plug's description is missing");
  return description;
}

void PlugDescriptionDecorator::Serialize(platform::CArchive& ar) {
  IPlugDescriptionDecorator* inner = ReadDescriptionReference(ar);
  // An inner that is still being read (a chain that loops) or shared by two chains is refused here.
  if (!IsSharedDescription(inner)) ar.Adopt(this, inner->AsObject());
  SetInner(inner);
}

PlugDescriptionDecorator::~PlugDescriptionDecorator() {
  if (innerOwned_) delete inner_->AsObject();
}

// Overwrites the previous inner without deleting it, so a caller must keep or free that one
// itself.
void PlugDescriptionDecorator::SetInner(IPlugDescriptionDecorator* inner) {
  inner_ = inner;
  innerOwned_ = inner && !IsSharedDescription(inner);
}

}  // namespace quillon
