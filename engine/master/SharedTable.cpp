/*
 * Open tries the process-wide table first, where ClaimOrWait decides whether this caller fills it,
 * reads it or gives up, and otherwise runs the same fill on a private table.
 */
#include "engine/master/SharedTable.h"

#include <new>

#include "engine/module/ug_base.h"

namespace quillon {
namespace {

LookupTable* FindOrMake(ug_base& module, const TableKey& key) {
  LookupTable* table =
      key.values == TableValues::integers
          ? module.AllocateSharedIntTable(key.name, key.rateKey, key.entries, true, true)
          : module.AllocateSharedFloatTable(key.name, key.rateKey, key.entries, true, true);
  // The lookup ignores size, so a key of 1202 entries can get back a table of 600; that counts as
  // none.
  return table && table->GetSize() == key.entries ? table : nullptr;
}

}  // namespace

void SharedTable::Open(ug_base& module, const TableKey& key, const Fill& fill) {
  // Cleared first, so that a throw below leaves Data() null instead of pointing into the freed
  // private table.
  own_.reset();
  table_ = nullptr;
  if (LookupTable* shared = FindOrMake(module, key)) {
    switch (shared->ClaimOrWait()) {
      case LookupTable::kFill:
        try {
          fill(*shared);
        } catch (...) {
          shared->ReleaseClaim();
          throw;
        }
        shared->SetInitialised();
        [[fallthrough]];
      case LookupTable::kReadable:
        table_ = shared;
        return;
      case LookupTable::kFailed:
        break;
    }
  }
  if (key.values == TableValues::integers)
    own_ = std::make_unique<ULookup_Integer>();
  else
    own_ = std::make_unique<ULookup>();
  own_->SetSize(key.entries);
  if (own_->GetSize() != key.entries) throw std::bad_alloc();
  fill(*own_);
  own_->SetInitialised();
  table_ = own_.get();
}

}  // namespace quillon
