#pragma once
// Elliptic (Cauer) low-pass design for the oversampler's boundary filters: the analogue
// prototype's poles and zeros come from the Jacobi elliptic functions, each conjugate pair (and
// the real pole of an odd order) becomes a section, and the bilinear transform (with the edges
// pre-warped) turns the sections into biquads.
//
// A design is given by its order, sample rate, pass-band edge (the cutoff, where the gain has fallen by
// the ripple) and stop-band edge; the stop-band attenuation then follows from the order (the
// degree equation) and is returned with the design. The cascade's gain at DC is exactly 1, so an
// even order ripples between 0 and +ripple dB, an odd one between -ripple and 0 dB.
//
// Any thread; allocates only the returned vector.

#include <cstdint>
#include <vector>

namespace quillon {

// One stage in direct form: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct BiquadCoefficients {
  double b0 = 1, b1 = 0, b2 = 0;
  double a1 = 0, a2 = 0;
};

struct EllipticDesign {
  std::vector<BiquadCoefficients> stages;  // (order + 1) / 2 of them
  double stopbandDb = 0;                   // the attenuation reached from the stop-band edge on
};

// Orders below 1 give no stages. Needs 0 < cutoff < stopEdge < sampleRate / 2 and ripple > 0;
// otherwise no stages either.
EllipticDesign DesignEllipticLowPass(std::int32_t order, double sampleRate, double cutoff,
                                     double rippleDb, double stopEdge);

// The Jacobi elliptic functions sn, cn and dn of a real argument for modulus k (0 <= k < 1), by
// the arithmetic-geometric mean.
struct JacobiValues {
  double sn, cn, dn;
};
JacobiValues Jacobi(double u, double k);

}  // namespace quillon
