/*
 * Numbers the class records and objects of a load and tracks who must delete the objects. An id is
 * an index into entries_, and ids_ leads from an object back to its id. An object is added, read,
 * marked finished and only then adopted. Ownership leaves the table through Release, or ends in
 * the destructor when the load is abandoned.
 */
#include "platform/archive/ArchiveLoadTable.h"

namespace quillon::platform {

// Entry 0 is a placeholder for the null reference, so the first record gets id 1.
ArchiveLoadTable::ArchiveLoadTable() : entries_(1) {}

ArchiveLoadTable::~ArchiveLoadTable() {
  // Latest first, so an object goes before the earlier objects it may point at without owning.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (!it->object) continue;
    // An object adopted by another object in the table is deleted by that owner; deleting it here
    // as well would free it twice. Externally adopted objects are still deleted here.
    const bool ownedByObject = it->owner != 0 && it->owner != kExternalOwner;
    if (!ownedByObject) delete it->object;
  }
}

std::uint32_t ArchiveLoadTable::AddClass(const CRuntimeClass& cls, std::uint16_t storedSchema) {
  entries_.push_back({&cls, nullptr, storedSchema, 0, false});
  return NextId() - 1;
}

std::uint32_t ArchiveLoadTable::AddObject(std::unique_ptr<CObject> object) {
  const auto id = NextId();
  entries_.push_back({object->GetRuntimeClass(), object.get(), 0, 0, true});
  // Released only after the entry exists, so a failing push_back leaves the object with its
  // unique_ptr.
  CObject* const raw = object.release();
  ids_.emplace(raw, id);
  return id;
}

const ArchiveLoadTable::Entry* ArchiveLoadTable::Find(std::uint64_t id) const {
  return id != 0 && id < entries_.size() ? &entries_[id] : nullptr;
}

std::uint32_t ArchiveLoadTable::IdOf(const CObject* object) const {
  const auto it = object ? ids_.find(object) : ids_.end();
  return it == ids_.end() ? 0 : it->second;
}

ArchiveLoadTable::AdoptError ArchiveLoadTable::Adopt(const CObject* owner, const CObject* child) {
  const auto childId = IdOf(child);
  if (childId == 0) return AdoptError::none;
  Entry& entry = entries_[childId];
  if (entry.reading) return AdoptError::childStillReading;
  if (entry.owner != 0) return AdoptError::childOwnedAlready;
  const auto ownerId = IdOf(owner);
  if (ownerId != 0 && !entries_[ownerId].reading) return AdoptError::ownerNotReading;
  // An owner that the table does not know, null included, is recorded as external.
  entry.owner = ownerId != 0 ? ownerId : kExternalOwner;
  return AdoptError::none;
}

std::vector<std::unique_ptr<CObject>> ArchiveLoadTable::Release() {
  std::vector<std::unique_ptr<CObject>> unowned;
  for (auto& entry : entries_)
    if (entry.object && entry.owner == 0) unowned.emplace_back(entry.object);
  // Back to the placeholder alone, so the destructor finds nothing to delete.
  entries_.assign(1, Entry{});
  ids_.clear();
  return unowned;
}

}  // namespace quillon::platform
