// An oversampled structure built without documents under a real engine: probes inside record the
// sample rate, the runs and the event times they see; sines through it come out with the gain
// and delay the boundary filters imply, and tones above the outer Nyquist frequency are held
// down by the designed stop band; static inputs settle on their exact value.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/container/ug_io_mod.h"
#include "engine/master/SharedTables.h"
#include "engine/oversampler/EllipticLowPass.h"
#include "engine/oversampler/SincFir.h"
#include "engine/oversampler/ug_oversampler.h"
#include "engine/oversampler/ug_oversampler_io.h"
#include "engine/patch/DspPatchManagerProxy.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon::test::oversampler_rig {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = 44100.0;

// "Test Probe": audio In -> Out; float Value -> Value Out and MIDI In -> MIDI Out at the time
// they arrive. Notes its sample rate, its runs and the times of what arrives.
class Probe : public ug_base {
 public:
  ug_base* Create() override { return new Probe; }
  void ListInterface(PinList& pins) override {
    pins.AudioIn(u"In", &in_).Default(u"0");
    pins.AudioOut(u"Out", &out_);
    pins.FloatIn(u"Value", &value_).Default(u"0");
    pins.FloatOut(u"Value Out", &valueOut_);
    pins.MidiIn(u"MIDI In");
    pins.MidiOut(u"MIDI Out", &midiOut_);
  }
  std::int32_t Open() override {
    ug_base::Open();
    rate = SampleRate();
    SetProcessFunction(&Probe::Run);
    Plug(1)->TransmitState(Clock(), kStateStreaming);
    return 0;
  }
  void HandleEvent(TimedEvent* e) override {
    if (e->type == UET_EVENT_SETPIN && e->parm1 == 2) {
      valueTimes.push_back(e->time);
      valueOut_ = value_;
      SendPinValue(e->time, Plug(3));
    } else if (e->type == UET_EVENT_MIDI) {
      midiTimes.push_back(e->time);
      Plug(5)->SendData(e->time, e->parm2, e->PayloadBytes());
    } else {
      ug_base::HandleEvent(e);
    }
  }
  void Run(std::int32_t offset, std::int32_t count) {
    runs.push_back({Clock(), count});
    std::copy_n(in_ + offset, count, out_ + offset);
  }

  struct RunRecord {
    std::int64_t clock;
    std::int32_t count;
  };
  float rate = 0;
  std::vector<RunRecord> runs;
  std::vector<std::int64_t> valueTimes, midiTimes;

 private:
  float* in_ = nullptr;
  float* out_ = nullptr;
  float value_ = 0, valueOut_ = 0;
  MidiOutputPin midiOut_;
};

// "Test Sine": `amplitude` x sin(2 pi `hertz` t) at its own sample rate.
class Sine : public ug_base {
 public:
  ug_base* Create() override { return new Sine; }
  void ListInterface(PinList& pins) override { pins.AudioOut(u"Out", &out_); }
  std::int32_t Open() override {
    ug_base::Open();
    SetProcessFunction(&Sine::Run);
    Plug(0)->TransmitState(Clock(), kStateStreaming);
    return 0;
  }
  void Run(std::int32_t offset, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
      out_[offset + i] = static_cast<float>(
          amplitude * std::sin(2 * kPi * hertz * static_cast<double>(Clock() + i) / SampleRate()));
  }
  double hertz = 1000, amplitude = 0.5;

 private:
  float* out_ = nullptr;
};

// "Test Recorder": the outer side's float and MIDI arrivals.
class Recorder : public ug_base {
 public:
  ug_base* Create() override { return new Recorder; }
  void ListInterface(PinList& pins) override {
    pins.FloatIn(u"Value", &value).Default(u"0");
    pins.MidiIn(u"MIDI In");
  }
  std::int32_t Open() override {
    ug_base::Open();
    SetProcessFunction(&ug_base::SleepProcess);
    return 0;
  }
  void HandleEvent(TimedEvent* e) override {
    if (e->type == UET_EVENT_SETPIN) values.push_back({e->time, value});
    if (e->type == UET_EVENT_MIDI) midi.push_back({e->time, static_cast<float>(e->parm3)});
  }
  float value = 0;
  std::vector<std::pair<std::int64_t, float>> values, midi;
};

template <typename M>
void Register(ModuleFactory& registry, const char16_t* id) {
  registry.RegisterModule(
      std::make_unique<Module_Info>(id, 0, 0, nullptr, &CreateDsp<M>, ModuleFlag::onStructure));
}

// Pins of the oversampled structure, in order.
enum : std::int32_t { kAudioIn, kValueIn, kMidiIn, kAudioOut, kValueOut, kMidiOut, kPinCount };
constexpr std::int32_t kDirections[kPinCount] = {kDirIn, kDirIn, kDirIn, kDirOut, kDirOut, kDirOut};
constexpr std::int32_t kTypes[kPinCount] = {kDtAudio, kDtFloat, kDtMidi,
                                            kDtAudio, kDtFloat, kDtMidi};

// An oversampler adopted by `parent` whose structure has the six pins above, each paired with a
// pin of its IO module, as the document's build makes it (Setup before the inside is built).
struct Oversampled {
  Oversampled(ContainerFixture& f, ug_container& parent, std::int32_t rate, std::int32_t filter) {
    auto structure = std::make_unique<ug_container>();
    inner = structure.get();
    inner->SetAudioMaster(parent.AudioMaster());
    inner->UseModuleRegistry(&f.registry);
    io = inner->CreateModule(u"IO Mod");
    for (std::int32_t i = 0; i < kPinCount; ++i) {
      UPlug* outside = inner->AddPlug(std::make_unique<UPlug>(inner, kDirections[i], kTypes[i]));
      UPlug* inside = io->AddPlug(std::make_unique<UPlug>(io, 1 - kDirections[i], kTypes[i]));
      outside->partner = inside;
      inside->partner = outside;
    }
    inner->AllocateAllPlugBuffers();
    io->AllocateAllPlugBuffers();
    auto made = std::make_unique<ug_oversampler>();
    os = made.get();
    parent.AdoptModule(std::move(made));
    os->Setup(structure.release(), rate, filter);
    os->EnsurePatchManager();
  }
  ug_container* inner;
  ug_base* io;
  ug_oversampler* os;
};

// A top structure holding an oversampled structure. Finish() moves the IO module's wires to the
// boundary and starts.
class OversampledRig {
 public:
  OversampledRig(std::int32_t rate, std::int32_t filter) {
    Register<Probe>(f.registry, u"Test Probe");
    Register<Sine>(f.registry, u"Test Sine");
    Register<Recorder>(f.registry, u"Test Recorder");
    Oversampled made(f, *f.top, rate, filter);
    inner = made.inner;
    io = made.io;
    os = made.os;
  }
  template <typename M>
  M& Inside(std::u16string_view id) {
    return dynamic_cast<M&>(*inner->CreateModule(id));
  }
  // Inner side of a structure pin: an IO module output for an input, an input for an output.
  void WireIn(std::int32_t pin, ug_base& to, std::int32_t in) { f.Wire(*io, pin, to, in); }
  void WireOut(ug_base& from, std::int32_t out, std::int32_t pin) { f.Wire(from, out, *io, pin); }
  void Finish() {
    os->BuildSubPatch();
    f.Start();
  }

  ContainerFixture f;
  ug_container* inner;
  ug_base* io;
  ug_oversampler* os;
};

class OversamplerFactors : public testing::TestWithParam<std::int32_t> {};

TEST_P(OversamplerFactors, InnerModulesRunAtTheMultipleRateInBlocksOfTheOuterLength) {
  const std::int32_t n = GetParam();
  OversampledRig rig(n, 5);
  auto& probe = rig.Inside<Probe>(u"Test Probe");
  rig.WireIn(kAudioIn, probe, 0);
  rig.WireOut(probe, 1, kAudioOut);
  rig.Finish();
  rig.f.Run(3);
  EXPECT_FLOAT_EQ(probe.rate, static_cast<float>(kRate * n));
  ASSERT_EQ(probe.runs.size(), static_cast<std::size_t>(3 * n));
  for (std::size_t i = 0; i < probe.runs.size(); ++i) {
    EXPECT_EQ(probe.runs[i].clock, static_cast<std::int64_t>(i) * kTestBlock);
    EXPECT_EQ(probe.runs[i].count, kTestBlock);
  }
}

INSTANTIATE_TEST_SUITE_P(Factors, OversamplerFactors, testing::Values(2, 4, 8));

// A negative rate runs the structure at 1/N of the outer rate: an outer block of 96 samples is
// 96 / N inner samples, and the inner blocks (96 samples) hold N outer blocks.
TEST(Oversampler, ANegativeRateRunsTheStructureAtAFractionOfTheOuterRate) {
  for (const std::int32_t n : {2, 3, 4}) {
    SCOPED_TRACE(n);
    OversampledRig rig(-n, 5);
    auto& probe = rig.Inside<Probe>(u"Test Probe");
    rig.WireIn(kAudioIn, probe, 0);
    rig.WireOut(probe, 1, kAudioOut);
    rig.Finish();
    rig.f.Run(2 * n);
    EXPECT_FLOAT_EQ(probe.rate, static_cast<float>(kRate / n));
    std::int64_t clock = 0;
    for (const auto& run : probe.runs) {
      EXPECT_EQ(run.clock, clock);
      EXPECT_EQ(run.count, kTestBlock / n);
      clock += run.count;
    }
    EXPECT_EQ(clock, 2 * kTestBlock);
  }
}

// Values and MIDI going up land at N x t and come back at t; going down they land on the inner
// sample made at or after t (the one of outer sample N x ceil(t / N)) and come back at that
// outer sample.
class OversamplerRates : public testing::TestWithParam<std::int32_t> {};

TEST_P(OversamplerRates, ValuesAndMidiLandOnTheInnerSampleAndLeaveAtTheOuterOne) {
  const std::int32_t rate = GetParam(), n = std::abs(rate);
  OversampledRig rig(rate, 5);
  auto& probe = rig.Inside<Probe>(u"Test Probe");
  rig.WireIn(kValueIn, probe, 2);
  rig.WireIn(kMidiIn, probe, 4);
  rig.WireOut(probe, 3, kValueOut);
  rig.WireOut(probe, 5, kMidiOut);
  auto& recorder = rig.f.Make<Recorder>(u"Test Recorder");
  rig.f.Wire(*rig.os, kValueOut, recorder, 0);
  rig.f.Wire(*rig.os, kMidiOut, recorder, 1);
  rig.Finish();
  const float value = 0.75f;
  const std::int32_t noteOn = 0x403C90;
  rig.os->QueueDataEvent(41, kValueIn, kDtFloat, &value, 4);
  rig.os->QueueDataEvent(130, kMidiIn, kDtMidi, &noteOn, 3);
  rig.f.Run(2);
  const auto inner = [&](std::int64_t t) { return rate > 0 ? t * n : (t + n - 1) / n; };
  const auto back = [&](std::int64_t t) { return rate > 0 ? t : inner(t) * n; };
  EXPECT_EQ(probe.valueTimes, std::vector<std::int64_t>{inner(41)});
  EXPECT_EQ(probe.midiTimes, std::vector<std::int64_t>{inner(130)});
  ASSERT_EQ(recorder.values.size(), 1u);
  EXPECT_EQ(recorder.values[0], (std::pair<std::int64_t, float>{back(41), value}));
  ASSERT_EQ(recorder.midi.size(), 1u);
  EXPECT_EQ(recorder.midi[0],
            (std::pair<std::int64_t, float>{back(130), static_cast<float>(noteOn)}));
}

INSTANTIATE_TEST_SUITE_P(Rates, OversamplerRates, testing::Values(2, 4, 8, -2, -3),
                         [](const auto& info) {
                           const std::int32_t rate = info.param;
                           return (rate < 0 ? "Down" : "Up") + std::to_string(std::abs(rate));
                         });

TEST(Oversampler, AnEventSplitsTheInnerRunAtItsInnerSampleInsideTheInnerBlocks) {
  OversampledRig rig(4, 5);
  auto& probe = rig.Inside<Probe>(u"Test Probe");
  rig.WireIn(kValueIn, probe, 2);
  rig.Finish();
  const float value = 0.25f;
  rig.os->QueueDataEvent(40, kValueIn, kDtFloat, &value, 4);
  rig.f.Run(1);
  std::vector<std::int32_t> counts;
  for (const auto& run : probe.runs) counts.push_back(run.count);
  // 160 inner samples before the event, 224 after, no run crossing an inner block.
  EXPECT_EQ(counts, (std::vector<std::int32_t>{96, 64, 32, 96, 96}));
}

// A timed call on the oversampler that falls inside a run, not at its start, still runs.
TEST(Oversampler, ATimedCallDueInsideARunIsNotLost) {
  OversampledRig rig(2, 5);
  rig.Finish();
  static std::int32_t calls;
  calls = 0;
  rig.os->AddTimedCall(50, [](EventProcessor*) { ++calls; });
  rig.os->AddTimedCall(150, [](EventProcessor*) { ++calls; });
  rig.f.Run(1);
  EXPECT_EQ(calls, 1);
  rig.f.Run(1);
  EXPECT_EQ(calls, 2);
}

// An oversampled structure inside another runs at the product of the factors, and a value
// crossing both boundaries lands at the product times the outer sample.
TEST(Oversampler, NestedOversamplersMultiplyTheirFactors) {
  OversampledRig rig(2, 5);
  Oversampled nested(rig.f, *rig.inner, 4, 5);
  auto& probe = dynamic_cast<Probe&>(*nested.inner->CreateModule(u"Test Probe"));
  rig.f.Wire(*nested.io, kValueIn, probe, 2);
  rig.WireIn(kValueIn, *nested.os, kValueIn);
  nested.os->BuildSubPatch();
  rig.Finish();
  const float value = 0.5f;
  rig.os->QueueDataEvent(30, kValueIn, kDtFloat, &value, 4);
  rig.f.Run(2);
  EXPECT_FLOAT_EQ(probe.rate, static_cast<float>(kRate * 8));
  EXPECT_EQ(probe.valueTimes, std::vector<std::int64_t>{8 * 30});
  std::int64_t inner = 0;
  for (const auto& run : probe.runs) inner += run.count;
  EXPECT_EQ(inner, 2 * 8 * kTestBlock);
  // Times of the outermost engine, scaled outermost first.
  EXPECT_EQ(nested.os->InnerMaster().TranslateTime(nullptr, 30), 8 * 30);
}

// The boundary filters' response at f (cycles per inner sample), from the design alone.
std::complex<double> Response(std::int32_t factor, std::int32_t filter, double f) {
  const std::complex<double> z = std::polar(1.0, -2.0 * kPi * f);
  std::complex<double> h = 1.0;
  if (filter <= 10) {
    for (const BiquadCoefficients& q :
         DesignEllipticLowPass(filter, 1.0, 0.46 / factor, 1.0, 0.5 / factor).stages)
      h *= (q.b0 + q.b1 * z + q.b2 * z * z) / (1.0 + q.a1 * z + q.a2 * z * z);
    return h;
  }
  const std::int32_t taps = filter & ~3;
  std::vector<float> taps_(static_cast<std::size_t>(taps));
  DesignSincFir(0.5 / factor, taps, taps_.data());
  h = 0.0;
  for (std::int32_t i = 0; i < taps; ++i)
    h += static_cast<double>(taps_[static_cast<std::size_t>(i)]) * std::pow(z, i);
  return h;
}

struct SineCase {
  std::int32_t rate, filter;  // a negative rate runs the structure at 1/N of the outer rate
};

class OversampledSine : public testing::TestWithParam<SineCase> {};

// Up through the interpolator's filter and down through the decimator's (or down and up for a
// negative rate): a sine well inside the pass band comes out scaled by |H|^2 and shifted by
// 2 arg H (H at the higher rate); the images of the zero-stuffed lower-rate signal fold back onto
// it, held down by both filters.
TEST_P(OversampledSine, APassBandSineComesOutWithTheFiltersGainAndDelay) {
  const auto [rate, filter] = GetParam();
  const std::int32_t n = std::abs(rate);
  OversampledRig rig(rate, filter);
  auto& probe = rig.Inside<Probe>(u"Test Probe");
  rig.WireIn(kAudioIn, probe, 0);
  rig.WireOut(probe, 1, kAudioOut);
  auto& sine = rig.f.Make<Sine>(u"Test Sine");
  auto& sink = rig.f.Sink();
  const double f0 = 0.05, amplitude = 0.5;  // cycles per outer sample
  sine.hertz = f0 * kRate;
  sine.amplitude = amplitude;
  rig.f.Wire(sine, 0, *rig.os, kAudioIn);
  rig.f.Wire(*rig.os, kAudioOut, sink, 0);
  rig.Finish();
  rig.f.Run(40);
  const std::int32_t setting = rig.os->Filter();  // doubled for FIR taps from factor 4 on
  // The sine in cycles per lower-rate sample; the filters run at the higher rate.
  const double low = rate > 0 ? f0 : f0 * n;
  const std::complex<double> h = Response(n, setting, low / n);
  double images = 0;
  for (std::int32_t k = 1; k < n; ++k)
    for (double sign : {-1.0, 1.0}) {
      // Going up the images pass both filters before they fold back; going down the last
      // interpolation leaves them at the output, through one filter.
      const std::complex<double> image = Response(n, setting, (k + sign * low) / n);
      images += rate > 0 ? std::norm(image) : std::abs(image);
    }
  const double tolerance = amplitude * images + 2e-5;
  const std::vector<float>& out = sink.heard[0];
  ASSERT_EQ(out.size(), 40u * kTestBlock);
  for (std::size_t m = 20 * kTestBlock; m < out.size(); ++m) {
    const double expected = amplitude * std::norm(h) * std::sin(2 * kPi * f0 * m + 2 * std::arg(h));
    ASSERT_NEAR(out[m], expected, tolerance) << "sample " << m;
  }
}

INSTANTIATE_TEST_SUITE_P(FactorsAndFilters, OversampledSine,
                         testing::Values(SineCase{2, 5}, SineCase{4, 5}, SineCase{8, 5},
                                         SineCase{2, 9}, SineCase{4, 4}, SineCase{4, 12},
                                         SineCase{2, 14}, SineCase{-2, 5}, SineCase{-4, 7},
                                         SineCase{-2, 12}),
                         [](const auto& info) {
                           const std::int32_t rate = info.param.rate;
                           return (rate < 0 ? "Div" : "X") + std::to_string(std::abs(rate)) +
                                  "Filter" + std::to_string(info.param.filter);
                         });

class StopBand : public testing::TestWithParam<std::int32_t> {};

// A tone made inside at 0.7 of the outer rate (above its Nyquist frequency) leaves the structure
// no louder than the designed stop-band attenuation allows.
TEST_P(StopBand, ATonePastTheOuterNyquistFrequencyIsHeldDownByTheDesignedStopBand) {
  const std::int32_t n = GetParam();
  OversampledRig rig(n, 5);
  auto& sine = rig.Inside<Sine>(u"Test Sine");
  sine.hertz = 0.7 * kRate;
  rig.WireOut(sine, 0, kAudioOut);
  auto& sink = rig.f.Sink();
  rig.f.Wire(*rig.os, kAudioOut, sink, 0);
  rig.Finish();
  rig.f.Run(30);
  const double stopband = DesignEllipticLowPass(5, 1.0, 0.46 / n, 1.0, 0.5 / n).stopbandDb;
  float loudest = 0;
  for (std::size_t m = 10 * kTestBlock; m < sink.heard[0].size(); ++m)
    loudest = std::max(loudest, std::fabs(sink.heard[0][m]));
  EXPECT_LE(loudest, sine.amplitude * std::pow(10.0, -stopband / 20.0) * 1.001 + 1e-6);
  EXPECT_GT(loudest, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Factors, StopBand, testing::Values(2, 4, 8));

// A held value settles on exactly itself on both sides of the structure, at every factor, both
// ways, and every order: neither the images of the zero-stuffed constant (which the stop band
// only holds down by 10 to 80 dB) nor the rounding of the narrow stages' steady states may keep
// it from settling, or a held pitch would play sharp.
TEST(Oversampler, AStaticInputSettlesOnItsExactValueAtEveryFactorAndOrder) {
  for (const std::int32_t rate : {2, 3, 4, 8, 16, 32, -2, -4})
    for (const std::int32_t filter : {3, 4, 5, 7, 9, 10}) {
      SCOPED_TRACE(testing::Message() << "rate " << rate << " filter " << filter);
      OversampledRig rig(rate, filter);
      auto& thru = rig.f.Thru(rig.inner);  // passes its input's stream state on
      rig.WireIn(kAudioIn, thru, 0);
      rig.WireOut(thru, 1, kAudioOut);
      auto& sink = rig.f.Sink();
      rig.f.Wire(*rig.os, kAudioOut, sink, 0);
      rig.os->Plug(kAudioIn)->SetDefault("5.5");
      rig.Finish();
      rig.f.Run(rate > 0 ? 60 : 200);
      EXPECT_EQ(rig.os->InModule()->SettleState(0), 0);
      EXPECT_EQ(rig.os->OutModule()->SettleState(0), 0);
      EXPECT_EQ(rig.os->Plug(kAudioOut)->streamState, kStateStatic);
      const std::vector<float>& out = sink.heard[0];
      ASSERT_GE(out.size(), static_cast<std::size_t>(kTestBlock));
      EXPECT_EQ(std::vector<float>(out.end() - kTestBlock, out.end()),
                std::vector<float>(kTestBlock, 0.55f));
    }
}

// A structure pin without an inner side (first here) has a copy on the oversampler but no
// boundary pin; the others cross in order, inputs on the in module, outputs on the out module.
TEST(Oversampler, EveryPinWithAnInnerSideCrossesInOrderAndTheRestDoNot) {
  ContainerFixture f;
  auto structure = std::make_unique<ug_container>();
  ug_container* inner = structure.get();
  inner->SetAudioMaster(&f.engine);
  inner->UseModuleRegistry(&f.registry);
  ug_base* io = inner->CreateModule(u"IO Mod");
  inner->AddPlug(std::make_unique<UPlug>(inner, kDirIn, kDtBool));  // no inner side
  for (std::int32_t i = 0; i < kPinCount; ++i) {
    UPlug* outside = inner->AddPlug(std::make_unique<UPlug>(inner, kDirections[i], kTypes[i]));
    UPlug* inside = io->AddPlug(std::make_unique<UPlug>(io, 1 - kDirections[i], kTypes[i]));
    outside->partner = inside;
    inside->partner = outside;
  }
  auto made = std::make_unique<ug_oversampler>();
  ug_oversampler* os = made.get();
  f.top->AdoptModule(std::move(made));
  os->Setup(structure.release(), 4, 5);
  os->EnsurePatchManager();
  os->BuildSubPatch();
  ASSERT_EQ(os->Plugs().size(), static_cast<std::size_t>(kPinCount + 1));
  EXPECT_EQ(os->BoundaryPin(0), nullptr);
  for (std::int32_t i = 0; i < kPinCount; ++i) {
    UPlug* pin = os->BoundaryPin(i + 1);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->owner, kDirections[i] == kDirIn ? static_cast<ug_base*>(os->InModule())
                                                   : static_cast<ug_base*>(os->OutModule()));
    EXPECT_EQ(pin->index, kDirections[i] == kDirIn ? i : i - kAudioOut);
    EXPECT_EQ(pin->datatype, kTypes[i]);
    EXPECT_EQ(pin->direction, 1 - kDirections[i]);
    EXPECT_EQ(os->Plug(i + 1)->datatype, kTypes[i]);
  }
  // Without a patch manager of its own, the structure hands its parameters outwards.
  EXPECT_NE(dynamic_cast<DspPatchManagerProxy*>(inner->GetPatchManager()), nullptr);
}

TEST(Oversampler, FilterSettingsAboveTenChooseTheSharedSincTables) {
  struct Case {
    std::int32_t factor, filter, taps;
  };
  for (const Case c : {Case{4, 12, 24}, Case{2, 14, 12}, Case{8, 12, 24}, Case{2, 5, 0}}) {
    SCOPED_TRACE(c.filter);
    OversampledRig rig(c.factor, c.filter);
    rig.Finish();
    EXPECT_EQ(rig.os->InModule()->UsesFir(), c.taps > 0);
    EXPECT_EQ(rig.os->InModule()->FirTaps(), c.taps);
    if (c.taps == 0) continue;
    for (const std::u16string& name : {ug_oversampler_io::PlainTableName(c.taps, c.factor),
                                       ug_oversampler_io::PolyphaseTableName(c.taps, c.factor)})
      EXPECT_NE(rig.f.engine.AllocateSharedTable(name, -1, c.taps, false, false, true), nullptr);
  }
  EXPECT_EQ(ug_oversampler_io::PlainTableName(24, 4), u"Oversampler-SINC 24 taps x4");
  EXPECT_EQ(ug_oversampler_io::PolyphaseTableName(24, 4), u"Oversampler-SINC-PP 24 taps x4");
}

TEST(Oversampler, ADamagedRateOrFilterIsBounded) {
  for (const std::int32_t rate : {-3, 1, 1000000, std::numeric_limits<std::int32_t>::min()}) {
    OversampledRig rig(rate, 1 << 30);
    EXPECT_GE(rig.os->Factor(), 1);
    EXPECT_LE(rig.os->Factor(), ug_oversampler::kMaxFactor);
    EXPECT_LE(rig.os->Filter(), ug_oversampler::kMaxFilter);
  }
}

}  // namespace
}  // namespace quillon::test::oversampler_rig
