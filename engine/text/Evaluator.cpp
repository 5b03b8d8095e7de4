/*
 * Evaluates arithmetic text by recursive descent, computing values while it parses. Evaluate makes
 * a lower-case copy in text_, and ScanToken cuts it into tokens, one at a time, in kind_ and
 * token_. Each Parse method expects its first token to be scanned already and, on success, leaves
 * the scanner on the token after its part; precedence follows from the nesting of sum, term,
 * factor and primary. An error is stored by Fail, and the false it returns ends every level above.
 * Variables outlive a call, so one expression can use what an earlier one assigned.
 */
#include "engine/text/Evaluator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace quillon {
namespace {

struct Constant {
  const char* name;
  double value;
};
constexpr Constant kConstants[] = {{"pi", 3.141592653589793}, {"e", 2.718281828459045}};

using Function = double (*)(double a, double b, double c);
// The function always receives three values and ignores the spare ones; ParseCall requires exactly
// the number of arguments given here.
struct FunctionRow {
  const char* name;
  std::int32_t arguments;
  Function function;
};

// Searched in this order.
constexpr FunctionRow kFunctions[] = {
    {"sin", 1, [](double a, double, double) { return std::sin(a); }},
    {"cos", 1, [](double a, double, double) { return std::cos(a); }},
    {"tan", 1, [](double a, double, double) { return std::tan(a); }},
    {"asin", 1, [](double a, double, double) { return std::asin(a); }},
    {"acos", 1, [](double a, double, double) { return std::acos(a); }},
    {"atan", 1, [](double a, double, double) { return std::atan(a); }},
    {"sinh", 1, [](double a, double, double) { return std::sinh(a); }},
    {"cosh", 1, [](double a, double, double) { return std::cosh(a); }},
    {"tanh", 1, [](double a, double, double) { return std::tanh(a); }},
    {"exp", 1, [](double a, double, double) { return std::exp(a); }},
    {"log", 1, [](double a, double, double) { return std::log(a); }},
    {"log10", 1, [](double a, double, double) { return std::log10(a); }},
    {"sqrt", 1, [](double a, double, double) { return std::sqrt(a); }},
    {"floor", 1, [](double a, double, double) { return std::floor(a); }},
    {"ceil", 1, [](double a, double, double) { return std::ceil(a); }},
    {"abs", 1, [](double a, double, double) { return std::fabs(a); }},
    {"hypot", 2, [](double a, double b, double) { return std::hypot(a, b); }},
    {"deg", 1, [](double a, double, double) { return a * 180 * 0.3183098861837907; }},
    {"rad", 1,
     [](double a, double, double) { return a * 3.141592653589793 * 0.005555555555555556; }},
    {"sgn", 1, [](double a, double, double) { return a < 0 ? -1.0 : 1.0; }},
    {"min", 2, [](double a, double b, double) { return a > b ? b : a; }},
    {"max", 2, [](double a, double b, double) { return b > a ? b : a; }},
};

// Indexed by error code, so the order must match the code numbers.
constexpr const char* kMessages[] = {
    "",
    "Syntax error",
    "Unbalanced parenthesis",
    "Division by zero",
    "Unknown variable",
    "Maximum variables exceeded",
    "Unrecognised funtion",
    "Wrong number of arguments to funtion",
    "Missing an argument",
    "Empty expression",
};

// ASCII only, whatever the locale: bytes from 0x80 up stay as they are (and are then refused).
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Capitals need no test because the text is lowered before scanning.
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

template <std::size_t N>
void CopyCut(std::array<char, N>& to, std::string_view from) {
  const std::size_t n = std::min(from.size(), N - 1);
  std::memcpy(to.data(), from.data(), n);
  to[n] = '\0';
}

// The stored form of a variable name: lower case, at most 15 characters, a C string.
std::array<char, Evaluator::kMaxNameLength + 1> StoredName(std::string_view name) {
  // Filled with zeros, so the unused tail ends the string.
  std::array<char, Evaluator::kMaxNameLength + 1> stored{};
  name = name.substr(0, std::min(name.find('\0'), Evaluator::kMaxNameLength));
  std::transform(name.begin(), name.end(), stored.begin(), Lower);
  return stored;
}

}  // namespace

Evaluator::Evaluator() { ClearVariables(); }

const char* Evaluator::ErrorMessage(std::int32_t code) {
  return code >= 0 && code < static_cast<std::int32_t>(std::size(kMessages)) ? kMessages[code] : "";
}

// On failure result is 0 and assigned keeps what the caller had in it. On success lastError_ is
// not reset, so only the returned code tells whether this call failed.
std::int32_t Evaluator::Evaluate(std::string_view text, double& result, std::int32_t& assigned) {
  result = 0.0;
  // A NUL is the scanner's end mark, so the text is cut at the first one.
  text = text.substr(0, text.find('\0'));
  const std::size_t n = std::min(text.size(), kMaxTextLength);
  std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), text_.begin(), Lower);
  text_[n] = '\0';
  position_ = 0;
  kind_ = Token::kEnd;
  token_[0] = '\0';
  if (text.size() > kMaxTextLength) {
    // Fail subtracts 1, so the reported position is kMaxTextLength, the first character that did
    // not fit.
    position_ = kMaxTextLength + 1;
    Fail(kSyntaxError);
    return lastError_.code;
  }
  if (!ScanToken()) return lastError_.code;
  if (kind_ == Token::kEnd) {
    Fail(kEmptyExpression);
    return lastError_.code;
  }
  double value = 0.0;
  std::int32_t wasAssignment = 0;
  if (!ParseAssignment(value, wasAssignment)) return lastError_.code;
  result = value;
  assigned = wasAssignment;
  return kOk;
}

// The result is always false, so callers can return it directly. The scanner has already moved
// past the token and the blanks after it, hence the minus 1: for "2 $" the bad character is
// reported at position 2.
bool Evaluator::Fail(std::int32_t code) {
  lastError_.code = code;
  lastError_.position = static_cast<std::int32_t>(position_) - 1;
  lastError_.token = token_;
  return false;
}

// Reaching the end of the text succeeds with kEnd, and scanning again there gives kEnd again.
// False means a character that can start no token.
bool Evaluator::ScanToken() {
  kind_ = Token::kEnd;
  token_[0] = '\0';
  while (IsBlank(text_[position_])) ++position_;
  const std::size_t start = position_;
  const char c = text_[start];
  // Must come before strchr, which also finds the terminating NUL and would take the end for a
  // delimiter.
  if (c == '\0') return true;
  if (std::strchr("+-*/%^(),=", c)) {
    kind_ = Token::kDelimiter;
    ++position_;
  } else if (IsDigit(c) || c == '.') {
    // There is no exponent form: "2e3" scans as the number 2 and then the name e3.
    kind_ = Token::kNumber;
    while (IsDigit(text_[position_]) || text_[position_] == '.') ++position_;
    // token_ may hold a shortened copy, so NumberValue reads the digits from text_ between these
    // two marks.
    numberStart_ = start;
    numberEnd_ = position_;
  } else if (IsNameStart(c)) {
    kind_ = Token::kName;
    while (IsNameChar(text_[position_])) ++position_;
  } else {
    // Stepping over the character first makes Fail report its position.
    ++position_;
    CopyCut(token_, {&text_[start], 1});
    return Fail(kSyntaxError);
  }
  // Names are cut to the length used for storing, so names that differ only beyond it mean the
  // same variable.
  const std::size_t cut = kind_ == Token::kName ? kMaxNameLength : kMaxTokenLength;
  CopyCut(token_, {&text_[start], std::min(position_ - start, cut)});
  while (IsBlank(text_[position_])) ++position_;
  return true;
}

double Evaluator::NumberValue() const {
  // Digits and points only: the longest decimal prefix counts ("1.2.3" is 1.2, "." is 0), read
  // in the C locale whatever the host has set.
  const char* first = &text_[numberStart_];
  const char* last = &text_[numberEnd_];
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  // from_chars leaves value unchanged here and does not say whether the number was too large or
  // too small, so the digits before the point decide.
  if (error == std::errc::result_out_of_range) {
    // Too many digits before the point overflow to infinity; after it, the value is 0.
    const bool large =
        std::any_of(first, std::find(first, last, '.'), [](char d) { return d != '0'; });
    return large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  // A lone point has no digits to convert and gives 0.
  return error == std::errc() ? value : 0.0;
}

// Looks one character beyond the name for "=" before choosing, so nothing has to be scanned twice.
// As ParsePrimary and ParseCall come back here, an assignment can stand inside parentheses or an
// argument: "(a=2)*a" stores 2 and gives 4.
bool Evaluator::ParseAssignment(double& result, std::int32_t& assigned) {
  if (kind_ != Token::kName || NextSignificant() != '=') {
    assigned = 0;
    return ParseSum(result);
  }
  assigned = 1;
  // Copied now because the next scan overwrites token_.
  const Name target = StoredName(token_.data());
  // The first scan reaches the "=", the second the start of the value.
  if (!ScanToken() || !ScanToken()) return false;
  // "a=" with nothing after it removes the variable and succeeds with 0, even when there was no
  // such variable.
  if (kind_ == Token::kEnd) {
    RemoveVariable(target.data());
    result = 0.0;
    return true;
  }
  // A failing right side returns before the store, so the variable keeps its old value.
  if (!ParseSum(result)) return false;
  // The name is not empty here, so a refusal means the table is full.
  return SetVariable(target.data(), result) || Fail(kTooManyVariables);
}

// The loop folds from the left: "10-4-3" is (10-4)-3 = 3.
bool Evaluator::ParseSum(double& result) {
  if (!ParseTerm(result)) return false;
  while (IsDelimiter('+') || IsDelimiter('-')) {
    // Saved before ScanToken replaces token_ with the right operand.
    const char op = token_[0];
    double right = 0.0;
    if (!ScanToken() || !ParseTerm(right)) return false;
    result = op == '+' ? result + right : result - right;
  }
  return true;
}

// The three operators share one level and fold from the left: "7%4*2" is 3 * 2 = 6.
bool Evaluator::ParseTerm(double& result) {
  if (!ParseFactor(result)) return false;
  while (IsDelimiter('*') || IsDelimiter('/') || IsDelimiter('%')) {
    const char op = token_[0];
    double right = 0.0;
    if (!ScanToken() || !ParseFactor(right)) return false;
    if (op == '*') {
      result *= right;
      continue;
    }
    // Covers "%" as well as "/", and negative zero too, since it compares equal to 0.
    if (right == 0.0) return Fail(kDivisionByZero);
    // fmod keeps the sign of the left operand: "-7%4" is -3.
    result = op == '/' ? result / right : std::fmod(result, right);
  }
  return true;
}

// Signs belong to the operands and bind tighter than the power: "-2^2" is 4 and "2^-1" is 0.5.
bool Evaluator::ParseFactor(double& result) {
  if (!ParseSignedPrimary(result)) return false;
  if (!IsDelimiter('^')) return true;
  double exponent = 0.0;
  if (!ScanToken() || !ParseSignedPrimary(exponent)) return false;
  result = std::pow(result, exponent);
  return true;
}

// Takes at most one sign. "2--3" is 5, because the first minus belongs to the sum, but "--3" ends
// as a syntax error in ParsePrimary.
bool Evaluator::ParseSignedPrimary(double& result) {
  const bool negative = IsDelimiter('-');
  if ((negative || IsDelimiter('+')) && !ScanToken()) return false;
  if (!ParsePrimary(result)) return false;
  if (negative) result = -result;
  return true;
}

bool Evaluator::ParsePrimary(double& result) {
  switch (kind_) {
    case Token::kNumber:
      result = NumberValue();
      return ScanToken();
    case Token::kName:
      // A name before "(" is looked up only among the functions, even when a variable has the same
      // name.
      if (NextSignificant() == '(') return ParseCall(result);
      if (!GetVariable(token_.data(), result)) return Fail(kUnknownVariable);
      return ScanToken();
    case Token::kDelimiter:
      if (IsDelimiter('(')) {
        if (!ScanToken()) return false;
        if (IsDelimiter(')')) return Fail(kMissingArgument);
        // Dropped on purpose of scope: Evaluate reports only an assignment at the outermost level,
        // so "(a=2)" stores a but is reported as 0.
        std::int32_t assigned = 0;
        if (!ParseAssignment(result, assigned)) return false;
        if (!IsDelimiter(')')) return Fail(kUnbalancedParenthesis);
        return ScanToken();
      }
      break;
    case Token::kEnd:
      break;
  }
  // Reached by an operator or closing parenthesis where a value should start, and by a text that
  // ends too early, such as "2+".
  return Fail(kSyntaxError);
}

bool Evaluator::ParseCall(double& result) {
  const auto* row =
      std::find_if(std::begin(kFunctions), std::end(kFunctions),
                   [&](const FunctionRow& f) { return token_.data() == std::string_view(f.name); });
  if (row == std::end(kFunctions)) return Fail(kUnknownFunction);
  double arguments[3] = {};
  std::int32_t count = 0;
  if (!ScanToken()) return false;  // the "("
  do {
    // Moves past the "(" in the first round and past the comma in later ones.
    if (!ScanToken()) return false;
    if (IsDelimiter(')') || IsDelimiter(',')) return Fail(kMissingArgument);
    std::int32_t assigned = 0;
    // The count < 3 test below keeps this index inside the array. With a fourth argument the loop
    // stops at 3, which matches no row and is reported as a wrong count.
    if (!ParseAssignment(arguments[count++], assigned)) return false;
  } while (IsDelimiter(',') && count < 3);
  // Normally the ")"; whatever it is, it is passed over, so a missing one at the end is accepted.
  if (!ScanToken()) return false;
  // Checked after the arguments were evaluated, so variables assigned inside them have already
  // changed.
  if (count != row->arguments) {
    // Puts the function name back in token_, as Fail reports that token.
    CopyCut(token_, row->name);
    return Fail(kWrongArgumentCount);
  }
  result = row->function(arguments[0], arguments[1], arguments[2]);
  return true;
}

Evaluator::Variable* Evaluator::FindVariable(const Name& name) {
  const auto it = std::find_if(variables_.begin(), variables_.end(), [&](const Variable& v) {
    // An empty name marks a free entry, which must not match.
    return v.name[0] != '\0' && std::strcmp(v.name.data(), name.data()) == 0;
  });
  return it == variables_.end() ? nullptr : &*it;
}

const Evaluator::Variable* Evaluator::FindVariable(const Name& name) const {
  // The search itself writes nothing, so dropping const here changes no variable.
  return const_cast<Evaluator*>(this)->FindVariable(name);
}

bool Evaluator::SetVariable(std::string_view name, double value) {
  const Name stored = StoredName(name);
  // An empty name would leave the entry looking free.
  if (stored[0] == '\0') return false;
  // An entry holding the name wins over an earlier free one, so a name never lives twice and a
  // removal cannot bring back an older value.
  Variable* entry = FindVariable(stored);
  if (!entry) {
    const auto free = std::find_if(variables_.begin(), variables_.end(),
                                   [](const Variable& v) { return v.name[0] == '\0'; });
    // A full table refuses only new names; existing ones were found above and can still be
    // updated.
    if (free == variables_.end()) return false;
    entry = &*free;
    entry->name = stored;
  }
  entry->value = value;
  return true;
}

bool Evaluator::GetVariable(std::string_view name, double& value) const {
  const Name stored = StoredName(name);
  if (const Variable* v = FindVariable(stored)) {
    value = v->value;
    return true;
  }
  // Searched after the variables, so "pi=3" hides the constant and "pi=" brings it back.
  for (const Constant& c : kConstants) {
    if (std::strcmp(c.name, stored.data()) == 0) {
      value = c.value;
      return true;
    }
  }
  return false;
}

bool Evaluator::RemoveVariable(std::string_view name) {
  // Constants are not in the table, so removing one returns false. Clearing an entry empties its
  // name and frees it for SetVariable.
  Variable* v = FindVariable(StoredName(name));
  if (!v) return false;
  *v = Variable{};
  return true;
}

void Evaluator::ClearVariables() { variables_.fill(Variable{}); }

}  // namespace quillon
