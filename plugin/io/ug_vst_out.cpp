/*
 * Writes the graph's audio into the host's output buffers, under a gain that can fade, and stores
 * incoming MIDI with its time in fifo_. Select decides for each sub-block: Add when the host call
 * accumulates, Fade when it replaces and gain_ has not reached target_, else Copy. StartFade sets
 * target and step and puts Select back in charge. Copy, Add and Fade all advance channels_, so
 * SetHostBuffers has to set the pointers anew for each block.
 */
#include "plugin/io/ug_vst_out.h"

#include <algorithm>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "platform/dsp/AudioPath.h"
#include "plugin/io/HostIoPort.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_vst_out, u"VST Output", 495, 32829, ModuleFlag::carried8);

ug_vst_out::ug_vst_out() { AddFlags(DspFlag::polyStop); }

void ug_vst_out::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In").Default(u"0");
  pins.AudioIn(u"Audio").AutoDuplicate().Linear().Flags(PinFlag::fromPlug);
}

std::int32_t ug_vst_out::Open() {
  port_ = dynamic_cast<IHostIoPort*>(AudioMaster()->Shell());
  if (port_ != nullptr) port_->RegisterVstOutput(this, true);
  ug_midi_device::Open();
  SetProcessFunction(&ug_vst_out::Select);
  audio_.clear();
  for (const auto& plug : Plugs())
    if (plug->IsInput() && plug->datatype == kDtAudio) audio_.push_back(plug.get());
  wired_.clear();
  // Looked up once here, so SetHostBuffers only reads a stored flag per pin. audio_, wired_ and
  // channels_ share the index k and must stay equally long.
  for (const UPlug* plug : audio_) wired_.push_back(plug->HasRealConnection());
  channels_.assign(audio_.size(), nullptr);
  return 0;
}

void ug_vst_out::Close() {
  if (port_ != nullptr) port_->RegisterVstOutput(this, false);
  port_ = nullptr;
  ug_base::Close();
}

void ug_vst_out::OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) {
  fifo_.Write(time, message.data(), static_cast<std::int32_t>(message.size()));
}

QUILLON_AUDIO_PATH void ug_vst_out::SetHostBuffers(float* const* channels, std::int32_t count) {
  for (std::size_t k = 0; k < audio_.size(); ++k)
    channels_[k] = HostChannelFor(static_cast<std::int32_t>(k), channels, count, wired_[k]);
}

void ug_vst_out::StartFade(bool fadeOut) {
  // Gain change per sample for a full sweep in kFadeMilliseconds: at 44,100 Hz, a value of 10
  // would give 1000 / 441,000 = 1/441. gain_ is left as it is, so a fade-out reversed at 0.4
  // climbs from 0.4 without a jump.
  const float perSample = 1000.0f / (AudioMaster()->SampleRate() * kFadeMilliseconds);
  step_ = fadeOut ? -perSample : perSample;
  target_ = fadeOut ? 0.0f : 1.0f;
  SetProcessFunction(&ug_vst_out::Select);
}

bool ug_vst_out::Replacing() const { return port_ == nullptr || port_->IsReplacing(); }

const float* ug_vst_out::Input(std::size_t pin, std::int32_t offset) const {
  const float* in = audio_[pin]->GetSamplePtr();
  return in != nullptr ? in + offset : nullptr;
}

QUILLON_AUDIO_PATH void ug_vst_out::Select(std::int32_t offset, std::int32_t count) {
  const bool replacing = Replacing();
  if (gain_ != target_ && replacing) {
    SetProcessFunction(&ug_vst_out::Fade);
    Fade(offset, count);
  } else if (replacing) {
    Copy(offset, count);
  } else {
    Add(offset, count);
  }
}

QUILLON_AUDIO_PATH void ug_vst_out::Copy(std::int32_t offset, std::int32_t count) {
  for (std::size_t k = 0; k < audio_.size(); ++k) {
    float* out = channels_[k];
    if (out == nullptr) continue;
    if (const float* in = Input(k, offset)) {
      std::copy_n(in, count, out);
    } else {
      // A replaced buffer may hold old samples, so a pin without input has to write zeros; in Add
      // such a pin just leaves the buffer alone.
      std::fill_n(out, count, 0.0f);
    }
    channels_[k] = out + count;
  }
}

// Adds at the present gain: a fade under the accumulating call holds its gain, so the host's own
// signal is never overwritten and a faded-out plug-in adds nothing.
QUILLON_AUDIO_PATH void ug_vst_out::Add(std::int32_t offset, std::int32_t count) {
  const float g = gain_;
  for (std::size_t k = 0; k < audio_.size(); ++k) {
    float* out = channels_[k];
    if (out == nullptr) continue;
    if (const float* in = Input(k, offset))
      for (std::int32_t j = 0; j < count; ++j) out[j] += in[j] * g;
    channels_[k] = out + count;
  }
}

// Every channel takes the same gain at each sample: g(j+1) = clamp(g(j) + step, 0, 1).
void ug_vst_out::Fade(std::int32_t offset, std::int32_t count) {
  if (!Replacing()) {
    Add(offset, count);
    return;
  }
  float g = gain_;
  for (std::int32_t j = 0; j < count; ++j) {
    for (std::size_t k = 0; k < audio_.size(); ++k) {
      if (float* out = channels_[k]) {
        const float* in = Input(k, offset);
        out[j] = in != nullptr ? in[j] * g : 0.0f;
      }
    }
    // Clamping lands on exactly 0 or 1, for example 0.999 + 0.002 gives 1.0, so gain_ can equal
    // target_ in Select's test.
    g = std::clamp(g + step_, 0.0f, 1.0f);
  }
  // Moved only after the loop, because out[j] counts from the start of the sub-block.
  for (float*& out : channels_)
    if (out != nullptr) out += count;
  gain_ = g;
  // Fade stays installed after a fade-out and keeps writing silence. Back in Select, gain_ would
  // equal target_ and Copy would play at full level.
  if (step_ < 0.0f && gain_ <= 0.0f) {
    gain_ = 0.0f;
    AudioMaster()->OnFadeOutComplete();
  } else if (step_ >= 0.0f && gain_ >= 1.0f) {
    gain_ = 1.0f;
    SetProcessFunction(&ug_vst_out::Select);
  }
}

}  // namespace quillon
