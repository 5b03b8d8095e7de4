#pragma once
// Evaluates a one-line arithmetic formula over doubles while parsing it (no syntax tree): numbers,
// variables, the constants "pi" and "e", 22 functions, + - * / % ^, parentheses and assignment
// ("name = sum"; "name =" alone removes the variable). The text is 8-bit and case-insensitive.
//
// Precedence, loosest first: assignment, sum (+ -), term (* / %), factor. A factor is an optional
// sign, a primary and at most one "^" with its own signed primary, so -2^2 is 4 and 2^3^2 is 8.
// Tokens after a complete expression are not examined ("2 3" is 2). Errors come back as a code
// (see Error) with a zero result; nothing is shown or logged.
//
// One evaluator per job and thread: it holds no shared state, allocates nothing and never throws,
// so the audio thread may use it. Texts over kMaxTextLength bytes are refused (Syntax error at
// the first byte that does not fit) rather than cut, so a shortened formula is never evaluated.

#include <array>
#include <cstdint>
#include <string_view>

namespace quillon {

class Evaluator {
 public:
  enum Error : std::int32_t {
    kOk = 0,
    kSyntaxError = 1,
    kUnbalancedParenthesis = 2,
    kDivisionByZero = 3,
    kUnknownVariable = 4,
    kTooManyVariables = 5,
    kUnknownFunction = 6,
    kWrongArgumentCount = 7,
    kMissingArgument = 8,
    kEmptyExpression = 9,
  };

  static constexpr std::int32_t kMaxVariables = 50;
  static constexpr std::size_t kMaxNameLength = 15;
  static constexpr std::size_t kMaxTokenLength = 31;
  static constexpr std::size_t kMaxTextLength = 499;

  struct ErrorRecord {
    std::int32_t code = kOk;
    // Offset in the text: the offending character, else the last character consumed (blanks
    // after the current token included); -1 for an empty text.
    std::int32_t position = 0;
    std::array<char, kMaxTokenLength + 1> token{};
  };

  Evaluator();
  virtual ~Evaluator() = default;

  // The error code; on success `result` and `assigned` (1 when the whole text was an assignment)
  // are set, on failure `result` is 0 and `assigned` is left alone. Variables assigned stay for
  // later calls.
  std::int32_t Evaluate(std::string_view text, double& result, std::int32_t& assigned);

  // Names are lower-cased and cut to kMaxNameLength characters. False, changing nothing, when
  // every entry holds another name.
  bool SetVariable(std::string_view name, double value);
  // A variable, else a constant of that name.
  bool GetVariable(std::string_view name, double& value) const;
  bool RemoveVariable(std::string_view name);
  void ClearVariables();

  const ErrorRecord& LastError() const { return lastError_; }
  // The fixed message of a code ("" for 0 and unknown codes).
  static const char* ErrorMessage(std::int32_t code);

 private:
  enum class Token : std::uint8_t { kEnd, kName, kDelimiter, kNumber };
  using Name = std::array<char, kMaxNameLength + 1>;
  struct Variable {
    Name name{};
    double value = 0.0;
  };

  // Each returns false once an error is recorded; the caller then stops.
  bool ScanToken();
  bool ParseAssignment(double& result, std::int32_t& assigned);
  bool ParseSum(double& result);
  bool ParseTerm(double& result);
  bool ParseFactor(double& result);
  bool ParseSignedPrimary(double& result);
  bool ParsePrimary(double& result);
  bool ParseCall(double& result);
  bool Fail(std::int32_t code);

  bool IsDelimiter(char c) const { return kind_ == Token::kDelimiter && token_[0] == c; }
  char NextSignificant() const { return text_[position_]; }
  double NumberValue() const;
  Variable* FindVariable(const Name& name);
  const Variable* FindVariable(const Name& name) const;

  std::array<Variable, kMaxVariables> variables_{};
  std::array<char, kMaxTextLength + 1> text_{};
  std::size_t position_ = 0;
  std::array<char, kMaxTokenLength + 1> token_{};
  Token kind_ = Token::kEnd;
  // The whole number token in text_ (token_ holds at most its first kMaxTokenLength characters).
  std::size_t numberStart_ = 0;
  std::size_t numberEnd_ = 0;
  ErrorRecord lastError_;
};

}  // namespace quillon
