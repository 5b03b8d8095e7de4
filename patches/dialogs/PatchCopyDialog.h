#pragma once
// "Patch Copy": copies the current program of a patch-owning module into a range of programs
// typed as 1-based numbers. The current program is never a target: a range around it is split
// in two. GUI thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gui/ModalDialog.h"

namespace quillon {

class IPatchFileOwner;

struct ProgramRange {
  std::int32_t first, last;  // 0-based, first <= last
  bool operator==(const ProgramRange&) const = default;
};

// The ranges programs `from` to `to` (1-based, either order) give around the current program
// (0-based); empty when the range is the current program alone.
std::vector<ProgramRange> PatchCopyRanges(std::int32_t current, std::int32_t from, std::int32_t to);

class PatchCopyDialog final : public platform::ModalDialog {
 public:
  static constexpr std::int32_t kFromEdit = 1034;
  static constexpr std::int32_t kToEdit = 1035;
  static constexpr std::int32_t kCopyButton = 1036;
  static constexpr std::int32_t kCancelButton = 2;
  static constexpr std::int32_t kFromSpin = 1029;
  static constexpr std::int32_t kToSpin = 1030;

  explicit PatchCopyDialog(IPatchFileOwner& owner) : owner_(owner) {}

  std::u16string Caption() const override { return u"Patch Copy"; }
  platform::DialogTemplate Template() const override;
  // Both numbers start at the program after the current one (the last program when it is current).
  void OnInitDialog() override;
  // Copy: a number outside 1..128 gives the range message and the dialog stays open.
  void OnCommand(std::int32_t controlId) override;

 private:
  std::optional<std::int32_t> ReadNumber(std::int32_t controlId);

  IPatchFileOwner& owner_;
};

}  // namespace quillon
