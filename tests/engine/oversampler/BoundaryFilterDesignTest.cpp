// The boundary filters' design against the classical equations: the elliptic low-pass at every
// order up to 10 (pass-band ripple, the gain at the cutoff, the stop-band attenuation the degree
// equation gives, computed here by the nome series), the Jacobi functions behind it, and the
// windowed-sinc FIR with its polyphase layout.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "engine/oversampler/EllipticLowPass.h"
#include "engine/oversampler/SincFir.h"

namespace quillon::test::filter_design {
namespace {

constexpr double kPi = std::numbers::pi;

double GainDb(const EllipticDesign& d, double f) {
  const std::complex<double> z = std::polar(1.0, -2.0 * kPi * f);  // z^-1
  std::complex<double> h = 1.0;
  for (const BiquadCoefficients& q : d.stages)
    h *= (q.b0 + q.b1 * z + q.b2 * z * z) / (1.0 + q.a1 * z + q.a2 * z * z);
  return 20.0 * std::log10(std::abs(h));
}

// The stop-band attenuation an elliptic filter of this order, ripple and selectivity k reaches:
// k1 from the nome q1 = q^N, q = exp(-pi K'/K).
double ClassicalStopbandDb(int order, double rippleDb, double k) {
  const double q =
      std::exp(-kPi * std::comp_ellint_1(std::sqrt(1 - k * k)) / std::comp_ellint_1(k));
  const double q1 = std::pow(q, order);
  double k1 = 4.0 * std::sqrt(q1);
  for (int m = 1; m < 30; ++m)
    k1 *= std::pow((1 + std::pow(q1, 2 * m)) / (1 + std::pow(q1, 2 * m - 1)), 4);
  const double ep2 = std::pow(10.0, rippleDb / 10.0) - 1.0;
  return 10.0 * std::log10(1.0 + ep2 / (k1 * k1));
}

struct DesignCase {
  int order;
  int factor;
};

class EllipticDesignTest : public testing::TestWithParam<DesignCase> {};

// As the boundary filters use it: the pass band ends at 0.46 and the stop band starts at 0.5 of
// the lower rate, 1 dB ripple, designed at rate 1.
TEST_P(EllipticDesignTest, MeetsTheClassicalEquations) {
  const auto [order, factor] = GetParam();
  const double fc = 0.46 / factor, fs = 0.5 / factor, ripple = 1.0;
  const EllipticDesign d = DesignEllipticLowPass(order, 1.0, fc, ripple, fs);
  ASSERT_EQ(d.stages.size(), static_cast<std::size_t>((order + 1) / 2));
  for (const BiquadCoefficients& q : d.stages) {  // poles inside the unit circle
    EXPECT_LT(std::abs(q.a2), 1.0);
    EXPECT_LT(std::abs(q.a1), 1.0 + q.a2);
  }
  EXPECT_NEAR(GainDb(d, 0.0), 0.0, 1e-9);
  // The pass band lies within the ripple below its peak, which an even order reaches at
  // the ripple's top since its gain at DC is 1.
  const double peak = order % 2 == 0 ? ripple : 0.0;
  double low = 1e9, high = -1e9;
  for (int i = 0; i <= 2000; ++i) {
    const double g = GainDb(d, fc * i / 2000.0);
    low = std::min(low, g);
    high = std::max(high, g);
  }
  EXPECT_NEAR(high, peak, 1e-3);
  EXPECT_NEAR(low, peak - ripple, 1e-3);
  EXPECT_NEAR(GainDb(d, fc), peak - ripple, 1e-6);
  // The stop band stays the classical attenuation below the peak, and touches it.
  const double classical =
      ClassicalStopbandDb(order, ripple, std::tan(kPi * fc) / std::tan(kPi * fs));
  EXPECT_NEAR(d.stopbandDb, classical, 1e-6 * classical);
  double worst = -1e9;
  for (int i = 0; i <= 4000; ++i) worst = std::max(worst, GainDb(d, fs + (0.5 - fs) * i / 4000.0));
  EXPECT_LE(worst, peak - classical + 1e-6);
  EXPECT_NEAR(worst, peak - classical, 0.05);
}

std::vector<DesignCase> AllOrders() {
  std::vector<DesignCase> cases;
  for (int order = 1; order <= 10; ++order)
    for (int factor : {2, 4, 8, 32}) cases.push_back({order, factor});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(OrdersAndFactors, EllipticDesignTest, testing::ValuesIn(AllOrders()),
                         [](const auto& info) {
                           return "Order" + std::to_string(info.param.order) + "AtX" +
                                  std::to_string(info.param.factor);
                         });

TEST(EllipticDesign, ImpossibleSpecificationsGiveNoStages) {
  EXPECT_TRUE(DesignEllipticLowPass(0, 1.0, 0.2, 1.0, 0.3).stages.empty());
  EXPECT_TRUE(DesignEllipticLowPass(5, 1.0, 0.3, 1.0, 0.2).stages.empty());  // stop below pass
  EXPECT_TRUE(DesignEllipticLowPass(5, 1.0, 0.2, 1.0, 0.5).stages.empty());  // stop at Nyquist
  EXPECT_TRUE(DesignEllipticLowPass(5, 1.0, 0.2, 0.0, 0.3).stages.empty());
  EXPECT_TRUE(DesignEllipticLowPass(5, 1.0, std::nan(""), 1.0, 0.3).stages.empty());
}

TEST(JacobiFunctions, MeetTheirIdentitiesAndSpecialValues) {
  for (double k : {0.0, 0.3, 0.9, 0.999}) {
    const double bigK = std::comp_ellint_1(k), kp = std::sqrt(1 - k * k);
    for (double u : {-1.3, 0.2, 0.7, 2.5}) {
      const JacobiValues j = Jacobi(u, k);
      EXPECT_NEAR(j.sn * j.sn + j.cn * j.cn, 1.0, 1e-12);
      EXPECT_NEAR(j.dn * j.dn + k * k * j.sn * j.sn, 1.0, 1e-12);
      // sn inverts the incomplete integral of the first kind.
      if (std::abs(u) < bigK) {
        EXPECT_NEAR(std::ellint_1(k, std::asin(j.sn)), u, 1e-9);
      }
    }
    EXPECT_NEAR(Jacobi(bigK, k).sn, 1.0, 1e-12);
    EXPECT_NEAR(Jacobi(bigK / 2, k).cn, std::sqrt(kp / (1 + kp)), 1e-12);
  }
  EXPECT_NEAR(Jacobi(0.7, 0.0).sn, std::sin(0.7), 1e-15);
}

TEST(SincFir, TapsFollowTheHannWindowedSinc) {
  constexpr int kTaps = 24;
  std::vector<float> h(kTaps);
  DesignSincFir(0.125, kTaps, h.data());
  EXPECT_FLOAT_EQ(h[kTaps / 2], 0.25f);  // c = 0: 2 fc
  EXPECT_FLOAT_EQ(h[0], 0.0f);           // the window's end
  double sum = 0;
  for (int i = 0; i < kTaps; ++i) {
    sum += h[i];
    if (i > 0) {
      EXPECT_FLOAT_EQ(h[i], h[kTaps - i]) << i;  // symmetric about the centre
    }
  }
  EXPECT_NEAR(sum, 1.0, 0.01);
  const double c = 5, w = 0.5 - 0.5 * std::cos(2 * kPi * (c / kTaps + 0.5));
  EXPECT_NEAR(h[kTaps / 2 - 5], 0.25 * w * std::sin(0.25 * kPi * c) / (0.25 * kPi * c), 1e-7);
}

TEST(SincFir, PolyphaseBlocksHoldEveryNthTapTimesTheFactorAndSumToOne) {
  for (const auto& [factor, taps] : {std::pair{4, 24}, std::pair{2, 12}, std::pair{8, 32}}) {
    std::vector<float> plain(taps), table(taps);
    DesignSincFir(0.5 / factor, taps, plain.data());
    DesignSincFirPolyphase(factor, taps, table.data());
    const int perPhase = taps / factor;
    for (int p = 0; p < factor; ++p) {
      double sum = 0;
      for (int k = 0; k < perPhase; ++k) {
        EXPECT_NEAR(table[p * perPhase + k], factor * plain[k * factor + p], 1e-6);
        sum += table[p * perPhase + k];
      }
      EXPECT_NEAR(sum, 1.0, 0.03) << "factor " << factor << " phase " << p;
    }
  }
}

}  // namespace
}  // namespace quillon::test::filter_design
