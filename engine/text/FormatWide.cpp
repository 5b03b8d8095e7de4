/*
 * Expands a printf-style format into a growing string, then copies the result to the caller's
 * buffer in one step. formatText copies literal text and has parseFieldFormat read each field;
 * appendConversion matches the conversion against the kind of the next argument and hands it to
 * the integer, float or text routine. Those separate any sign or prefix from the body and leave
 * the padding to appendField. No state outlives the call.
 */
#include "engine/text/FormatWide.h"

#include <algorithm>
#include <charconv>

#include "engine/text/CodePages.h"
#include "engine/text/NumberText.h"
#include "engine/text/TextTransforms.h"

namespace quillon {
namespace {

// Bounds both width and precision, which limits the padding one field can request and keeps n * 10
// + digit in readNumber far from int overflow.
constexpr int kMaxWidth = 4096;

struct FieldFormat {
  bool left = false, plus = false, blank = false, zero = false, alternate = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: "%.0d" prints no digits for the value
  // 0, while "%d" prints "0".
  int precision = -1;
  char16_t conversion = 0;
};

// Without digits the result is 0 and i stays put, so "%.f" means precision 0.
int readNumber(std::u16string_view format, std::size_t& i) {
  int n = 0;
  for (; i < format.size() && IsCDigit(format[i]); ++i)
    n = std::min(n * 10 + (format[i] - u'0'), kMaxWidth);
  return n;
}

// Parses the conversion after a '%' at format[i - 1]; leaves i after it. False when the format
// ends before a conversion character.
bool parseFieldFormat(std::u16string_view format, std::size_t& i, FieldFormat& field) {
  for (; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c == u'-')
      field.left = true;
    else if (c == u'+')
      field.plus = true;
    else if (c == u' ')
      field.blank = true;
    else if (c == u'0')
      field.zero = true;
    else if (c == u'#')
      field.alternate = true;
    else
      break;
  }
  // The flag loop has already taken any leading zeros, so "%08d" arrives here with the zero flag
  // set and 8 left as the width.
  field.width = readNumber(format, i);
  if (i < format.size() && format[i] == u'.') {
    ++i;
    field.precision = readNumber(format, i);
  }
  while (i < format.size() &&
         std::u16string_view(u"hlLqjztI").find(format[i]) != std::u16string_view::npos) {
    if (format[i] == u'I')
      readNumber(format, ++i);  // I32, I64
    else
      ++i;
  }
  if (i >= format.size()) return false;
  field.conversion = format[i++];
  return true;
}

std::u16string widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

void asciiUpper(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Pads `body` (after its sign or prefix `lead`) to the field width.
void appendField(std::u16string& out, const FieldFormat& field, std::u16string_view lead,
                 std::u16string_view body, bool zeroPadAllowed) {
  // Width 6, lead "-" and body "42" need 3 fill characters: "-42   " when left-aligned, "-00042"
  // with zeros, "   -42" otherwise. The left flag is tested first and so overrides the zero flag.
  // A field longer than its width is not cut.
  const int length = static_cast<int>(lead.size() + body.size());
  const int pad = std::max(0, field.width - length);
  if (field.left) {
    out.append(lead).append(body).append(pad, u' ');
  } else if (field.zero && zeroPadAllowed) {
    out.append(lead).append(pad, u'0').append(body);
  } else {
    out.append(pad, u' ').append(lead).append(body);
  }
}

void appendInteger(std::u16string& out, const FieldFormat& field, const FormatArg& arg) {
  const char16_t conv = field.conversion;
  const bool isSignedConv = conv == u'd' || conv == u'i';
  bool negative = false;
  std::uint64_t magnitude;
  if (isSignedConv) {
    const std::int64_t v = arg.kind() == FormatArg::Kind::kSigned
                               ? arg.asSigned()
                               : static_cast<std::int64_t>(arg.asUnsigned());
    negative = v < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // 2^63 does not fit in a signed integer.
    magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  } else if (arg.kind() == FormatArg::Kind::kSigned) {
    // A signed argument of 32 bits or less is reduced to 32 bits, so -1 with %x gives "ffffffff"
    // instead of sixteen digits.
    magnitude = arg.is64() ? static_cast<std::uint64_t>(arg.asSigned())
                           : static_cast<std::uint32_t>(arg.asSigned());
  } else {
    magnitude = arg.asUnsigned();
  }
  const int base = conv == u'x' || conv == u'X' ? 16 : conv == u'o' ? 8 : 10;
  // Octal is the longest case, with 22 digits for a 64-bit value.
  char digits[32];
  std::string text(digits, std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr);
  if (conv == u'X') asciiUpper(text);
  // This must come before the octal step below, which puts a single "0" back for "%#.0o" with the
  // value 0.
  if (field.precision == 0 && magnitude == 0) text.clear();
  if (field.precision > static_cast<int>(text.size()))
    text.insert(0, field.precision - text.size(), '0');
  std::u16string lead;
  if (negative)
    lead = u"-";
  else if (isSignedConv && field.plus)
    lead = u"+";
  else if (isSignedConv && field.blank)
    lead = u" ";
  // The prefix goes into the lead so that zero padding lands after it: "%#06x" with 255 gives
  // "0x00ff".
  if (field.alternate && magnitude != 0 && base == 16) lead += conv == u'X' ? u"0X" : u"0x";
  if (field.alternate && base == 8 && (text.empty() || text[0] != '0'))
    text.insert(text.begin(), '0');
  // An explicit precision turns the zero flag off, so "%05.3d" with 7 gives two blanks and "007".
  appendField(out, field, lead, widen(text), field.precision < 0);
}

void appendFloat(std::u16string& out, const FieldFormat& field, double value) {
  const char16_t conv = field.conversion;
  // Setting bit 0x20 maps an ASCII capital to its small letter, so %F and %f share one choice of
  // format; conv keeps the original case for the output.
  const char16_t lower = conv | 0x20;
  const auto format = lower == u'f'   ? std::chars_format::fixed
                      : lower == u'e' ? std::chars_format::scientific
                                      : std::chars_format::general;
  // The cap matters for the buffer: in fixed notation the largest double already needs 309 digits
  // before the decimal point.
  const int precision = std::min(field.precision < 0 ? 6 : field.precision, kMaxFixedDecimals);
  char buffer[400];
  std::string text(buffer,
                   std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr);
  if (conv != lower) asciiUpper(text);
  std::u16string lead;
  // The minus sign moves to the lead so that zeros follow it: "%07.2f" with -1.5 gives "-001.50".
  if (!text.empty() && text[0] == '-') {
    lead = u"-";
    text.erase(0, 1);
  } else if (field.plus) {
    lead = u"+";
  } else if (field.blank) {
    lead = u" ";
  }
  // Infinity and NaN start with a letter and are padded with blanks even when the zero flag is
  // set.
  const bool finite = !text.empty() && IsCDigit(static_cast<char16_t>(text[0]));
  appendField(out, field, lead, widen(text), finite);
}

void appendText(std::u16string& out, const FieldFormat& field, std::u16string text) {
  // Precision is an upper limit in UTF-16 units, applied before the width, so "%5.2s" with "abc"
  // gives three blanks and "ab".
  if (field.precision >= 0 && static_cast<std::size_t>(field.precision) < text.size())
    text.resize(field.precision);
  appendField(out, field, {}, text, false);
}

void appendConversion(std::u16string& out, const FieldFormat& field, const FormatArg* arg) {
  using Kind = FormatArg::Kind;
  if (!arg) return;
  const Kind kind = arg->kind();
  // Characters count as integers, so %d prints the code of a char16_t and %c accepts a number.
  const bool integral = kind == Kind::kSigned || kind == Kind::kUnsigned || kind == Kind::kChar;
  switch (field.conversion) {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      if (integral) appendInteger(out, field, *arg);
      return;
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
      if (kind == Kind::kFloat) appendFloat(out, field, arg->asFloat());
      return;
    case u'c':
      if (integral) {
        const auto c = kind == Kind::kSigned ? static_cast<char16_t>(arg->asSigned())
                                             : static_cast<char16_t>(arg->asUnsigned());
        appendText(out, field, std::u16string(1, c));
      }
      return;
    case u's':
    case u'S':
      if (kind == Kind::kWideText)
        appendText(out, field, std::u16string(arg->asWide()));
      else if (kind == Kind::kNarrowText)
        appendText(out, field, Utf8StringToWstring(arg->asNarrow()));
      return;
    default:
      return;
  }
}

std::u16string formatText(std::u16string_view format, std::span<const FormatArg> args) {
  std::u16string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != u'%') {
      out.push_back(format[i++]);
      continue;
    }
    const std::size_t start = i++;
    FieldFormat field;
    // An unfinished field is copied from its percent sign on, so "50%" comes out unchanged.
    if (!parseFieldFormat(format, i, field)) {
      out.append(format.substr(start));
      break;
    }
    if (field.conversion == u'%') {
      out.push_back(u'%');
    } else if (std::u16string_view(u"diuxXocsSfFeEgG").find(field.conversion) ==
               std::u16string_view::npos) {
      out.append(format.substr(start, i - start));
    } else {
      appendConversion(out, field, next < args.size() ? &args[next] : nullptr);
      // The argument is used up even if its kind did not fit, which keeps later fields aligned:
      // "%d %d" with a text and 7 gives " 7". "%%" and unknown conversions take no argument.
      ++next;
    }
  }
  return out;
}

}  // namespace

std::int32_t FormatWideArgs(char16_t* buffer, std::int32_t size, std::u16string_view format,
                            std::span<const FormatArg> args) {
  if (!buffer || size < 1) return 0;
  CopyWstringToBuffer(formatText(format, args), buffer, size);
  // Measured in the buffer after the copy, so the count reflects any truncation.
  return static_cast<std::int32_t>(std::char_traits<char16_t>::length(buffer));
}

}  // namespace quillon
