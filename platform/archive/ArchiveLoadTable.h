#pragma once
// The id table of one loading archive: class records and objects in first-appearance order,
// sharing one counter from 1 (0 is the null reference). It owns every object the load creates
// until the load finishes, and records who adopted whom, so that a failed load frees exactly the
// objects no other object owns (their owners free the rest).
//
// Adoption keeps ownership a forest: an object may be adopted once, only after its own fields
// were read, and only by an object that is still being read (or by the caller, owner null).
// Each edge then points from an object that finishes later to one that finished earlier, so no
// cycle can form. Used by CArchive only; one thread.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/archive/CObject.h"

namespace quillon::platform {

class ArchiveLoadTable {
 public:
  struct Entry {
    const CRuntimeClass* cls = nullptr;  // the class record's class, or the object's class
    CObject* object = nullptr;           // null for class records
    std::uint16_t schema = 0;            // class records: the stored schema
    std::uint32_t owner = 0;             // objects: 0 none, kExternalOwner, else the owner's id
    bool reading = false;                // objects: fields not read completely yet
  };
  static constexpr std::uint32_t kExternalOwner = 0xFFFFFFFFu;

  enum class AdoptError { none, childStillReading, childOwnedAlready, ownerNotReading };

  ArchiveLoadTable();
  ~ArchiveLoadTable();
  ArchiveLoadTable(const ArchiveLoadTable&) = delete;
  ArchiveLoadTable& operator=(const ArchiveLoadTable&) = delete;

  std::uint32_t AddClass(const CRuntimeClass& cls, std::uint16_t storedSchema);
  // Takes the object; its id is assigned now, before its fields are read.
  std::uint32_t AddObject(std::unique_ptr<CObject> object);
  void FinishReading(std::uint32_t id) { entries_[id].reading = false; }

  // The entry of an id, or null for 0 and ids not assigned yet.
  const Entry* Find(std::uint64_t id) const;
  std::uint32_t NextId() const { return static_cast<std::uint32_t>(entries_.size()); }

  // Objects not created by this table are ignored (their owner holds them already).
  AdoptError Adopt(const CObject* owner, const CObject* child);

  // Ends ownership: hands back the objects nobody adopted and forgets every entry.
  std::vector<std::unique_ptr<CObject>> Release();

 private:
  std::uint32_t IdOf(const CObject* object) const;

  std::vector<Entry> entries_;
  std::unordered_map<const CObject*, std::uint32_t> ids_;
};

}  // namespace quillon::platform
