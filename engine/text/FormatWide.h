#pragma once
// printf-style formatting of wide text into a caller's buffer, independent of the process locale.
// Conversions: d i u x X o c s f F e E g G %, with the flags - + blank 0 #, a width and a
// precision; length modifiers (h l ll L j z t I64) are accepted and ignored because every
// argument carries its own type. A conversion whose argument is missing or of another kind
// (a number for %s, a text for %d) writes nothing; an unknown conversion is copied as it stands.
// %s takes wide text, or narrow text as UTF-8. Reentrant, any thread; allocates.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

// One argument of FormatWide, holding its value and its kind.
class FormatArg {
 public:
  enum class Kind { kSigned, kUnsigned, kFloat, kChar, kWideText, kNarrowText };

  template <std::integral T>
  FormatArg(T v) : is64_(sizeof(T) > 4) {  // NOLINT: implicit by design
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::kSigned;
      signed_ = v;
    } else {
      kind_ = Kind::kUnsigned;
      unsigned_ = v;
    }
  }
  FormatArg(char16_t c) : kind_(Kind::kChar), unsigned_(c) {}                      // NOLINT
  FormatArg(double v) : kind_(Kind::kFloat), float_(v) {}                          // NOLINT
  FormatArg(std::u16string_view text) : kind_(Kind::kWideText), wide_(text) {}     // NOLINT
  FormatArg(const std::u16string& text) : FormatArg(std::u16string_view(text)) {}  // NOLINT
  FormatArg(const char16_t* text)                                                  // NOLINT
      : FormatArg(text ? std::u16string_view(text) : std::u16string_view()) {}
  FormatArg(std::string_view text) : kind_(Kind::kNarrowText), narrow_(text) {}  // NOLINT
  FormatArg(const std::string& text) : FormatArg(std::string_view(text)) {}      // NOLINT
  FormatArg(const char* text)
      : FormatArg(text ? std::string_view(text) : std::string_view()) {}  // NOLINT

  Kind kind() const { return kind_; }
  bool is64() const { return is64_; }
  std::int64_t asSigned() const { return signed_; }
  std::uint64_t asUnsigned() const { return unsigned_; }
  double asFloat() const { return float_; }
  std::u16string_view asWide() const { return wide_; }
  std::string_view asNarrow() const { return narrow_; }

 private:
  Kind kind_ = Kind::kSigned;
  bool is64_ = false;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  double float_ = 0.0;
  std::u16string_view wide_;
  std::string_view narrow_;
};

// Formats into `buffer` of `size` characters: at most size - 1 characters and a terminator (a
// surrogate pair is never split). Returns the characters written; a null buffer or a size below
// 1 writes nothing and returns 0.
std::int32_t FormatWideArgs(char16_t* buffer, std::int32_t size, std::u16string_view format,
                            std::span<const FormatArg> args);

template <typename... Args>
std::int32_t FormatWide(char16_t* buffer, std::int32_t size, std::u16string_view format,
                        const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatWideArgs(buffer, size, format, list);
}

}  // namespace quillon
