#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/module/ModuleDescription.h"
#include "engine/module/SpectrumLink.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "modules/signal/ug_freq_anal.h"
#include "panel/controls/analyser/Ctl_FreqAn.h"
#include "platform/gfx/PngDump.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace spectrum_display_test {

using namespace spectrum_display;

constexpr std::uint32_t kGrid = 0x005000, kCurve = 0x00FF00;

TEST(SpectrumDisplay, FrequencyLabelsShowKilohertzAbove999Hz) {
  const struct {
    double hertz;
    std::u16string_view text;
  } cases[] = {{2000, u"2k"},   {2500, u"2.5k"}, {20000, u"20k"}, {1000, u"1k"},
               {999, u"999.0"}, {500, u"500.0"}, {20, u"20.0"},   {12345, u"12.3k"}};
  for (const auto& c : cases) EXPECT_EQ(FormatFrequency(c.hertz), c.text) << c.hertz;
}

struct Picture {
  Picture(std::int32_t w, std::int32_t h) : surface(w, h), dc(surface) { surface.Fill(0); }
  // Rows of column x in `colour`.
  std::int32_t CountInColumn(std::int32_t x, std::uint32_t colour) const {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < surface.Height(); ++y) n += surface.Pixel(x, y) == colour;
    return n;
  }
  std::int32_t CountInRow(std::int32_t y, std::uint32_t colour) const {
    std::int32_t n = 0;
    for (std::int32_t x = 0; x < surface.Width(); ++x) n += surface.Pixel(x, y) == colour;
    return n;
  }
  std::int32_t Count(std::uint32_t colour) const {
    std::int32_t n = 0;
    for (std::int32_t x = 0; x < surface.Width(); ++x) n += CountInColumn(x, colour);
    return n;
  }
  // The column of the curve's highest pixel (the first when several share the row).
  std::int32_t PeakColumn() const {
    for (std::int32_t y = 0; y < surface.Height(); ++y)
      for (std::int32_t x = 0; x < surface.Width(); ++x)
        if (surface.Pixel(x, y) == kCurve) return x;
    return -1;
  }
  platform::Surface surface;
  platform::DC dc;
};

std::vector<float> Filled(std::size_t n, float v) { return std::vector<float>(n, v); }

TEST(SpectrumDisplay, FacesTallerThan100PixelsStepBy10DbAndSmallerBy20) {
  // One line per step, a second one between when half a step is over 10 pixels: seven lines of
  // 10 dB down to -60 at h = 101, four pairs of 20 dB at h = 100. Column 127 holds only them.
  const auto linear = Filled(kLinearValues, kSilence), log = Filled(kLogValues, kSilence);
  Picture tall(128, 101), short_(128, 100);
  Paint(tall.dc, 128, 101, nullptr, Axis::linear, {linear.data(), log.data(), 0});
  Paint(short_.dc, 128, 100, nullptr, Axis::linear, {linear.data(), log.data(), 0});
  EXPECT_EQ(tall.CountInColumn(127, kGrid), 7);
  EXPECT_EQ(short_.CountInColumn(127, kGrid), 8);
}

TEST(SpectrumDisplay, TheLinearAxisStartsItsLabelsAtTheRateOver10000Times5000) {
  const auto silence = Filled(kLinearValues, kSilence);
  // A labelled line reaches row 30 of a 50-pixel face; ticks and level lines do not.
  const struct {
    std::int32_t rate, labelled, unlabelled;
  } cases[] = {{44100, 116, 121}, {96000, 120, 125}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    Picture p(128, 50);
    Paint(p.dc, 128, 50, nullptr, Axis::linear, {silence.data(), silence.data(), c.rate});
    EXPECT_EQ(p.surface.Pixel(c.labelled, 30), kGrid);
    EXPECT_NE(p.surface.Pixel(c.unlabelled, 30), kGrid);
  }
  // Before a rate is known there is no frequency axis, and nothing divides by it.
  Picture none(128, 50);
  Paint(none.dc, 128, 50, nullptr, Axis::linear, {silence.data(), silence.data(), 0});
  EXPECT_EQ(none.surface.Pixel(116, 30), 0u);
}

TEST(SpectrumDisplay, SilenceAndUnreadableValuesDrawNoCurveInsideTheFace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float v : {kSilence, nan, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(v);
    const auto values = Filled(kLinearValues, v);
    Picture p(128, 50);
    Paint(p.dc, 128, 50, nullptr, Axis::linear, {values.data(), values.data(), 44100});
    EXPECT_EQ(p.Count(kCurve), 0);
  }
}

// A real analyser set up from `description` runs a sine of `hertz` (0: NaN samples).
void AnalyseWith(const ModuleDescription& description, double hertz, float rate,
                 float amplitude = 0.5f) {
  std::unique_ptr<ug_base> module(ModuleFactory::Instance().CreateDspObject(u"Freq Analyser"));
  module->SetupFromDescription(description);
  ModuleBench bench(std::move(module), {.sampleRate = rate});
  std::vector<float> sine(8192);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hertz * i / rate));
  if (hertz == 0) sine.assign(sine.size(), std::numeric_limits<float>::quiet_NaN());
  bench.SetStreaming(0, sine);
  bench.Run(static_cast<std::int64_t>(sine.size()));
}

// The display's spectra filled by a real analyser.
void Analyse(Ctl_FreqAn& display, double hertz, float rate) {
  ModuleDescription description;
  display.Describe(description);
  AnalyseWith(description, hertz, rate);
}

TEST(SpectrumDisplay, ASineDrawsItsPeakWhereEachAxisPutsItsFrequency) {
  Ctl_FreqAn display;
  Analyse(display, 1000.0, 44100.0f);
  const std::int32_t w = 264, h = 100;
  Picture log(w, h), linear(w, h);
  Paint(log.dc, w, h, nullptr, Axis::logarithmic,
        {display.LinearSpectrum(), display.LogSpectrum(), 44100});
  Paint(linear.dc, w, h, nullptr, Axis::linear,
        {display.LinearSpectrum(), display.LogSpectrum(), 44100});
  // 10 Hz at the left, eleven octaves across: 1 kHz at w log2(100) / 11.
  EXPECT_NEAR(log.PeakColumn(), std::trunc(w * std::log2(100.0) / 11.0 + 0.5), 1.0);
  // 0 Hz to half the rate across.
  EXPECT_NEAR(linear.PeakColumn(), std::trunc(2.0 * w * 1000.0 / 44100.0), 1.0);
  std::string png = QUILLON_PANEL_PNG_DIR;
  platform::WritePng(log.surface, png.append("/freq_analyser.png"));
}

TEST(SpectrumDisplay, TheAnalyserKeepsWritingItsSpectraWhenTheDisplayGoesFirst) {
  auto display = std::make_unique<Ctl_FreqAn>();
  ModuleDescription description;
  display->Describe(description);
  const auto link = description.Link<SpectrumLink>();
  ASSERT_NE(link, nullptr);
  display.reset();
  AnalyseWith(description, 1000.0, 44100.0f);
  const float* linear = link->Linear();
  EXPECT_EQ(std::max_element(linear, linear + 512) - linear, 23);  // 1 kHz x 1024 / 44100
}

TEST(SpectrumDisplay, NaNFedToTheAnalyserDrawsAsSilence) {
  Ctl_FreqAn display;
  Analyse(display, 0.0, 44100.0f);  // NaN samples
  Picture linear(128, 50), log(128, 50);
  Paint(linear.dc, 128, 50, nullptr, Axis::linear,
        {display.LinearSpectrum(), display.LogSpectrum(), 44100});
  EXPECT_EQ(linear.Count(kCurve), 0);
  // The log curve keeps to the face: silence lies along its bottom row.
  Paint(log.dc, 128, 50, nullptr, Axis::logarithmic,
        {display.LinearSpectrum(), display.LogSpectrum(), 44100});
  EXPECT_EQ(log.Count(kCurve), log.CountInRow(49, kCurve));
  EXPECT_GT(log.Count(kCurve), 100);
}

// A message's payload as the GUI side reads it.
class Payload final : public my_input_stream {
 public:
  explicit Payload(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void Read(void* data, std::int32_t count) override {
    auto* out = static_cast<std::uint8_t*>(data);
    for (std::int32_t i = 0; i < count; ++i) out[i] = at_ < bytes_.size() ? bytes_[at_++] : 0;
  }
  std::int32_t Remaining() const override { return static_cast<std::int32_t>(bytes_.size() - at_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

struct RedrawCount : Notifiable {
  void OnNotify(Notifier*, std::int32_t code, std::int32_t) override { redraws += code == 28; }
  std::int32_t redraws = 0;
};

TEST(SpectrumDisplay, TheReportedSampleRateRedrawsTheFacesOnlyWhenItChanges) {
  Ctl_FreqAn display;
  RedrawCount faces;
  static_cast<CDocOb&>(display).Attach(&faces);
  Payload rate({0x00, 0x77, 0x01, 0x00});  // 96000
  display.OnQueMessage(kMsgSampleRate, rate);
  EXPECT_EQ(display.SampleRate(), 96000);
  Payload again({0x00, 0x77, 0x01, 0x00});
  display.OnQueMessage(kMsgSampleRate, again);
  EXPECT_EQ(faces.redraws, 1);
  Payload cut({0x80});  // a cut report reads its missing bytes as 0
  display.OnQueMessage(kMsgSampleRate, cut);
  EXPECT_EQ(display.SampleRate(), 0x80);
  EXPECT_EQ(faces.redraws, 2);
  EXPECT_EQ(display.Axis(), Axis::linear);  // no "Freq Scale" plug
  static_cast<CDocOb&>(display).Detach(&faces);
}

}  // namespace spectrum_display_test
}  // namespace
}  // namespace quillon::test
