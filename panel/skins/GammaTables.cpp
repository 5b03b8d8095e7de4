/*
 * Fills the byte-to-linear table first, then derives the thresholds from its neighbouring entries.
 */
#include "panel/skins/GammaTables.h"

#include <cmath>

namespace quillon::skins {

namespace {
GammaTables Build() {
  GammaTables g{};
  for (int i = 0; i < 256; ++i)
    g.linearFromByte[i] =
        static_cast<std::int32_t>(std::floor(16384.0 * std::pow(i / 255.0, 2.2) + 0.5));
  g.byteThresholds[0] = 0;
  // Bytes 254 and 255 hold 16243 and 16384, so the threshold of 255 is 16313.
  for (int i = 1; i < 256; ++i)
    g.byteThresholds[i] = (g.linearFromByte[i - 1] + g.linearFromByte[i]) / 2;
  return g;
}
}  // namespace

const GammaTables& Gamma() {
  static const GammaTables tables = Build();
  return tables;
}

}  // namespace quillon::skins
