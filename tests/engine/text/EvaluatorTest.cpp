/*
 * Checks the formula evaluator in two ways: a table of single expressions run by one parameterised
 * test, and separate tests for what spans calls or strains the limits. A table row gets a fresh
 * Evaluator holding only x = 2.5, so rows cannot see one another's variables. The later tests keep
 * one evaluator over many calls to follow variables being set, hidden, removed and refused.
 * Evaluate returns 0 or an error code, and the details of a failure are then read through
 * LastError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/text/Evaluator.h"

namespace quillon {
namespace {
namespace evaluator_test {

constexpr double kPi = std::numbers::pi;

// One formula with its expected outcome. Rows are filled by position, so a new field belongs at
// the end with a default, or the existing rows shift. Failing rows expect a result of 0, not an
// untouched one.
struct Row {
  const char* text;
  std::int32_t code;
  double result;
  // 1 only when the formula as a whole is an assignment: "a = 3" gives 1, but "(a=2)*a" gives 0
  // although it does set a. Compared on success only.
  std::int32_t assigned = 0;
  // The marker cannot be -1, because -1 is the real position reported for an empty text.
  std::int32_t position = -2;  // -2: not checked
  // Null means that the token is not compared.
  const char* token = nullptr;
};

// The test framework finds this by argument-dependent lookup, so it must stay in the namespace of
// Row. Without it a failing row would be printed as raw bytes instead of its formula.
void PrintTo(const Row& row, std::ostream* os) { *os << '"' << row.text << '"'; }

class EvaluatorTable : public testing::TestWithParam<Row> {};

TEST_P(EvaluatorTable, GivesCodeResultAssignmentAndErrorPlace) {
  const Row& row = GetParam();
  Evaluator evaluator;
  evaluator.SetVariable("x", 2.5);
  // 123 and 99 are values that no row expects, so they show whether Evaluate wrote its outputs. A
  // failing row must turn 123 into 0 and keep the 99.
  double result = 123.0;
  std::int32_t assigned = 99;
  const std::int32_t code = evaluator.Evaluate(row.text, result, assigned);
  EXPECT_EQ(code, row.code);
  EXPECT_DOUBLE_EQ(result, row.result);
  EXPECT_EQ(assigned, row.code == 0 ? row.assigned : 99) << "a failure leaves `assigned` alone";
  // LastError is compared only after a failure; the table demands nothing of it after a success.
  if (row.code == 0) return;
  EXPECT_EQ(evaluator.LastError().code, row.code);
  if (row.position != -2) {
    EXPECT_EQ(evaluator.LastError().position, row.position);
  }
  if (row.token) {
    EXPECT_STREQ(evaluator.LastError().token.data(), row.token);
  }
}

// Some rows show rules that differ from common algebra. The sign binds tighter than the power, so
// "-2^2" is (-2)^2 = 4. Only one power is applied, so "2^3^2" gives 2^3 = 8 and the rest is left
// over. "1e5" reads 1 and leaves "e5". A call may lack its closing parenthesis, as in "sin(0", but
// a plain group may not: "(1" gives code 2. Positions are zero-based byte offsets, so three blanks
// report 2, the last byte.
INSTANTIATE_TEST_SUITE_P(
    Expressions, EvaluatorTable,
    testing::Values(
        // The default wave-shaper formula, lower-cased, so PI is the constant.
        Row{"5 * sin(x/PI)", 0, 5 * std::sin(2.5 / kPi)},
        // Precedence and associativity.
        Row{"1+2*3", 0, 7}, Row{"(1+2)*3", 0, 9}, Row{"10-4-3", 0, 3}, Row{"64/4/2", 0, 8},
        Row{"2*3^2", 0, 18}, Row{"-2^2", 0, 4}, Row{"2^3^2", 0, 8}, Row{"2^-1", 0, 0.5},
        Row{"2*-3", 0, -6}, Row{"1 - -2", 0, 3}, Row{"+4", 0, 4},
        // Floating remainder takes the sign of the left operand.
        Row{"7 % -3", 0, 1}, Row{"-7 % 3", 0, -1}, Row{"7.5 % 2", 0, 1.5},
        // Numbers: no exponent form, a second point ends the number, "." alone is 0.
        Row{"1.2.3", 0, 1.2}, Row{".", 0, 0}, Row{"5.", 0, 5}, Row{".5*4", 0, 2}, Row{"1e5", 0, 1},
        Row{"2*1e5", 0, 2},
        // Tokens after a complete expression are not examined.
        Row{"2 3", 0, 2}, Row{"1)", 0, 1}, Row{"sin(0", 0, 0},
        // Assignment, also inside parentheses.
        Row{"a = 3", 0, 3, 1}, Row{"(a=2)*a", 0, 4, 0}, Row{"a = 2 + x", 0, 4.5, 1},
        Row{"a =", 0, 0, 1},
        // Every function of the table, and the two constants.
        Row{"sin(0.5)", 0, std::sin(0.5)}, Row{"cos(0.5)", 0, std::cos(0.5)},
        Row{"tan(0.5)", 0, std::tan(0.5)}, Row{"asin(0.5)", 0, kPi / 6},
        Row{"acos(0.5)", 0, kPi / 3}, Row{"atan(1)", 0, kPi / 4},
        Row{"sinh(1)", 0, (std::numbers::e - 1 / std::numbers::e) / 2},
        Row{"cosh(1)", 0, (std::numbers::e + 1 / std::numbers::e) / 2},
        Row{"tanh(0.5)", 0, std::tanh(0.5)}, Row{"exp(1)", 0, std::numbers::e}, Row{"log(e)", 0, 1},
        Row{"log10(1000)", 0, 3}, Row{"sqrt(16)", 0, 4}, Row{"floor(-2.5)", 0, -3},
        Row{"ceil(-2.5)", 0, -2}, Row{"abs(-3)", 0, 3}, Row{"hypot(3, 4)", 0, 5},
        Row{"deg(pi)", 0, 180}, Row{"rad(90)", 0, kPi / 2}, Row{"sgn(0)", 0, 1},
        Row{"sgn(-0.1)", 0, -1}, Row{"min(1,2)", 0, 1}, Row{"min(2,1)", 0, 1},
        Row{"max(1,2)", 0, 2}, Row{"max(2,1)", 0, 2}, Row{"SIN(Pi/2) + E", 0, 1 + std::numbers::e},
        // Errors.
        Row{"", 9, 0, 0, -1}, Row{"   ", 9, 0, 0, 2}, Row{"1/0", 3, 0}, Row{"1 % 0", 3, 0},
        Row{"1/(1-1)", 3, 0}, Row{"max(1,2,3,4)", 7, 0, 0, -2, "max"}, Row{"sin(1,2)", 7, 0},
        Row{"sin()", 8, 0, 0, 4}, Row{"sin(,1)", 8, 0}, Row{"()", 8, 0}, Row{"(1", 2, 0, 0, 1},
        Row{"foo(1)", 6, 0, 0, -2, "foo"}, Row{"foo", 4, 0, 0, 2, "foo"}, Row{"1 +", 1, 0, 0, 2},
        Row{"2 $ 3", 1, 0, 0, 2, "$"}, Row{"*2", 1, 0}, Row{"--1", 1, 0},
        Row{"1 + \xc3\xa9", 1, 0, 0, 4}));

// The calls build on one another, so their order matters: an assignment in one call is read by the
// next, and an assignment with nothing after the sign removes the name.
TEST(Evaluator, VariablesLiveAcrossCallsUntilRemoved) {
  Evaluator evaluator;
  double result = 0;
  std::int32_t assigned = 0;
  ASSERT_EQ(evaluator.Evaluate("a = 3", result, assigned), 0);
  EXPECT_EQ(evaluator.Evaluate("a * 2", result, assigned), 0);
  EXPECT_EQ(result, 6);
  // A success that assigns nothing writes 0 here, clearing the 1 left by the call before.
  EXPECT_EQ(assigned, 0);
  EXPECT_EQ(evaluator.Evaluate("a =", result, assigned), 0);
  EXPECT_EQ(assigned, 1);
  // Reading the removed name is an error; it does not count as 0.
  EXPECT_EQ(evaluator.Evaluate("a", result, assigned), Evaluator::kUnknownVariable);

  // A variable named like a constant hides it; removed, the constant shows again.
  EXPECT_EQ(evaluator.Evaluate("pi = 3", result, assigned), 0);
  EXPECT_EQ(evaluator.Evaluate("pi", result, assigned), 0);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(evaluator.Evaluate("pi =", result, assigned), 0);
  EXPECT_EQ(evaluator.Evaluate("pi", result, assigned), 0);
  EXPECT_DOUBLE_EQ(result, kPi);

  // Names are cut to 15 characters.
  EXPECT_EQ(evaluator.Evaluate("abcdefghijklmnopq = 7", result, assigned), 0);
  // Both names shorten to "abcdefghijklmno", so this reads the 7 stored above and gives 7 + 1 = 8.
  EXPECT_EQ(evaluator.Evaluate("abcdefghijklmnopr + 1", result, assigned), 0);
  EXPECT_EQ(result, 8);
}

// Removing a while b is held must not make the later "b = 5" add a second b. If it did, "b ="
// would take away only one of them and the older 2 would show again.
TEST(Evaluator, ARemovedVariableDoesNotBringBackAnOlderValue) {
  Evaluator evaluator;
  double result = 0;
  std::int32_t assigned = 0;
  for (const char* text : {"a = 1", "b = 2", "a =", "b = 5", "b ="})
    ASSERT_EQ(evaluator.Evaluate(text, result, assigned), 0) << text;
  EXPECT_EQ(evaluator.Evaluate("b", result, assigned), Evaluator::kUnknownVariable);
}

TEST(Evaluator, HoldsFiftyVariablesAndRefusesTheFiftyFirst) {
  Evaluator evaluator;
  // Fills the store with v0 to v49, each holding its own number. The assertion stops the test at
  // the first refusal, since the checks below need a full store.
  for (int i = 0; i < Evaluator::kMaxVariables; ++i)
    ASSERT_TRUE(evaluator.SetVariable("v" + std::to_string(i), i)) << i;
  EXPECT_FALSE(evaluator.SetVariable("w", 1));
  EXPECT_TRUE(evaluator.SetVariable("v7", 70)) << "a held name is overwritten";
  double result = 0;
  // A value that Evaluate does not write itself, so the check below shows that the refused
  // assignment left it alone.
  std::int32_t assigned = 5;
  EXPECT_EQ(evaluator.Evaluate("w = 1", result, assigned), Evaluator::kTooManyVariables);
  EXPECT_EQ(assigned, 5);
  EXPECT_EQ(evaluator.Evaluate("v7 + v49", result, assigned), 0);
  // 70 from the overwritten v7 plus the original 49 of v49.
  EXPECT_EQ(result, 119);
  // Messages are compared letter by letter, so a change in their wording or spelling has to be
  // made here as well.
  EXPECT_STREQ(Evaluator::ErrorMessage(Evaluator::kTooManyVariables), "Maximum variables exceeded");
  EXPECT_STREQ(Evaluator::ErrorMessage(Evaluator::kUnknownFunction), "Unrecognised funtion");
  EXPECT_STREQ(Evaluator::ErrorMessage(Evaluator::kWrongArgumentCount),
               "Wrong number of arguments to funtion");
}

TEST(Evaluator, OutsizedTextsAndTokensNeitherOverrunNorCrash) {
  Evaluator evaluator;
  double result = 0;
  std::int32_t assigned = 0;

  // 499 bytes fit; one more is refused rather than cut into another formula.
  std::string sum = "1";
  while (sum.size() < Evaluator::kMaxTextLength) sum += "+1";
  // One byte plus 249 times "+1" makes exactly 499, which adds up to 250. The loop grows by two,
  // so it meets the limit only because the limit is odd.
  ASSERT_EQ(sum.size(), Evaluator::kMaxTextLength);
  EXPECT_EQ(evaluator.Evaluate(sum, result, assigned), 0);
  EXPECT_EQ(result, 250);
  // These 601 bytes would still give 250 if they were cut at the limit, so the error code proves
  // that the text was refused.
  EXPECT_EQ(evaluator.Evaluate(sum + "+1" + std::string(100, ' '), result, assigned),
            Evaluator::kSyntaxError);
  EXPECT_EQ(evaluator.LastError().position, 499);
  // The failure replaced the 250 of the call before with 0.
  EXPECT_EQ(result, 0);

  // A number of 40 digits keeps its value although its token text is cut.
  EXPECT_EQ(evaluator.Evaluate("1234567890123456789012345678901234567890 / 1e", result, assigned),
            0);
  // The divisor "1e" reads as 1 because numbers have no exponent form, so the quotient is the long
  // number itself.
  EXPECT_DOUBLE_EQ(result, 1.234567890123456789e39);
  // 400 nines lie beyond the range of a double; the outcome is infinity with code 0, not an error.
  EXPECT_EQ(evaluator.Evaluate(std::string(400, '9'), result, assigned), 0);
  EXPECT_TRUE(std::isinf(result));

  // Nesting as deep as the text allows evaluates; deeper is an error, never a stack overflow.
  std::string deep(249, '(');
  // 249 opening and 249 closing parentheses around one digit fill the 499 bytes exactly.
  deep.append("1").append(249, ')');
  EXPECT_EQ(evaluator.Evaluate(deep, result, assigned), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(evaluator.Evaluate(std::string(499, '('), result, assigned), Evaluator::kSyntaxError);
  // This text is also over the length limit, while the 499 parentheses above fit and fail on their
  // syntax.
  EXPECT_EQ(evaluator.Evaluate(std::string(5000, '('), result, assigned), Evaluator::kSyntaxError);

  // The text ends at a zero byte.
  EXPECT_EQ(evaluator.Evaluate(std::string("2\0+$", 4), result, assigned), 0);
  // The explicit length of 4 keeps the zero byte and the "+$" behind it in the string. Were they
  // read, the "$" would make this a syntax error.
  EXPECT_EQ(result, 2);
}

}  // namespace evaluator_test
}  // namespace
}  // namespace quillon
