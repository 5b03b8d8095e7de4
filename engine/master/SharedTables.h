#pragma once
// The process-wide list of shared lookup tables, one for every engine of the process, guarded by
// one lock. A table is found by name, sample-rate key (-1 for rate-independent tables) and scope
// (the shell of the instance that made it, or null for a table shared by all instances).
// Any thread while modules are set up or opened; not from the audio thread's processing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/master/LookupTable.h"

namespace quillon {

class IQnShellDsp;

class SharedTables {
 public:
  static SharedTables& Instance();

  // The matching table; else, when `create`, a new one of `size` entries (integer or float), or
  // null when it cannot be allocated; else null. A new table is not marked initialised.
  LookupTable* Allocate(const std::u16string& name, std::int32_t rateKey, const IQnShellDsp* scope,
                        std::int32_t size, bool integer, bool create);

 private:
  struct Entry {
    std::unique_ptr<LookupTable> table;
    std::int32_t rateKey;
    const IQnShellDsp* scope;
    std::u16string name;
  };

  std::mutex lock_;
  std::vector<Entry> entries_;
};

}  // namespace quillon
