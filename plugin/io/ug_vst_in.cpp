#include "plugin/io/ug_vst_in.h"

#include <algorithm>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "plugin/io/HostIoPort.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_vst_in, u"VST Input", 494, 32829, ModuleFlag::carried8);

void ug_vst_in::ListInterface(PinList& pins) {
  pins.MidiOut(u"MIDI Out", &midiOut_).Default(u"0");
  pins.AudioOut(u"Audio").AutoDuplicate();
}

std::int32_t ug_vst_in::Open() {
  port_ = dynamic_cast<IHostIoPort*>(AudioMaster()->Shell());
  if (port_ != nullptr) port_->RegisterVstInput(this, true);
  ug_base::Open();
  audio_.clear();
  for (const auto& plug : Plugs())
    if (plug->IsOutput() && plug->datatype == kDtAudio) audio_.push_back(plug.get());
  channels_.assign(audio_.size(), nullptr);
  for (UPlug* plug : audio_) plug->TransmitState(Clock(), kStateStreaming);
  if (audio_.empty()) {
    SetProcessFunction(&ug_base::SleepProcess);
  } else {
    SetProcessFunction(&ug_vst_in::Copy);
  }
  return 0;
}

void ug_vst_in::Close() {
  if (port_ != nullptr) port_->RegisterVstInput(this, false);
  port_ = nullptr;
  ug_base::Close();
}

void ug_vst_in::SetHostBuffers(float* const* channels, std::int32_t count) {
  for (std::size_t k = 0; k < audio_.size(); ++k)
    channels_[k] = HostChannelFor(static_cast<std::int32_t>(k), channels, count,
                                  audio_[k]->HasRealConnection());
}

void ug_vst_in::Copy(std::int32_t offset, std::int32_t count) {
  for (std::size_t k = 0; k < audio_.size(); ++k) {
    float* out = audio_[k]->GetSamplePtr();
    if (out == nullptr) continue;
    if (const float* in = channels_[k]) {
      std::copy_n(in, count, out + offset);
      channels_[k] = in + count;
    } else {
      std::fill_n(out + offset, count, 0.0f);
    }
  }
}

void ug_vst_in::CountEventDemand(EventDemand& demand) const {
  ug_base::CountEventDemand(demand);
  if (const UPlug* midi = midiOut_.plug)
    demand.events +=
        std::int64_t{kHostEventsPerBlock} * static_cast<std::int64_t>(midi->connections.size());
}

}  // namespace quillon
