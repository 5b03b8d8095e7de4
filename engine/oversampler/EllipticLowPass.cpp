#include "engine/oversampler/EllipticLowPass.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace quillon {
namespace {

using Complex = std::complex<double>;

constexpr int kMaxAgmSteps = 24;

// cd(x + iy | k) from the functions of x for k and of y for the complementary modulus.
Complex CdOfComplex(double x, double y, double k) {
  const double kp = std::sqrt(1.0 - k * k);
  const JacobiValues a = Jacobi(x, k);
  const JacobiValues b = Jacobi(y, kp);
  // The common denominator of cn and dn cancels in their quotient.
  const Complex cn(a.cn * b.cn, -a.sn * a.dn * b.sn * b.dn);
  const Complex dn(a.dn * b.cn * b.dn, -k * k * a.sn * a.cn * b.sn);
  return cn / dn;
}

// The analogue section (s^2 + z2) / (s^2 + c1 s + c0) through s = (z - 1) / (z + 1).
BiquadCoefficients BilinearSecondOrder(double z2, double c1, double c0) {
  const double d0 = 1.0 + c1 + c0;
  BiquadCoefficients q;
  q.b0 = (1.0 + z2) / d0;
  q.b1 = 2.0 * (z2 - 1.0) / d0;
  q.b2 = (1.0 + z2) / d0;
  q.a1 = 2.0 * (c0 - 1.0) / d0;
  q.a2 = (1.0 - c1 + c0) / d0;
  return q;
}

// The analogue section 1 / (s - pole), pole real and negative.
BiquadCoefficients BilinearFirstOrder(double pole) {
  const double d0 = 1.0 - pole;
  BiquadCoefficients q;
  q.b0 = 1.0 / d0;
  q.b1 = 1.0 / d0;
  q.a1 = (-pole - 1.0) / d0;
  return q;
}

}  // namespace

JacobiValues Jacobi(double u, double k) {
  double a[kMaxAgmSteps + 1];
  double c[kMaxAgmSteps + 1];
  a[0] = 1.0;
  c[0] = k;
  double b = std::sqrt(1.0 - k * k);
  int n = 0;
  while (n < kMaxAgmSteps && std::abs(c[n]) > 1e-16) {
    a[n + 1] = 0.5 * (a[n] + b);
    c[n + 1] = 0.5 * (a[n] - b);
    b = std::sqrt(a[n] * b);
    ++n;
  }
  double phi = std::ldexp(a[n] * u, n);
  for (int i = n; i > 0; --i) phi = 0.5 * (phi + std::asin(c[i] / a[i] * std::sin(phi)));
  const double sn = std::sin(phi);
  return {sn, std::cos(phi), std::sqrt(1.0 - k * k * sn * sn)};
}

EllipticDesign DesignEllipticLowPass(std::int32_t order, double sampleRate, double cutoff,
                                     double rippleDb, double stopEdge) {
  EllipticDesign design;
  const double nyquist = 0.5 * sampleRate;
  if (order < 1 || !(cutoff > 0) || !(stopEdge > cutoff) || !(stopEdge < nyquist) ||
      !(rippleDb > 0))
    return design;
  const double pi = std::numbers::pi;
  const double wp = std::tan(pi * cutoff / sampleRate);  // pre-warped edges
  const double k = wp / std::tan(pi * stopEdge / sampleRate);
  const double ep = std::sqrt(std::pow(10.0, rippleDb / 10.0) - 1.0);
  const double bigK = std::comp_ellint_1(k);
  const double n = order;
  const std::int32_t pairs = order / 2;

  // Degree equation: the stop-band modulus k1 the order reaches for this selectivity.
  double k1 = std::pow(k, n);
  for (std::int32_t i = 1; i <= pairs; ++i) k1 *= std::pow(Jacobi((2 * i - 1) / n * bigK, k).sn, 4);
  design.stopbandDb = 10.0 * std::log10(1.0 + (ep / k1) * (ep / k1));

  const double k1p = std::sqrt(1.0 - k1 * k1);
  const double v0 = std::ellint_1(k1p, std::atan(1.0 / ep)) / (n * std::comp_ellint_1(k1));
  const double kp = std::sqrt(1.0 - k * k);

  for (std::int32_t i = 1; i <= pairs; ++i) {
    const double x = (2 * i - 1) / n * bigK;
    const JacobiValues zeta = Jacobi(x, k);
    const double zero = wp * zeta.dn / (k * zeta.cn);  // the zero on the imaginary axis
    const Complex pole = Complex(0.0, wp) * CdOfComplex(x, -v0 * bigK, k);
    design.stages.push_back(BilinearSecondOrder(zero * zero, -2.0 * pole.real(), std::norm(pole)));
  }
  if (order % 2 == 1) {
    const JacobiValues r = Jacobi(v0 * bigK, kp);
    design.stages.push_back(BilinearFirstOrder(-wp * r.sn / r.cn));
  }

  // Unity gain at DC.
  double dc = 1.0;
  for (const BiquadCoefficients& q : design.stages)
    dc *= (q.b0 + q.b1 + q.b2) / (1.0 + q.a1 + q.a2);
  BiquadCoefficients& first = design.stages.front();
  first.b0 /= dc;
  first.b1 /= dc;
  first.b2 /= dc;
  return design;
}

}  // namespace quillon
