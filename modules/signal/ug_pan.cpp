/*
 * Splits one signal over two outputs, or mixes two signals into one, with a pair of gains taken
 * from a position by one of three fade laws. Both modules share the tables, the selected curve and
 * the stored gains. On a pin change the curve is selected first, then the static gains are
 * computed, then the process function is chosen, since each step reads the result of the one
 * before. Streaming positions are converted per sample; static ones use the stored gains, and
 * fully static outputs end in sleep.
 */
#include "modules/signal/ug_pan.h"

#include <algorithm>
#include <cmath>

#include "modules/signal/ug_vca.h"

namespace quillon {
namespace {

constexpr char16_t kFadeLawList[] = u"Equal Intensity (0dB), Equal Power(+3dB), Sqr Root";
constexpr char16_t kFadeLawNotes[] = u"Chooses different cross fade laws";

// A fade-law table: entry i = f(i / 512), i = 0 to 513, the same at every rate.
template <long double (*kCurve)(long double)>
const float* OpenFadeTable(ug_base& module, SharedTable& table, const char16_t* name) {
  // Positions reach at most 1, which is entry 512. For example, entry 256 stands for 0.5 and holds
  // about 0.7071 in both curves.
  table.Open(module, {name, kAnyRate, ug_pan::kCurveEntries}, [](LookupTable& t) {
    for (std::int32_t i = 0; i < ug_pan::kCurveEntries; ++i)
      t.SetValue(i, static_cast<float>(kCurve(i * 0x1p-9L)));
  });
  return table.Data();
}

// The gains at a and 1 - a are a sine and cosine pair, so their squares add up to 1.
long double SineCurve(long double a) { return std::sin(a * static_cast<long double>(1.5707964f)); }
long double SqrtCurve(long double a) { return std::sqrt(a); }

}  // namespace

QUILLON_REGISTER_MODULE(ug_pan, u"Pan", 437, 303, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_cross_fade, u"X-Mix", 442, 303, ModuleFlag::onStructure);

void ug_pan::ListInterface(PinList& pins) {
  pins.AudioIn(u"Input", &in_).Default(u"0").Linear().Notes(u"Audio signal input");
  pins.AudioIn(u"Pan", &pan_)
      .Default(u"0")
      .Range(u"5,-5,5,-5")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"-5V = Left, +5V = Right");
  pins.AudioOut(u"Left Out", &left_).Default(u"5");
  pins.AudioOut(u"Right Out", &right_).Default(u"5");
  pins.AudioIn(u"Volume", &volume_)
      .Default(u"8")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Controls the Volume of the input signal. 10 V = original volume, 0 V = silence");
  pins.EnumIn(u"Fade Law", &fadeLaw_)
      .Default(u"1")
      .List(kFadeLawList)
      .Flags(PinFlag::minimised)
      .Notes(kFadeLawNotes);
}

// Binds the inherited in_, pan_ and left_ but neither right_ nor volume_, which stay null here.
// X-Mix therefore needs its own process functions: those of ug_pan use both pointers.
void ug_cross_fade::ListInterface(PinList& pins) {
  pins.AudioIn(u"Input A", &in_).Default(u"0").Linear();
  pins.AudioIn(u"Input B", &inB_).Default(u"0").Linear();
  pins.AudioIn(u"Mix", &pan_)
      .Default(u"0")
      .Range(u"5,-5,5,-5")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Varies the mix from +5V - Input A, to -5V - Input B");
  pins.AudioOut(u"Signal Out", &left_).Default(u"5");
  pins.EnumIn(u"Fade Law", &fadeLaw_)
      .Default(u"1")
      .List(kFadeLawList)
      .Flags(PinFlag::minimised)
      .Notes(kFadeLawNotes);
}

std::int32_t ug_pan::Open() {
  sineTable_ = OpenFadeTable<SineCurve>(*this, sine_, u"Sin Equal Power Curve");
  sqrtTable_ = OpenFadeTable<SqrtCurve>(*this, sqrt_, u"Equal Power Curve");
  dbTable_ = ug_vca::OpenDbCurve(*this, db_);
  // Copies a table pointer, so it has to follow the opening of the tables.
  SelectCurve();
  return ug_base::Open();
}

bool ug_pan::IsPolyphonic(std::int32_t pin) const {
  return static_cast<bool>(Plug(pin)->flags & PlugFlag::polyphonic);
}

// A polyphonic "Input" alone gives false: under one common gain, scaling the sum of the voices
// equals summing the scaled voices.
bool ug_pan::HasPolyphonicInput() {
  return IsPolyphonic(kInput) && (IsPolyphonic(kPan) || IsPolyphonic(kVolume));
}

// The output is not linear in "Mix", so a polyphonic mix with either polyphonic input needs a
// copy per voice, as two polyphonic inputs do.
bool ug_cross_fade::HasPolyphonicInput() {
  return (IsPolyphonic(kInputA) && (IsPolyphonic(kInputB) || IsPolyphonic(kMix))) ||
         (IsPolyphonic(kInputB) && IsPolyphonic(kMix));
}

// Law 0 also lands on the square root table, but it computes its gains directly and does not read
// curve_.
void ug_pan::SelectCurve() { curve_ = fadeLaw_ == kEqualPower ? sineTable_ : sqrtTable_; }

// Position 0.25 (2.5 V) gives a = 0.25: gains 0.25 and 0.75 on the linear law, about 0.383 and
// 0.924 on the sine, 0.5 and 0.866 on the square root.
ug_pan::Gains ug_pan::LawGains(float x) const {
  const float a = FadePosition(x);
  if (fadeLaw_ == kEqualIntensity) return {a, 1.0f - a};
  return {TableInterpolate(a, 512, curve_), TableInterpolate(1.0f - a, 512, curve_)};
}

// The table has 400 steps per 10 V, so v = 0.50125 gives p = 200.5, halfway between entries 200
// and 201. The upper limit at 30 V keeps i + 1 within entry 1200.
float ug_pan::VolumeGain(float v) const {
  const float p = v * 400.0f;
  if (!(p >= 0.0f)) return dbTable_[0];  // negative, -0 and NaN
  if (p >= 1200.0f) return dbTable_[1200];
  const auto i = static_cast<std::int32_t>(p);
  return dbTable_[i] + (dbTable_[i + 1] - dbTable_[i]) * (p - static_cast<float>(i));
}

void ug_pan::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  const UPlug* input = Plug(kInput);
  const UPlug* pan = Plug(kPan);
  const UPlug* volume = Plug(kVolume);
  if (plug->index == kFadeLaw) SelectCurve();
  // While the changed pin streams, the process functions work out the gains themselves.
  if ((plug->index == kVolume || plug->index == kPan || plug->index == kFadeLaw) &&
      state < kStateStreaming) {
    const Gains g = LawGains(pan->GetValue());
    const float vol = VolumeGain(volume->GetValue());
    leftGain_ = g.first * vol;
    rightGain_ = g.second * vol;
  }

  std::int32_t s = std::max({input->streamState, pan->streamState, volume->streamState});
  // Zero times any gain stays zero, so a streaming position or volume no longer matters and the
  // static branch below can take over.
  if (input->streamState != kStateStreaming && input->GetValue() == 0.0f) s = kStateOneOff;
  if (volume->streamState != kStateStreaming && volume->GetValue() == 0.0f) s = kStateOneOff;
  std::int32_t leftState = s, rightState = s;

  if (s < kStateStreaming) {
    ResetStaticCountdown();
    SetProcessFunction(&ug_pan::ProcessStatic);
  } else if (pan->streamState == kStateStreaming || volume->streamState == kStateStreaming) {
    if (fadeLaw_ == kEqualIntensity)
      SetProcessFunction(&ug_pan::ProcessLinear);
    else
      SetProcessFunction(&ug_pan::ProcessCurve);
  } else {
    SetProcessFunction(&ug_pan::ProcessStaticGains);
    // Fully right, position 0.5 gives a = 0 and a left gain of exactly 0. The left buffer is still
    // filled with zeros while the right output streams.
    if (leftGain_ == 0.0f) leftState = kStateOneOff;
    if (rightGain_ == 0.0f) rightState = kStateOneOff;
  }
  Plug(kLeftOut)->TransmitState(time, leftState);
  Plug(kRightOut)->TransmitState(time, rightState);
}

void ug_pan::ProcessStaticGains(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k) {
    left_[k] = leftGain_ * in_[k];
    right_[k] = rightGain_ * in_[k];
  }
}

// The samples are written before the countdown, so the run that ends in sleep is filled too.
void ug_pan::ProcessStatic(std::int32_t offset, std::int32_t count) {
  ProcessStaticGains(offset, count);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

// Each sample overwrites the stored gains; a later static change of position or volume computes
// them afresh.
void ug_pan::ProcessCurve(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k) {
    const float vol = VolumeGain(volume_[k]);
    const float a = FadePosition(pan_[k]);
    leftGain_ = TableInterpolate(a, 512, curve_) * vol;
    rightGain_ = TableInterpolate(1.0f - a, 512, curve_) * vol;
    left_[k] = leftGain_ * in_[k];
    right_[k] = in_[k] * rightGain_;
  }
}

// The stored gains stay as they were: only a static position or volume sets them.
void ug_pan::ProcessLinear(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k) {
    const float c = FadePosition(pan_[k]);
    const float vol = VolumeGain(volume_[k]);
    left_[k] = in_[k] * c * vol;
    right_[k] = (1.0f - c) * in_[k] * vol;
  }
}

// The first gain belongs to "Input B": a mix of 0.5 (+5 V) gives B 0 and A 1.
void ug_cross_fade::UpdateGains(float mix) {
  const Gains g = LawGains(mix);
  leftGain_ = g.first;
  rightGain_ = g.second;
}

void ug_cross_fade::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  if (plug->index == kFadeLaw) SelectCurve();
  if ((plug->index == kMix || plug->index == kFadeLaw) && state < kStateStreaming)
    UpdateGains(Plug(kMix)->GetValue());

  std::int32_t s = std::max(Plug(kInputA)->streamState, Plug(kInputB)->streamState);
  // A moving mix changes the output even between constant inputs, so the output is announced as
  // streaming whatever their state.
  if (Plug(kMix)->streamState == kStateStreaming) {
    if (fadeLaw_ == kEqualIntensity)
      SetProcessFunction(&ug_cross_fade::ProcessLinear);
    else
      SetProcessFunction(&ug_cross_fade::ProcessCurve);
    s = kStateStreaming;
  } else if (s == kStateStreaming) {
    SetProcessFunction(&ug_cross_fade::ProcessStaticGains);
  } else {
    ResetStaticCountdown();
    SetProcessFunction(&ug_cross_fade::ProcessStatic);
  }
  Plug(kSignalOut)->TransmitState(time, s);
}

// Hides the ug_pan function of the same name, which is not virtual; the qualified name in
// OnPlugStateChange picks this one.
void ug_cross_fade::ProcessStaticGains(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k)
    left_[k] = inB_[k] * leftGain_ + in_[k] * rightGain_;
}

void ug_cross_fade::ProcessStatic(std::int32_t offset, std::int32_t count) {
  ProcessStaticGains(offset, count);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

void ug_cross_fade::ProcessCurve(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k) {
    // The position is not limited here because the table reader does it: a mix of 0.75 gives a =
    // -0.25, which reads entry 0, and 1 - a = 1.25, which reads entry 512.
    const float a = 0.5f - pan_[k];
    leftGain_ = TableInterpolate(a, 512, curve_);
    rightGain_ = TableInterpolate(1.0f - a, 512, curve_);
    left_[k] = inB_[k] * leftGain_ + in_[k] * rightGain_;
  }
}

void ug_cross_fade::ProcessLinear(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k) {
    // No table limits the linear law, so the position must be limited first. Without that, a mix
    // of -0.75 would give 1.25 B - 0.25 A instead of B alone.
    const float x = FadePosition(pan_[k]);
    left_[k] = x * inB_[k] + (1.0f - x) * in_[k];
  }
}

}  // namespace quillon
