#pragma once
// A set of named flags of one kind (module-type, pin, plug or parameter flags): an enum class
// whose enumerators are single bits, combined only with flags of the same kind.
//
//   enum class ModuleFlag : std::int32_t { onPanel = 0x80, onStructure = 0x100 };
//   template <> inline constexpr bool kIsFlagSet<ModuleFlag> = true;
//   using ModuleFlags = FlagSet<ModuleFlag>;
//
//   ModuleFlags f = ModuleFlag::onPanel | ModuleFlag::onStructure;
//   if (f.Has(ModuleFlag::onPanel)) ...
//
// Stored words (archives, module XML, static records, library properties) become a set with
// FromBits and go back with Bits(), bit for bit, at that boundary only.

#include <type_traits>

namespace quillon {

template <class Flag>
inline constexpr bool kIsFlagSet = false;

template <class Flag>
class FlagSet {
  static_assert(std::is_enum_v<Flag>);

 public:
  using Word = std::underlying_type_t<Flag>;

  constexpr FlagSet() = default;
  constexpr FlagSet(Flag flag) : bits_(static_cast<Word>(flag)) {}  // NOLINT: a flag is a set
  static constexpr FlagSet FromBits(Word bits) {
    FlagSet set;
    set.bits_ = bits;
    return set;
  }
  constexpr Word Bits() const { return bits_; }

  // True when any flag of `flags` is set.
  constexpr bool Has(FlagSet flags) const { return (bits_ & flags.bits_) != 0; }
  constexpr bool HasAll(FlagSet flags) const { return (bits_ & flags.bits_) == flags.bits_; }
  constexpr bool Empty() const { return bits_ == 0; }
  // True when any flag is set: `if (flags & ModuleFlag::onPanel)` reads as a test.
  constexpr explicit operator bool() const { return bits_ != 0; }
  constexpr FlagSet Without(FlagSet flags) const { return FromBits(bits_ & ~flags.bits_); }

  constexpr FlagSet operator|(FlagSet other) const { return FromBits(bits_ | other.bits_); }
  constexpr FlagSet operator&(FlagSet other) const { return FromBits(bits_ & other.bits_); }
  constexpr FlagSet& operator|=(FlagSet other) {
    bits_ |= other.bits_;
    return *this;
  }
  constexpr FlagSet& operator&=(FlagSet other) {
    bits_ &= other.bits_;
    return *this;
  }
  constexpr bool operator==(const FlagSet&) const = default;

 private:
  Word bits_ = 0;
};

template <class Flag>
requires kIsFlagSet<Flag>
constexpr FlagSet<Flag> operator|(Flag a, Flag b) { return FlagSet<Flag>(a) | b; }

}  // namespace quillon
