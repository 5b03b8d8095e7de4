/*
 * Turns blocks of input into magnitude spectra for the panel. Capture gathers a frame and calls
 * Analyse, which windows it, transforms it in work_ and fills magnitude_; the band and display
 * spectra are both derived from that array. fill_ links the steps: Capture advances it and Analyse
 * clears it, so each frame is gathered from its beginning.
 */
#include "modules/signal/ug_freq_anal.h"

#include <algorithm>
#include <cmath>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/module/ModuleDescription.h"
#include "engine/queue/QueMessages.h"
#include "modules/signal/RealFft.h"

namespace quillon {
namespace {

constexpr float kOctaves = 11.0f;
constexpr float kLowestHz = 10.0f;
constexpr float kFloor = 1e-11f;
constexpr float kBandScale = 0.1025390625f;
constexpr float kDisplayScale = 0.0083984379f;
constexpr std::int32_t kTopBin = ug_freq_anal::kFrame / 2;
// SetOutputBuffers takes bare pointers without sizes, so these checks are what ties the link's
// arrays to the number of values written here.
static_assert(ug_freq_anal::kDisplayBins <= SpectrumLink::kLinearValues);
static_assert(ug_freq_anal::kBands == SpectrumLink::kBands);

// The floor keeps the logarithm away from 0. A band value of 0 comes out as 10 * log10(1e-11 *
// 0.1025), about -119.9 dB.
float ToDecibels(float v, float scale) {
  return static_cast<float>(10.0 * std::log10(static_cast<double>(std::max(v, kFloor) * scale)));
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_freq_anal, u"Freq Analyser", 468, 32828,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);

ug_freq_anal::ug_freq_anal() {
  AddFlags(DspFlag::noVoiceMutes | DspFlag::polyStop);
  const float step = 3.14159265358979f / static_cast<float>(kFrame);  // single precision
  // sin squared over half a turn gives 0 at i = 0, 0.5 at i = 256 and 1 at i = 512.
  for (std::int32_t i = 0; i < kFrame; ++i) {
    const long double s = std::sin(static_cast<long double>(static_cast<float>(i) * step));
    window_[i] = static_cast<float>(s * s);
  }
}

void ug_freq_anal::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal in", &in_).Default(u"0").Linear();
  pins.EnumIn(u"Freq Scale", &freqScale_)
      .Default(u"0")
      .List(u"Linear,Logarithmic")
      .Flags(PinFlag::audioInputMark | PinFlag::minimised)
      .Notes(u"Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

void ug_freq_anal::OnDescription(const ModuleDescription&) {
  if (auto* link = Link<SpectrumLink>()) SetOutputBuffers(link->Linear(), link->Bands());
}

std::int32_t ug_freq_anal::Open() {
  ug_base::Open();
  fill_ = 0;
  SetProcessFunction(&ug_freq_anal::Capture);
  // This analysis is timed independently of Capture. Since Analyse clears fill_, a partly gathered
  // frame would start again from the beginning.
  AddTimedCall<&ug_freq_anal::Analyse>(Clock() + kFrame);
  WriteIntMessage(AudioMaster()->Shell()->GetDspToGuiStream(), Handle(), kMsgSampleRate,
                  static_cast<std::int32_t>(SampleRate()));
  return 0;
}

// Input beyond the end of the frame is dropped: with fill_ at 1000 and a run of 96 samples, 24 are
// taken and 72 ignored.
void ug_freq_anal::Capture(std::int32_t offset, std::int32_t count) {
  const std::int32_t n = std::min(count, kFrame - fill_);
  std::copy_n(in_ + offset, n, captured_.begin() + fill_);
  fill_ += n;
  if (fill_ < kFrame) return;
  Analyse();
  SetProcessFunction(&ug_freq_anal::SkipOneRun);
}

void ug_freq_anal::SkipOneRun(std::int32_t, std::int32_t) {
  SetProcessFunction(&ug_freq_anal::Capture);
}

void ug_freq_anal::Analyse() {
  fill_ = 0;
  for (std::int32_t i = 0; i < kFrame; ++i) work_[i] = window_[i] * captured_[i];
  RealFft(work_.data(), kFrame);
  // The transform leaves two real values in front, bin 0 in work_[0] and the top bin in work_[1];
  // bins 1 to 511 follow as real and imaginary pairs.
  magnitude_[0] = std::fabs(work_[0]) * 0.5f;
  magnitude_[kTopBin] = std::fabs(work_[1]);
  for (std::int32_t k = 1; k < kTopBin; ++k) {
    const long double re = work_[2 * k], im = work_[2 * k + 1];
    magnitude_[k] = static_cast<float>(std::sqrt(re * re + im * im));
  }
  if (bands_) WriteBands();
  if (!display_) return;
  // The smoothing works on decibels: an old -40 and a new 0 give -30. The bands above are not
  // smoothed.
  for (std::int32_t k = 0; k < kDisplayBins; ++k)
    display_[k] = (3.0f * display_[k] + ToDecibels(magnitude_[k], kDisplayScale)) * 0.25f;
  SendRefreshToGui();
}

// `position` must lie between 0 and kTopBin, because entry k + 1 is read even when its weight is
// 0.
float ug_freq_anal::Interpolate(float position) const {
  const std::int32_t k = static_cast<std::int32_t>(position);
  const float f = position - static_cast<float>(k);
  return magnitude_[k] * (1.0f - f) + magnitude_[k + 1] * f;
}

// Integrates the magnitudes between each band's edges, half a step either side of its centre. Band
// 48 is centred one octave up, at 20 Hz.
void ug_freq_anal::WriteBands() {
  const float step = kOctaves / static_cast<float>(kBands);
  const float binsPerHz = static_cast<float>(kFrame) / SampleRate();
  float s = 0.0f;
  for (std::int32_t i = 0; i < kBands; ++i, s += step) {
    const float lower = kLowestHz * std::exp2(s - step / 2) * binsPerHz + 0.5f;
    const float upper = kLowestHz * std::exp2(s + step / 2) * binsPerHz + 0.5f;
    float value = 0.0f;
    // A band that starts above the top bin keeps the value 0 and shows the floor; one that
    // straddles it is cut off there.
    if (lower <= static_cast<float>(kTopBin)) {
      const float v = std::min(upper, static_cast<float>(kTopBin));
      const std::int32_t b = static_cast<std::int32_t>(lower);
      const std::int32_t a = static_cast<std::int32_t>(v);
      if (a == b) {
        value = Interpolate((lower + v) / 2) * (v - lower);
      } else {
        // Adds a partial first bin, trapezoids for whole bins and a partial last bin. From 100.25
        // to 102.5 the weights are 0.75 at the lower edge, 1 for the mean of bins 101 and 102, and
        // 0.5 at the upper edge.
        value = Interpolate(lower) * (1.0f - (lower - static_cast<float>(b)));
        for (std::int32_t k = b + 1; k < a; ++k) value += (magnitude_[k] + magnitude_[k + 1]) / 2;
        value += Interpolate(v) * (v - static_cast<float>(a));
      }
    }
    bands_[i] = ToDecibels(value, kBandScale);
  }
}

}  // namespace quillon
