/*
 * Feeds the host's audio and MIDI into the module graph. Open registers the module with the
 * shell's port, if there is one, and collects the audio output pins. SetHostBuffers sets one read
 * pointer per pin, which Copy then advances sub-block by sub-block. MIDI takes another path:
 * SendMidi tries Deliver and falls back on spill_, which BeginHostBlock empties through the same
 * Deliver and the same per-block allowance.
 */
#include "plugin/io/ug_vst_in.h"

#include <algorithm>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "platform/dsp/AudioPath.h"
#include "plugin/io/HostIoPort.h"

namespace quillon {
namespace {
// Events the graph keeps for its own work while host MIDI floods in.
constexpr std::int32_t kEventsKeptFree = 1024;
}  // namespace

QUILLON_REGISTER_MODULE(ug_vst_in, u"VST Input", 494, 32829, ModuleFlag::carried8);

void ug_vst_in::ListInterface(PinList& pins) {
  pins.MidiOut(u"MIDI Out", &midiOut_).Default(u"0");
  pins.AudioOut(u"Audio").AutoDuplicate();
}

std::int32_t ug_vst_in::Open() {
  port_ = dynamic_cast<IHostIoPort*>(AudioMaster()->Shell());
  if (port_ != nullptr) port_->RegisterVstInput(this, true);
  ug_base::Open();
  if (!spill_) spill_ = std::make_unique<TimedMidiFifo>(kSpillBytes);
  audio_.clear();
  for (const auto& plug : Plugs())
    if (plug->IsOutput() && plug->datatype == kDtAudio) audio_.push_back(plug.get());
  // SetHostBuffers and Copy index audio_ and channels_ with the same k, so the two must be rebuilt
  // together and stay equally long.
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

QUILLON_AUDIO_PATH void ug_vst_in::SetHostBuffers(float* const* channels, std::int32_t count) {
  for (std::size_t k = 0; k < audio_.size(); ++k)
    channels_[k] = HostChannelFor(static_cast<std::int32_t>(k), channels, count,
                                  audio_[k]->HasRealConnection());
}

QUILLON_AUDIO_PATH void ug_vst_in::Copy(std::int32_t offset, std::int32_t count) {
  for (std::size_t k = 0; k < audio_.size(); ++k) {
    float* out = audio_[k]->GetSamplePtr();
    if (out == nullptr) continue;
    if (const float* in = channels_[k]) {
      std::copy_n(in, count, out + offset);
      // The host pointer moves, while the output is addressed by offset: after sub-blocks of 40
      // and 24 samples the pointer has gone 64 on, and the second was written at out + 40. Pins
      // that share channel 0 each move a pointer of their own.
      channels_[k] = in + count;
    } else {
      std::fill_n(out + offset, count, 0.0f);
    }
  }
}

bool ug_vst_in::Deliver(std::int64_t time, const void* bytes, std::int32_t length,
                        const void* bytes2, std::int32_t length2) {
  const UPlug* midi = midiOut_.plug;
  const auto wires = midi != nullptr ? static_cast<std::int32_t>(midi->connections.size()) : 0;
  if (wires == 0) return true;  // nothing reads it
  if (deliveredThisBlock_ >= kHostEventsPerBlock ||
      !Events().HasRoom(wires, length + length2, kEventsKeptFree))
    return false;
  midiOut_.Send(time, bytes, length, bytes2, length2);
  ++deliveredThisBlock_;
  return true;
}

QUILLON_AUDIO_PATH void ug_vst_in::BeginHostBlock(std::int64_t now) {
  deliveredThisBlock_ = 0;
  if (!spill_ || spill_->IsEmpty()) return;
  TimedMidiFifo::Record record;
  while (const std::int32_t size = spill_->Peek(record)) {
    // A time already past is raised to now: at a block starting at 1000, a record for 900 goes in
    // at 1000 and one for 1010 keeps its time.
    if (!Deliver(std::max(record.time, now), record.first, record.firstSize, record.second,
                 record.secondSize)) {
      Events().RequestGrowth(kHostEventsPerBlock);
      return;
    }
    // Only a delivered record leaves the spill; a refused one stays first in line for the next
    // block.
    spill_->Advance(size);
  }
}

bool ug_vst_in::SendMidi(std::int64_t time, const void* bytes, std::int32_t length) {
  // A message may go straight in only while the spill is empty, otherwise it would overtake older
  // ones.
  if ((!spill_ || spill_->IsEmpty()) && Deliver(time, bytes, length, nullptr, 0)) return true;
  if (!spill_) return false;
  Events().RequestGrowth(kHostEventsPerBlock);
  if (spill_->Write(time, bytes, length)) return true;
  Events().CountLoss();
  return false;
}

void ug_vst_in::CountEventDemand(EventDemand& demand) const {
  ug_base::CountEventDemand(demand);
  // A message is counted once per wire: three wires ask for 3 * 2048 = 6144 events.
  if (const UPlug* midi = midiOut_.plug)
    demand.events +=
        std::int64_t{kHostEventsPerBlock} * static_cast<std::int64_t>(midi->connections.size());
}

}  // namespace quillon
