// A project holding a structure set to oversample, through quillon.so in the in-process host:
// the host's input goes through the structure (a module inside it, between its IO module's pins)
// to the right output, and comes out as the structure's boundary filters shape it at the rate
// the project stores; the left output carries the input untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "engine/oversampler/EllipticLowPass.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test::oversampled_project {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kFrames = 512;
constexpr std::int32_t kAudio = 5;
constexpr double kRate = 44100.0;

// A patch manager holding the oversampled structure's settings (host controls 23 and 24) as
// private int parameters with one value for every program.
ArchiveObject& OversamplingSettings(ArchiveModel& model, const ArchiveObject* structure,
                                    std::int32_t rate, std::int32_t filter) {
  constexpr std::int32_t kIntParameter = 8, kFirstHandle = 90;
  struct Setting {
    std::int32_t hostControl;
    const char16_t* name;
    std::int32_t value;
  };
  ArchiveObject& o = model.Make("CPatchManager");
  o.Int32(0).Int32(-1).Int32(0);
  std::int32_t id = 0;
  for (const Setting s :
       {Setting{23, u"Oversampling/Rate", rate}, Setting{24, u"Oversampling/Filter", filter}}) {
    const std::int32_t handle = kFirstHandle + id;
    o.Int32(kIntParameter).Int32(handle).Null().Wstring(s.name).Bool(true).Int32(-1).Wstring(u"");
    o.Bool(true).Byte(0).Int32(s.hostControl).Int32(-1).Bool(true).Wstring(s.name).Int32(handle);
    o.Ref(structure).Int32(id++).Bool(false).Bool(false).Int32(1).Int32(1);
    o.Int32(4).Int32(s.value);
    o.Int32(0).Int32(128);
  }
  o.Int32(-1);
  return o;
}

// Inside the top structure: "Oversampled", whose input is the host's and whose output feeds
// "After" (the right output), holding a "Denormal Cleaner" between its IO module's pins.
std::function<void(PlayThroughParts&)> WithOversampledStructure(std::int32_t rate,
                                                                std::int32_t filter) {
  return [=](PlayThroughParts& p) {
    DocumentRecords& r = p.r;
    ModuleRecord& s = r.Structure(u"Oversampled", p.handle++);
    ModuleRecord& io = r.Module(*r.FindType(u"IO Mod"), u"IO", p.handle++);
    ModuleRecord& inner = r.Module(*p.thru.type, u"Inner", p.handle++);
    r.AddChild(s, io.record);
    r.AddChild(s, inner.record);
    PlugRecord& outerIn = r.AddIoPlug(s, 0, kAudio);
    PlugRecord& innerIn = r.AddIoPlug(io, 1, kAudio);
    DocumentRecords::Pair(outerIn, innerIn);
    PlugRecord& outerOut = r.AddIoPlug(s, 1, kAudio);
    PlugRecord& innerOut = r.AddIoPlug(io, 0, kAudio);
    DocumentRecords::Pair(outerOut, innerOut);
    r.AddChild(s, r.Wire(innerIn, *inner.plugs[0], p.handle++));
    r.AddChild(s, r.Wire(*inner.plugs[1], innerOut, p.handle++));
    r.AddChild(p.top, s.record);
    p.Wire(p.audioIn, outerIn);
    p.Wire(outerOut, *p.after.plugs[0]);
    p.top.patchManager = &OversamplingSettings(r.Model(), s.record, rate, filter);
  };
}

std::complex<double> Response(const EllipticDesign& d, double f) {
  const std::complex<double> z = std::polar(1.0, -2.0 * kPi * f);
  std::complex<double> h = 1.0;
  for (const BiquadCoefficients& q : d.stages)
    h *= (q.b0 + q.b1 * z + q.b2 * z * z) / (1.0 + q.a1 * z + q.a2 * z * z);
  return h;
}

// The rate the project stores and the factor it runs at.
struct RateCase {
  std::int32_t stored, factor;
};

class OversampledProject : public testing::TestWithParam<RateCase> {
 protected:
  TempFolder folder_;
};

// A sine at 0.05 of the host's rate comes out scaled by |H|^2 and shifted by 2 arg H, H the
// stored filter setting's elliptic low-pass at the structure's rate; the images the
// interpolation leaves fold back onto it, held down by both filters. A damaged rate is bounded
// (its magnitude, at most 32).
TEST_P(OversampledProject, AStructureSetToOversamplePlaysTheInputThroughItsBoundaryFilters) {
  const auto [stored, n] = GetParam();
  const std::int32_t filter = 5;
  const std::string name = "Oversampled" + std::to_string(stored) + ".so";
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(
      QUILLON_PLUGIN, WritePlayThroughProject({WithOversampledStructure(stored, filter)}),
      folder_.Path(), name)))
      << host.error();
  host.start();
  const double f0 = 0.05, amplitude = 0.5;
  std::vector<float> right;
  for (std::int32_t b = 0; b < 8; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    for (std::int32_t j = 0; j < kFrames; ++j)
      block.inputs[0][j] =
          static_cast<float>(amplitude * std::sin(2 * kPi * f0 * (b * kFrames + j)));
    host.run(block);
    EXPECT_EQ(block.outputs[0], block.inputs[0]);
    right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
  }
  const EllipticDesign design = DesignEllipticLowPass(filter, 1.0, 0.46 / n, 1.0, 0.5 / n);
  const std::complex<double> h = Response(design, f0 / n);
  double images = 0;
  for (std::int32_t k = 1; k < n; ++k)
    for (double sign : {-1.0, 1.0}) images += std::norm(Response(design, (k + sign * f0) / n));
  for (std::size_t m = 2 * kFrames; m < right.size(); ++m) {
    const double expected = amplitude * std::norm(h) * std::sin(2 * kPi * f0 * m + 2 * std::arg(h));
    ASSERT_NEAR(right[m], expected, amplitude * images + 2e-5) << "sample " << m;
  }
  // Suspended and resumed without a rebuild, and rebuilt at another rate, it plays on.
  for (const bool rebuild : {false, true}) {
    host.suspend();
    if (rebuild) host.setSampleRate(48000.0);
    host.resume();
    float loudest = 0;
    for (std::int32_t b = 0; b < 4; ++b) {
      AudioBlock block = host.makeBlock(kFrames);
      for (std::int32_t j = 0; j < kFrames; ++j)
        block.inputs[0][j] =
            static_cast<float>(amplitude * std::sin(2 * kPi * f0 * (b * kFrames + j)));
      host.run(block);
      for (float v : block.outputs[1]) loudest = std::max(loudest, std::fabs(v));
    }
    EXPECT_NEAR(loudest, amplitude * std::norm(h), 0.01) << (rebuild ? "rebuilt" : "resumed");
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, OversampledProject,
                         testing::Values(RateCase{2, 2}, RateCase{4, 4}, RateCase{8, 8},
                                         RateCase{-2, 2}, RateCase{1000000, 32}),
                         [](const auto& info) {
                           const std::int32_t stored = info.param.stored;
                           return (stored < 0 ? "RateMinus" : "Rate") +
                                  std::to_string(stored < 0 ? -stored : stored);
                         });

}  // namespace
}  // namespace quillon::test::oversampled_project
