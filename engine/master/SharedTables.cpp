/*
 * One lock covers both search and insertion, so two threads asking for the same key get one table.
 */
#include "engine/master/SharedTables.h"

namespace quillon {

SharedTables& SharedTables::Instance() {
  static SharedTables instance;
  return instance;
}

LookupTable* SharedTables::Allocate(const std::u16string& name, std::int32_t rateKey,
                                    const IQnShellDsp* scope, std::int32_t size, bool integer,
                                    bool create) {
  std::lock_guard guard(lock_);
  for (const auto& e : entries_)
    if (e.rateKey == rateKey && e.scope == scope && e.name == name) return e.table.get();
  if (!create) return nullptr;
  std::unique_ptr<LookupTable> table;
  if (integer)
    table = std::make_unique<ULookup_Integer>();
  else
    table = std::make_unique<ULookup>();
  table->SetSize(size);
  // Not listed on failure, so a later request tries again.
  if (table->GetSize() != size) return nullptr;
  entries_.push_back({std::move(table), rateKey, scope, name});
  // Growth of the vector moves entries, not tables, so pointers handed out earlier stay valid.
  return entries_.back().table.get();
}

}  // namespace quillon
