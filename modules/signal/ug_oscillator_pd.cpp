/*
 * Produces a phase-distorted cosine: a 32-bit phase runs through the shaper, and a slowly tracked
 * mean is subtracted from what comes out. Open prepares the tables, the shaper and the tracker
 * before a process function is chosen. Pin changes refresh the static increment or rebuild the
 * shaper, then choose again among four process functions, by whether Pitch streams and whether
 * there is anything to play. The pitch conversion can trigger that choice too, even in the middle
 * of a rendered run.
 */
#include "modules/signal/ug_oscillator_pd.h"

#include <algorithm>
#include <cmath>

namespace quillon {

QUILLON_REGISTER_MODULE(ug_oscillator_pd, u"Phase Dist Osc", 32822, 32820, ModuleFlag::onStructure);

void ug_oscillator_pd::ListInterface(PinList& pins) {
  pins.AudioIn(u"Pitch", &pitch_)
      .Default(u"5")
      .List(u"100, 0, 10, 0")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"1 Volt per Octave, 5V = Middle A");
  pins.AudioIn(u"Modulation Depth", &depth_)
      .Default(u"5")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Controls Waveshape distortion. 0 to 10 Volts = 0 to 100%");
  pins.AudioOut(u"Audio Out", &out_).Default(u"0");
  pins.EnumIn(u"Wave1", &wave1_)
      .Default(u"0")
      .List(u"Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Selects different wave shapes");
  pins.EnumIn(u"Wave2", &wave2_)
      .Default(u"0")
      .List(u"None=-1,Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Selects different wave shapes");
  pins.EnumIn(u"Freq Scale", &freqScale_)
      .Default(u"0")
      .List(u"1 Volt/Octave, 1 Volt/kHz ")
      .Flags(PinFlag::minimised)
      .Notes(u"Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

std::int32_t ug_oscillator_pd::Open() {
  pitchTable_ = OpenOscPitchTable(*this, pitchLookup_);
  // One table, so its threshold and low bound are 0: it is kept at every pitch below its bound.
  if (cosineFamily_.Count() == 0) cosineFamily_.Open(*this, kWaveCosine, true);
  ug_base::Open();
  staticIncrement_ = 0;
  cosine_ = WaveSamples(cosineFamily_.Table(0));
  highBound_ = HighBound(cosineFamily_.Table(0));
  shaper_.Build(wave1_, wave2_);
  // This is 2 sin(pi f / rate) with f = 7, as 21.99115 is 7 pi. At 44100 Hz it gives about
  // 0.000997, the share of the remaining distance the mean covers per sample.
  dcCoefficient_ = 2.0f * std::sin(21.99115f / SampleRate());  // a one-pole corner near 7 Hz
  Plug(kOut)->TransmitState(Clock(), kStateStreaming);
  ChooseProcess();
  return 0;
}

std::uint32_t ug_oscillator_pd::PitchToIncrement(float pitch) {
  const std::uint32_t increment =
      quillon::PitchToIncrement(pitchTable_, pitch, freqScale_, SampleRate());
  // An increment equal to the bound still plays. Render<true> comes here for each sample, so the
  // process is chosen again only when the answer flips; silent_ is stored first because
  // ChooseProcess reads it.
  const bool silent = highBound_ < increment;
  if (silent != silent_) {
    silent_ = silent;
    ChooseProcess();
  }
  return increment;
}

void ug_oscillator_pd::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  const std::int32_t pin = plug->index;
  // A streaming pitch needs no static increment: Render<true> converts it sample by sample.
  if ((pin == kPitch || pin == kFreqScale) && state != kStateStreaming)
    staticIncrement_ = PitchToIncrement(Plug(kPitch)->GetValue());
  if (pin == kWave1 || pin == kWave2) shaper_.Build(wave1_, wave2_);
  ChooseProcess();
}

void ug_oscillator_pd::ChooseProcess() {
  const bool quiet = silent_ || shaper_.Empty();
  if (Plug(kPitch)->streamState == kStateStreaming) {
    if (quiet)
      SetProcessFunction(&ug_oscillator_pd::ProcessSilenceTracking);
    else
      SetProcessFunction(&ug_oscillator_pd::Render<true>);
  } else {
    if (quiet)
      SetProcessFunction(&ug_oscillator_pd::ProcessSilence);
    else
      SetProcessFunction(&ug_oscillator_pd::Render<false>);
  }
}

template <bool PitchStreams>
void ug_oscillator_pd::Render(std::int32_t offset, std::int32_t count) {
  const float* cosine = cosine_;
  const float c = dcCoefficient_;
  float dc = dc_;
  std::uint32_t phase = phase_;
  for (std::int32_t k = offset; k < offset + count; ++k) {
    const float a = shaper_.Sample(phase, ClampPdDepth(depth_[k]), cosine);
    out_[k] = a - dc;
    dc -= (dc - a) * c;
    const std::uint32_t increment = PitchStreams ? PitchToIncrement(pitch_[k]) : staticIncrement_;
    // Unsigned addition wraps at 2^32, one full cycle: 0xF0000000 + 0x20000000 gives 0x10000000,
    // and the smaller result marks the wrap.
    const std::uint32_t next = phase + increment;
    if (next < phase) shaper_.NextSlot();  // the cycle wrapped: the other wave's turn
    phase = next;
  }
  phase_ = phase;
  dc_ = dc;
}

// phase_ and dc_ stay untouched, so Render later resumes where it stopped.
void ug_oscillator_pd::ProcessSilence(std::int32_t offset, std::int32_t count) {
  std::fill_n(out_ + offset, count, 0.0f);
}

void ug_oscillator_pd::ProcessSilenceTracking(std::int32_t offset, std::int32_t count) {
  PitchToIncrement(pitch_[offset]);  // leaves silence from the next run when the pitch fell
  std::fill_n(out_ + offset, count, 0.0f);
}

}  // namespace quillon
