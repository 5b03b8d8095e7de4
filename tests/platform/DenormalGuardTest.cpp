#include "platform/dsp/DenormalGuard.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace quillon::platform {
namespace {

// The empty asm hides the operands, so the product is computed at run time under MXCSR.
float Multiply(float a, float b) {
  asm volatile("" : "+x"(a), "+x"(b));
  return a * b;
}

constexpr std::uint32_t kModeBits = DenormalGuard::kFlushToZero | DenormalGuard::kDenormalsAreZero;
constexpr std::uint32_t kRoundTowardZero = 0x6000;  // MXCSR rounding control = 11

// Sets a recognisable MXCSR for the test and puts the original back afterwards.
class DenormalGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = _mm_getcsr();
    _mm_setcsr((original_ & ~kModeBits) | kRoundTowardZero);
    before_ = _mm_getcsr();
  }
  void TearDown() override { _mm_setcsr(original_); }

  std::uint32_t original_ = 0, before_ = 0;
};

TEST_F(DenormalGuardTest, DenormalResultsAndInputsAreZeroInsideTheScope) {
  const float tiny = FLT_MIN / 4;                                      // a denormal
  ASSERT_EQ(std::fpclassify(Multiply(FLT_MIN, 0.25f)), FP_SUBNORMAL);  // no guard: kept
  {
    DenormalGuard guard;
    EXPECT_EQ(Multiply(FLT_MIN, 0.25f), 0.0f);           // FTZ: the denormal product flushes
    EXPECT_EQ(Multiply(tiny, 4.0f), 0.0f);               // DAZ: a denormal operand reads as zero
    EXPECT_EQ(Multiply(FLT_MIN, 2.0f), FLT_MIN * 2.0f);  // normal numbers untouched
  }
  EXPECT_EQ(Multiply(tiny, 4.0f), FLT_MIN);
}

TEST_F(DenormalGuardTest, RestoresTheSavedModeOnEveryExit) {
  {
    DenormalGuard outer;
    {
      DenormalGuard inner;
      EXPECT_EQ(_mm_getcsr() & kModeBits, kModeBits);
    }
    EXPECT_EQ(_mm_getcsr(), before_ | kModeBits);  // the inner guard put back the outer's mode
  }
  EXPECT_EQ(_mm_getcsr(), before_);

  EXPECT_THROW(
      {
        DenormalGuard guard;
        throw std::runtime_error("leaves the block");
      },
      std::runtime_error);
  EXPECT_EQ(_mm_getcsr(), before_);
}

}  // namespace
}  // namespace quillon::platform
