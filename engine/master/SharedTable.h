#pragma once
// One table that modules share through the audio master, as a module holds it: found by key,
// filled once by its first user, read by every other, and never read before it is filled.
//
// How to share a table (GUI thread, from a module's Open):
//
//   SharedTable curve_;                                   // a member of the module
//   curve_.Open(*this, {u"My Curve", kAnyRate, 1202}, [](LookupTable& t) {
//     for (std::int32_t i = 0; i < t.GetSize(); ++i) t.SetValue(i, ...);
//   });
//   const float* data = curve_.Data();                    // filled; read it on the audio thread
//
// The fill runs at most once per process for a key, so what it writes must depend on the key
// alone (name, rate key, size and kind): put the sample rate in the key when the values depend on
// it, and kAnyRate otherwise so that every rate shares one table. Float values go through
// SetValue (tiny values become 0), raw words through SetRawValue.
//
// When no shared table can be had (it cannot be allocated, has another size, or another user's
// fill has not finished within LookupTable::kFillWait), the fill makes a private copy for this
// holder instead. The values are the same, so the module sounds the same: a shared table saves
// time and memory, it never decides what the module plays. A fill that throws gives its claim
// back, so the next user fills the table instead of waiting for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/master/LookupTable.h"

namespace quillon {

class ug_base;

// The rate key of a table whose values do not depend on the sample rate.
inline constexpr std::int32_t kAnyRate = -1;

enum class TableValues { floats, integers };

struct TableKey {
  std::u16string name;
  std::int32_t rateKey = kAnyRate;
  std::int32_t entries = 0;
  TableValues values = TableValues::floats;
};

class SharedTable {
 public:
  using Fill = std::function<void(LookupTable&)>;

  SharedTable() = default;
  SharedTable(SharedTable&&) noexcept = default;
  SharedTable& operator=(SharedTable&&) noexcept = default;

  // GUI thread, engine stopped: the table under `key`, shared by every instance of the process,
  // filled by `fill` when this holder is its first user. May wait up to kFillWait for another
  // user's fill. Throws std::bad_alloc when not even a private copy can be made.
  void Open(ug_base& module, const TableKey& key, const Fill& fill);

  // Null before Open; afterwards the filled table (shared or private). Any thread.
  const LookupTable* Table() const { return table_; }
  const float* Data() const { return table_ ? table_->FloatData() : nullptr; }
  bool IsPrivate() const { return own_ != nullptr; }

 private:
  const LookupTable* table_ = nullptr;
  std::unique_ptr<LookupTable> own_;
};

}  // namespace quillon
