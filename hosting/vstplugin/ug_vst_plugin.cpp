/*
 * Runs the hosted plug-in on the module's audio and MIDI, using the host and controller bindings
 * that OnDescription takes from the link. Open sizes the channel tables, reads the parameter
 * values and switches the plug-in on, then ChooseProcessFunction picks one of four variants. For
 * each block, Process first moves queued MIDI into parameter changes or into ring_; the variant
 * then turns ring_ into VST events and hands them over with the audio in RunPlugin. The plug-in's
 * own host calls come back through SendPluginMidi, TimeInfo and SetHostTime while RunPlugin holds
 * its scope.
 */
#include "hosting/vstplugin/ug_vst_plugin.h"

#include <algorithm>
#include <cstring>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/midi/MidiStatus.h"
#include "engine/module/ModuleDescription.h"
#include "engine/queue/QueMessages.h"
#include "hosting/vstplugin/VstControllerMap.h"
#include "hosting/vstplugin/VstPluginHost.h"
#include "hosting/vstplugin/VstPluginLink.h"
#include "modules/control/ug_midi_device.h"
#include "platform/vst2/Opcodes.h"

namespace quillon {
namespace {

constexpr float kValue14Scale =
    16256.0f;  // the largest 14-bit value a 7-bit high byte of 127 gives
// Marks that no RPN or NRPN is selected. Two 7-bit halves combine to 16383 at most, so no real
// number equals it.
constexpr std::int32_t kNone = 0xFFFF;

}  // namespace

QUILLON_REGISTER_MODULE(ug_vst_plugin, u"VST Plugin", 440, 32829,
                        ModuleFlag::onStructure | ModuleFlag::onPanel | ModuleFlag::carried8);

ug_vst_plugin::ug_vst_plugin() { AddFlags(DspFlag::polyStop); }

// The pins stand in the order of the Pin enum, because OnPlugStateChange finds its plugs by those
// indexes.
void ug_vst_plugin::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In").Notes(u"MIDI Input Plug");
  pins.EnumIn(u"Channel", &channel_)
      .List(ug_midi_device::kChannelList)
      .Default(u"-1")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange)
      .Notes(u"MIDI Channel");
  pins.MidiOut(u"MIDI Out", &midiOut_).Notes(u"MIDI Output Plug");
  // One plug per input and output of the plug-in, made by the document.
  pins.AudioIn(u"Signal in")
      .Default(u"0")
      .AutoDuplicate()
      .Flags(PinFlag::audioInputMark | PinFlag::fromPlug);
  pins.AudioOut(u"Signal Out").AutoDuplicate().Flags(PinFlag::fromPlug);
  pins.BoolIn(u"ProcessReplacing Fix", &replacingFix_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Some Plugins malfunction in 'ProcessReplacing' mode. This works around the 'bug'");
  pins.BoolIn(u"Data Alignment Fix", &alignmentFix_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(
          u"Some Plugins expect audio aligned in memory. This fixes the problem (with some "
          u"performance overhead)");
  pins.BoolIn(u"MIDI Automation", &midiAutomation_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Enables Automation of incoming MIDI to plugin's paramters");
  pins.BoolIn(u"Controls On Panel", &controlsOnPanel_).Default(u"0").Flags(PinFlag::minimised);
  pins.BoolIn(u"Patch Bar On Panel", &patchBarOnPanel_)
      .Default(u"1")
      .Flags(PinFlag::minimised | PinFlag::reserved8000000);
}

ug_vst_plugin::~ug_vst_plugin() {
  if (link_) link_->Detach(*this);
}

// Without a link, host_ and controllerSlot_ stay null; the process functions still run then, but
// put out silence and bind no controllers.
void ug_vst_plugin::OnDescription(const ModuleDescription&) {
  link_ = Link<VstPluginLink>();
  if (!link_) return;
  host_ = &link_->Host();
  controllerSlot_ = &link_->Controllers();
  link_->Attach(*this);
}

std::int32_t ug_vst_plugin::Open() {
  ug_base::Open();
  audioIn_.clear();
  audioOut_.clear();
  for (const auto& plug : Plugs()) {
    if (plug->datatype != kDtAudio) continue;
    (plug->IsInput() ? audioIn_ : audioOut_).push_back(plug.get());
  }
  const bool loaded = host_ && host_->IsLoaded();
  // The plug-in reads as many channels as it declares, whatever the plugs: the spare ones are
  // silent scratch buffers of the alignment set.
  const std::size_t ins =
      std::max<std::size_t>(audioIn_.size(), loaded ? host_->GetInputCount() : 0);
  const std::size_t outs =
      std::max<std::size_t>(audioOut_.size(), loaded ? host_->GetOutputCount() : 0);
  inputs_.assign(ins, nullptr);
  outputs_.assign(outs, nullptr);
  alignIn_.assign(ins, {});
  alignOut_.assign(outs, {});
  // The first output block appears only after 32 input samples. Reading starts at index 32, the
  // end of the leftover half, so nothing counts as available until then.
  inFill_ = 0;
  outRead_ = kAlignBlock;
  alignedStart_ = Clock();
  rpn_ = nrpn_ = kNone;
  // The 14-bit values start from the plug-in's current parameters, so that a controller changing
  // one half keeps the other. A parameter at 0.5 becomes 8128, which is 63 in the high 7 bits and
  // 64 in the low 7.
  if (loaded) {
    values14_.assign(static_cast<std::size_t>(host_->GetAutomatableParameterCount()), 0);
    for (std::size_t j = 0; j < values14_.size(); ++j)
      values14_[j] = static_cast<std::int32_t>(
          host_->GetParameter(static_cast<std::int32_t>(j)) * kValue14Scale + 0.5f);
    const float rate = SampleRate();
    const std::int32_t block = AudioMaster()->BlockSize();
    // Rate and block size are sent on both sides of MainsOn: the plug-in knows them before it is
    // switched on and gets them again afterwards.
    host_->SetSampleRate(rate);
    host_->SetBlockSize(block);
    host_->MainsOn();
    host_->SetSampleRate(rate);
    host_->SetBlockSize(block);
  }
  for (UPlug* out : audioOut_) out->TransmitState(Clock(), kStateStreaming);
  ChooseProcessFunction();
  // This must follow MainsOn and the sizing of inputs_ and outputs_, whose sizes set the number of
  // channels passed.
  if (loaded) RunSilentBlock(AudioMaster()->BlockSize());
  controllers_ = controllerSlot_ ? controllerSlot_->Current() : nullptr;
  return 0;
}

void ug_vst_plugin::Close() {
  if (host_ && host_->IsLoaded()) host_->MainsOff();
  ug_base::Close();
}

// Plug-ins that size their buffers in their first block allocate then: here, where the engine
// starts off the audio thread, on silence that nobody hears.
void ug_vst_plugin::RunSilentBlock(std::int32_t frames) {
  if (frames <= 0) return;
  const auto n = static_cast<std::size_t>(frames);
  // The block may be longer than the 64 samples of an alignment channel, so it gets full-length
  // buffers. They start at zero, which the accumulating call needs for its outputs as well.
  std::vector<std::vector<float>> in(inputs_.size(), std::vector<float>(n));
  std::vector<std::vector<float>> out(outputs_.size(), std::vector<float>(n));
  std::vector<float*> inPointers, outPointers;
  for (auto& channel : in) inPointers.push_back(channel.data());
  for (auto& channel : out) outPointers.push_back(channel.data());
  RunPlugin(inPointers.data(), outPointers.data(), frames, host_->CanReplacing() && !replacingFix_);
}

void ug_vst_plugin::ChooseProcessFunction() {
  const bool replacing = host_ && host_->CanReplacing() && !replacingFix_;
  // The first index is alignment, the second replacing. With no host the accumulating column is
  // taken, and since it zeroes the outputs before the call, the module is then silent.
  static constexpr Variant kVariants[2][2] = {
      {&ug_vst_plugin::ProcessAccumulating, &ug_vst_plugin::ProcessReplacing},
      {&ug_vst_plugin::ProcessAccumulatingAligned, &ug_vst_plugin::ProcessReplacingAligned}};
  SetProcessFunction(kVariants[Aligned() ? 1 : 0][replacing ? 1 : 0]);
}

// Only these two pins affect the choice of variant; the channel and the automation switch are read
// afresh for each message.
void ug_vst_plugin::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t) {
  if (plug == Plug(kReplacingFix) || plug == Plug(kAlignmentFix)) ChooseProcessFunction();
}

void ug_vst_plugin::OnGuiNotify(std::int32_t code, std::int32_t value) {
  if (code != kNotifyControllerMap) return ug_base::OnGuiNotify(code, value);
  // A newly published map also allows learning again, because learntIn_ still points to the map
  // that has already learnt.
  controllers_ = controllerSlot_ ? controllerSlot_->Current() : nullptr;
}

void ug_vst_plugin::Process(std::int32_t offset, std::int32_t count) {
  // With alignment on, TakeMidiEvent stamps messages 32 samples later. An aligned block finished
  // in this call ends by Clock() + count, so it can only need events from before that time less
  // 32; later ones stay queued.
  TakeMidi(Clock() + count - (Aligned() ? kAlignBlock : 0));
  ug_base::Process(offset, count);
}

void ug_vst_plugin::TakeMidi(std::int64_t end) {
  for (TimedEvent* e = EarliestEvent(); e && e->time < end;) {
    // The successor is fetched first, as `e` is unlinked and released below. Events of other types
    // stay in the queue for the base, and the loop relies on the queue being in time order.
    TimedEvent* next = LaterEvent(e);
    if (e->type == UET_EVENT_MIDI) {
      UnlinkEvent(e);
      TakeMidiEvent(*e);
      EventPool::Release(e);
    }
    e = next;
  }
}

void ug_vst_plugin::HandleEvent(TimedEvent* event) {
  // MIDI that TakeMidi left in the queue takes the same path as the rest.
  if (event->type == UET_EVENT_MIDI) return TakeMidiEvent(*event);
  ug_base::HandleEvent(event);
}

void ug_vst_plugin::TakeMidiEvent(const TimedEvent& event) {
  const std::span<const std::uint8_t> message = ug_midi_device::MidiBytes(event);
  if (message.empty()) return;
  const bool sysex = message[0] == midi::kSysEx;
  // System exclusive messages carry no channel, so they skip this filter, and they are never
  // automation either.
  if (!sysex && !ug_midi_device::PassesChannel(channel_, message)) return;
  if (midiAutomation_ && !sysex && message.size() <= 4 && message.size() >= 3 &&
      (message[0] & midi::kKindMask) == midi::kControlChange &&
      AutomateController(message[1] & 0x7F, message[2] & 0x7F))
    return;
  ring_.Write(event.time + (Aligned() ? kAlignBlock : 0), message.data(),
              static_cast<std::int32_t>(message.size()));
}

// The controller's bound parameters take the value; false when none is bound (the message then
// reaches the plug-in).
bool ug_vst_plugin::AutomateController(std::int32_t c, std::int32_t v) {
  if (!controllers_) return false;
  // One map learns once: after that learntIn_ equals controllers_, and further controllers act as
  // normal bindings until another map is published.
  const bool learning = controllers_->learner >= 0 && learntIn_ != controllers_;
  // The selectors 98 to 101 pass through here too, so outside learning they are followed only if
  // their own lists have entries.
  if (!learning && controllers_->lists[static_cast<std::size_t>(c)].empty()) return false;
  // Replaces one 7-bit half of a selected number, starting from 0 if none was selected. Controller
  // 99 with 1 and then 98 with 8 gives 128 + 8 = 136.
  const auto setBits = [](std::uint16_t& number, std::int32_t value, bool high) {
    const std::int32_t current = number == kNone ? 0 : number;
    number = static_cast<std::uint16_t>(high ? (current & 0x7F) | (value << 7)
                                             : (current & 0x3F80) | value);
  };
  switch (c) {
    case 99:
    case 98:
      setBits(nrpn_, v, c == 99);
      // At most one of rpn_ and nrpn_ is selected at a time, so that data entry has a single
      // target. Returning here also keeps a selector from being learnt itself.
      rpn_ = kNone;
      return true;
    case 101:
    case 100:
      setBits(rpn_, v, c == 101);
      nrpn_ = kNone;
      return true;
    default:
      break;
  }
  if (learning) return LearnController(c, v);
  bool changed = false;
  for (const ControllerBinding& b : controllers_->lists[static_cast<std::size_t>(c)]) {
    const std::int32_t type = b.code >> 24;
    const std::int32_t number = b.code & 0xFFFFFF;
    // `k` is the controller that carries the high bits: the bound one itself, or data entry (6) if
    // the binding's RPN or NRPN is the one selected. It stays -1 for a binding that does not apply
    // now.
    std::int32_t k = -1;
    if (type == kControllerBinding) k = number;
    if (type == kRpnBinding && number == rpn_) k = 6;
    if (type == kNrpnBinding && number == nrpn_) k = 6;
    if (k < 0 || b.parameter < 0 || static_cast<std::size_t>(b.parameter) >= values14_.size())
      continue;
    // Only controllers 0 to 31 have a fine partner, 32 above. A binding to 7 also takes 39, but
    // one to 64 does not take 96.
    if (c != k && !(k <= 31 && c == k + 32)) continue;
    SetValueBits(b.parameter, c, k, v);
    changed = true;
  }
  if (changed) SendRefreshToGui();
  // The message is consumed even if no binding applied, for instance data entry while another RPN
  // is selected.
  return true;
}

// Controller `c` of a binding keyed `key` sets the high 7 bits, its fine partner the low 7.
void ug_vst_plugin::SetValueBits(std::int32_t parameter, std::int32_t c, std::int32_t key,
                                 std::int32_t v) {
  std::int32_t& value = values14_[static_cast<std::size_t>(parameter)];
  // From 8128, controller 7 with value 100 gives 12800 + 64 = 12864, so the plug-in gets about
  // 0.79; controller 39 with 0 then lowers it to 12800.
  value = c == key ? (value & 0x7F) | (v << 7) : (value & 0x3F80) | v;
  host_->SetParameter(parameter, static_cast<float>(value) / kValue14Scale);
}

bool ug_vst_plugin::LearnController(std::int32_t c, std::int32_t v) {
  const std::int32_t learner = controllers_->learner;
  // Set before the range check, so a learner that is no parameter is refused once and does not
  // block later controllers.
  learntIn_ = controllers_;
  if (static_cast<std::size_t>(learner) >= values14_.size()) return false;
  // Data entry stands for an RPN or NRPN only while one is selected; otherwise 6 or 38 is learnt
  // as a plain controller.
  const bool dataEntry = (c == 6 || c == 38) && (rpn_ != kNone || nrpn_ != kNone);
  std::int32_t code = ControllerCode(kControllerBinding, c);
  if (dataEntry)
    code = ControllerCode(rpn_ != kNone ? kRpnBinding : kNrpnBinding, rpn_ != kNone ? rpn_ : nrpn_);
  // With key 6, a learnt 38 sets the low bits. A plain controller is its own key and sets the high
  // ones.
  SetValueBits(learner, c, dataEntry ? 6 : c, v);
  my_output_stream& out = AudioMaster()->Shell()->GetDspToGuiStream();
  // The payload of 8 bytes is two int32 values, the parameter and its code.
  WriteFrameHeader(out, Handle(), kMsgLearnt, 8);
  out << learner << code;
  SendRefreshToGui();
  return true;
}

void ug_vst_plugin::BuildVstEvents(std::int64_t start, std::int32_t n) {
  events_.Clear();
  TimedMidiFifo::Record record;
  while (!ring_.IsEmpty() && ring_.PeekTime() < start + n) {
    const std::int32_t advance = ring_.Read(record);
    // Offsets count from `start`, and late messages go to frame 0: with a start of 1000, time 1010
    // gives 10 and time 990 gives 0.
    const auto delta = static_cast<std::int32_t>(std::max<std::int64_t>(record.time - start, 0));
    // A record can come in two parts, which together form one message. The ring moves on only
    // after both have been added.
    events_.Add(delta, {record.first, static_cast<std::size_t>(std::max(record.firstSize, 0))},
                {record.second, static_cast<std::size_t>(std::max(record.secondSize, 0))});
    ring_.Advance(advance);
  }
}

void ug_vst_plugin::RunPlugin(float** inputs, float** outputs, std::int32_t n, bool replacing) {
  vst2::AEffect* effect = host_ ? host_->Effect() : nullptr;
  if (!effect) return;
  // The scope covers the events as well as the audio, so host calls the plug-in makes during
  // either are answered. link_ is set whenever host_ is.
  const VstPluginLink::ProcessingScope scope(*link_);
  if (!events_.Empty()) host_->Dispatch(vst2::effProcessEvents, 0, 0, events_.Events());
  hosting::Vst2Library::Process(replacing ? effect->processReplacing : effect->process, effect,
                                inputs, outputs, n);
}

void ug_vst_plugin::ProcessDirect(std::int32_t offset, std::int32_t n, bool replacing) {
  // Offsets are relative to Clock(), the time of the first sample at `offset`.
  BuildVstEvents(Clock(), n);
  for (std::size_t k = 0; k < inputs_.size(); ++k) {
    float* samples = k < audioIn_.size() ? audioIn_[k]->GetSamplePtr() : nullptr;
    if (samples) {
      inputs_[k] = samples + offset;
    } else {
      alignIn_[k].fill(0.0f);
      inputs_[k] = alignIn_[k].data();
    }
  }
  for (std::size_t k = 0; k < outputs_.size(); ++k) {
    float* samples = k < audioOut_.size() ? audioOut_[k]->GetSamplePtr() : nullptr;
    outputs_[k] = samples ? samples + offset : alignOut_[k].data();
    // The accumulating call adds to what is in the buffer, so old samples would otherwise be heard
    // again.
    if (!replacing) std::fill_n(outputs_[k], samples ? n : 2 * kAlignBlock, 0.0f);
  }
  // Spans never exceed the engine's block, but a scratch channel holds 64 samples only.
  const bool scratch = inputs_.size() > audioIn_.size() || outputs_.size() > audioOut_.size();
  for (std::int32_t done = 0; done < n;) {
    const std::int32_t step = scratch ? std::min(n - done, 2 * kAlignBlock) : n - done;
    RunPlugin(inputs_.data(), outputs_.data(), step, replacing);
    // The events go with the first piece only; without this, each further piece would play them
    // again.
    events_.Clear();
    done += step;
    if (done < n) {
      for (std::size_t k = 0; k < audioIn_.size(); ++k) inputs_[k] += step;
      for (std::size_t k = 0; k < audioOut_.size(); ++k) outputs_[k] += step;
    }
  }
}

void ug_vst_plugin::ProcessAligned(std::int32_t offset, std::int32_t n, bool replacing) {
  for (std::size_t k = 0; k < inputs_.size(); ++k) inputs_[k] = alignIn_[k].data();
  // The plug-in writes to the upper half of each output buffer. The lower half keeps samples of
  // the previous block that have not been handed out, ending at index 32, so old and new samples
  // are contiguous.
  for (std::size_t k = 0; k < outputs_.size(); ++k) outputs_[k] = alignOut_[k].data() + kAlignBlock;
  std::int32_t used = 0;
  std::int32_t written = 0;
  while (used < n) {
    // Takes no more than completes the current input block, so the plug-in runs exactly when 32
    // samples are there.
    const std::int32_t c = std::min(kAlignBlock - inFill_, n - used);
    for (std::size_t k = 0; k < audioIn_.size(); ++k) {
      const float* in = audioIn_[k]->GetSamplePtr();
      float* to = alignIn_[k].data() + inFill_;
      if (in) {
        std::copy_n(in + offset + used, c, to);
      } else {
        std::fill_n(to, c, 0.0f);
      }
    }
    inFill_ += c;
    used += c;
    // `available` is the end of the valid output samples: 32 with leftovers alone, 64 once a new
    // block has been written.
    std::int32_t available = kAlignBlock;
    if (inFill_ == kAlignBlock) {
      BuildVstEvents(alignedStart_, kAlignBlock);
      for (std::size_t k = 0; k < outputs_.size(); ++k) {
        if (!replacing) std::fill_n(outputs_[k], kAlignBlock, 0.0f);
      }
      RunPlugin(inputs_.data(), outputs_.data(), kAlignBlock, replacing);
      inFill_ = 0;
      available = 2 * kAlignBlock;
      alignedStart_ += kAlignBlock;
    }
    // `r` samples go out now and `g` are kept, moved to end at index 32. With spans of 20, the
    // first call yields nothing; the second completes a block after 12 samples, hands out 20 and
    // keeps 12, so outRead_ becomes 20.
    const std::int32_t r = std::min(n - written, available - outRead_);
    const std::int32_t g = available - outRead_ - r;
    for (std::size_t k = 0; k < audioOut_.size(); ++k) {
      float* out = audioOut_[k]->GetSamplePtr();
      float* buffer = alignOut_[k].data();
      if (out) std::copy_n(buffer + outRead_, r, out + offset + written);
      std::copy(buffer + outRead_ + r, buffer + available, buffer + kAlignBlock - g);
    }
    written += r;
    outRead_ = kAlignBlock - g;
  }
  // Samples the plug-in has not produced yet (while the delay settles) are silence.
  for (UPlug* plug : audioOut_)
    if (float* out = plug->GetSamplePtr()) std::fill_n(out + offset + written, n - written, 0.0f);
}

bool ug_vst_plugin::OnProcessingThread() const { return link_ && link_->OnProcessingThread(); }

bool ug_vst_plugin::SendPluginMidi(const vst2::VstEvents* events) {
  if (!events || !OnProcessingThread()) return false;
  for (std::int32_t i = 0; i < events->numEvents; ++i) {
    const vst2::VstEvent* e =
        vst2::eventAt(*const_cast<vst2::VstEvents*>(events), static_cast<std::size_t>(i));
    if (!e) continue;
    // The plug-in's offsets count from the current time; negative ones are sent at once.
    const std::int64_t time = Clock() + std::max(e->deltaFrames, 0);
    // The type must be tested before the cast, as it tells which record layout the event has.
    // Events of other types are skipped.
    if (e->type == vst2::kVstMidiType) {
      midiOut_.Send(time, reinterpret_cast<const vst2::VstMidiEvent*>(e)->midiData, 3);
    } else if (e->type == vst2::kVstSysExType) {
      const auto* sysex = reinterpret_cast<const vst2::VstMidiSysexEvent*>(e);
      if (sysex->sysexDump && sysex->dumpBytes > 0)
        midiOut_.Send(time, sysex->sysexDump, sysex->dumpBytes);
    }
  }
  return true;
}

const vst2::VstTimeInfo* ug_vst_plugin::TimeInfo(std::int32_t filter) {
  // Null tells the plug-in that no time information is available.
  return OnProcessingThread() ? AudioMaster()->GetTimeInfo(filter) : nullptr;
}

std::intptr_t ug_vst_plugin::SetHostTime(vst2::VstTimeInfo* info) {
  if (!OnProcessingThread()) return 0;
  return AudioMaster()->CallHost(vst2::audioMasterSetTime, 0, 0, info, 0.0f);
}

std::int32_t ug_vst_plugin::ParameterValue14(std::int32_t parameter) const {
  if (parameter < 0 || static_cast<std::size_t>(parameter) >= values14_.size()) return 0;
  return values14_[static_cast<std::size_t>(parameter)];
}

}  // namespace quillon
