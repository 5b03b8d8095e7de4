/*
 * Plays bars of timed MIDI events, one tick at a time. Start loads the first bar; each Tick sends
 * a clock, plays the due events and loads the next bar at the end of the current one. With the
 * internal clock every Tick schedules its successor, while with the MIDI clock incoming realtime
 * messages call Tick instead. All notes pass through sounding_, which remembers the transposition
 * each was struck with, so that changing the transposition leaves no note hanging.
 */
#include "modules/control/ug_step_sequencer.h"

#include <algorithm>
#include <cmath>

#include "engine/events/EventPool.h"
#include "engine/midi/MidiStatus.h"
#include "engine/module/ModuleDescription.h"
#include "modules/control/ug_midi_device.h"

namespace quillon {
namespace {
namespace step_sequencer {

// Position of "Clock Sync" in ListInterface; it must follow any change in the pin order there.
constexpr std::int32_t kClockSyncPin = 4;
constexpr std::int32_t kInternalClock = 0;
constexpr std::int32_t kMidiClock = 1;
// Beats per minute to ticks per sample: 1/60 as a float, 24 ticks a beat.
constexpr float kPerMinute = 0.016666668f;
// Samples per tick at 120 beats per minute, per sample per second.
constexpr float kTicksAt120 = 0.020833334f;
// The beat indicator goes on at the start of every 48 ticks, two quarter notes, and off 12 ticks
// later. In a bar of 96 ticks it is on from tick 0 to 12 and from 48 to 60.
constexpr std::int32_t kBeatOn = 100;
constexpr std::int32_t kBeatCycle = 48;
constexpr std::int32_t kBeatOffTick = 12;
constexpr std::int64_t kEmptyBarTicks = 6;
// A tick sends a clock and at most one drum step's note-ons plus the note-offs of the last.
constexpr std::int64_t kMessagesPerTick = 1 + 2 * 16;

std::uint8_t ClampKey(std::int32_t key) {
  return static_cast<std::uint8_t>(std::clamp(key, 0, 127));
}

}  // namespace step_sequencer
}  // namespace

QUILLON_REGISTER_MODULE(ug_step_sequencer, u"Step Sequencer", 444, 32829,
                        ModuleFlag::onStructure | ModuleFlag::onPanel);
QUILLON_REGISTER_MODULE(ug_step_sequencer, u"Drum Sequencer", 446, 32829,
                        ModuleFlag::onStructure | ModuleFlag::onPanel);

ug_step_sequencer::ug_step_sequencer() {
  SetProcessFunction(&ug_base::SleepProcess);
  // The array starts out as zeros, but 0 is a valid transposition and would mark all 128 keys as
  // sounding.
  sounding_.fill(kNotSounding);
}

ug_step_sequencer::~ug_step_sequencer() {
  if (auto* link = Link<PatternLink>()) link->Detach(*this);
}

// Copies play from the same source (Open); the document steers the original only.
void ug_step_sequencer::OnDescription(const ModuleDescription&) {
  if (auto* link = Link<PatternLink>()) link->Attach(*this);
}

void ug_step_sequencer::ListInterface(PinList& pins) {
  pins.EnumIn(u"Channel", &channel_)
      .Default(u"-1")
      .List(ug_midi_device::kChannelList)
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange)
      .Notes(u"MIDI Channel");
  pins.MidiIn(u"MIDI In")
      .Default(u"0")
      .Notes(u"Used to Sync tempo to an external MIDI clock source.");
  pins.BoolIn(u"Ignore Program Change", &ignoreProgramChange_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Prevents this responding to patch changes from 'Patch Select' module");
  pins.MidiOut(u"MIDI Out", &midiOut_)
      .Notes(u"Connect this to a Synth.  Also outputs MIDI time sync info.");
  pins.EnumIn(u"Clock Sync", &clockSync_)
      .Default(u"0")
      .List(u"Internal,MIDI In")
      .Flags(PinFlag::minimised)
      .Notes(u"Synchronise Timing to MIDI Input, or Self-Generate Timing");
}

void ug_step_sequencer::SetTempo(float beatsPerMinute) {
  // Without an audio master there is no sample rate to work from, and Open sets the starting tempo
  // anyway.
  if (!AudioMaster()) return;
  // Written so that NaN ends up at 1.
  const float tempo = !(beatsPerMinute > 1.0f)     ? 1.0f
                      : !(beatsPerMinute < 300.0f) ? 300.0f
                                                   : beatsPerMinute;
  // At 44100 samples per second and 120 beats per minute this is 44100 / (2 * 24) = 918.75 samples
  // per tick. A tick already scheduled keeps its time; the new length counts from the next Tick
  // on.
  samplesPerTick_.store(
      SampleRate() / (tempo * step_sequencer::kPerMinute * static_cast<float>(kTicksPerQuarter)),
      std::memory_order_relaxed);
}

std::int32_t ug_step_sequencer::Open() {
  ug_base::Open();
  const PatternLink* link = Link<PatternLink>();
  source_ = link ? &link->Source() : nullptr;
  samplesPerTick_.store(SampleRate() * step_sequencer::kTicksAt120, std::memory_order_relaxed);
  tickRemainder_ = 0.0f;
  currentBar_ = &bars_[0];
  // LoadNextBar adds one before it reads the song, which is why the first bar plays entry 1.
  songPosition_.store(0, std::memory_order_relaxed);
  songEnded_ = false;
  clockRunning_ = false;
  started_ = false;
  // The first bar and the clock source are taken at time 0, once the pins' first values are in.
  ScheduleTick(0);
  SetProcessFunction(&ug_base::EmptyProcess);
  return 0;
}

// Runs once after each Open, as the first timed call. With the internal clock the start message
// and the first tick go out at the same time; with the MIDI clock the bar is only made ready and
// waits for the sender.
void ug_step_sequencer::Start() {
  started_ = true;
  LoadNextBar();
  if (clockSync_ != step_sequencer::kInternalClock) return;
  SendRealtime(midi::kStart);
  Tick();
}

void ug_step_sequencer::ScheduleTick(std::int64_t time) {
  // At most one call may be pending: two would each schedule a successor and the pattern would run
  // at double speed.
  tickScheduled_ = true;
  if (!started_) {
    AddTimedCall<&ug_step_sequencer::Start>(time);
  } else {
    AddTimedCall<&ug_step_sequencer::Tick>(time);
  }
}

void ug_step_sequencer::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  // Switched to the internal clock while nothing drives the ticks: they start now.
  if (plug->index == step_sequencer::kClockSyncPin && started_ &&
      clockSync_ == step_sequencer::kInternalClock && !tickScheduled_)
    ScheduleTick(time);
}

void ug_step_sequencer::CountEventDemand(EventDemand& demand) const {
  ug_base::CountEventDemand(demand);
  if (const UPlug* out = midiOut_.plug)
    demand.events +=
        step_sequencer::kMessagesPerTick * static_cast<std::int64_t>(out->connections.size());
  demand.events += 1;  // the pending tick
}

void ug_step_sequencer::HandleEvent(TimedEvent* event) {
  // Cleared before the base class runs the call, because Tick may schedule the next one and set
  // the flag again. Clearing it afterwards would lose that.
  if (event->type == kEventTimedCall) tickScheduled_ = false;
  if (event->type != UET_EVENT_MIDI) return ug_base::HandleEvent(event);
  const std::span<const std::uint8_t> bytes = ug_midi_device::MidiBytes(*event);
  // A channel message without its data byte is no message.
  if (bytes.empty() || bytes.size() > 4 || (bytes[0] < midi::kSystem && bytes.size() < 2)) return;
  // Packed with the status in the lowest byte: 90 3C 64 becomes 0x643C90. A fourth byte is
  // accepted but not used.
  std::uint32_t message = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 3; ++i)
    message |= std::uint32_t{bytes[i]} << (8 * i);
  OnMidi(event->time, message);
}

void ug_step_sequencer::OnMidi(std::int64_t, std::uint32_t message) {
  const std::uint32_t status = message & 0xFF;
  if (status < midi::kStatusBit) return;
  if (status >= midi::kSystem) {
    // On the internal clock, incoming system messages have no effect, so an outside sender cannot
    // disturb the ticks.
    if (clockSync_ != step_sequencer::kMidiClock) return;
    switch (status) {
      case midi::kClock:
        if (clockRunning_) Tick();
        break;
      case midi::kStart:
        clockRunning_ = true;
        // Notes are ended before the start message is passed on, so the receiver gets their
        // note-offs first.
        Restart();
        SendRealtime(midi::kStart);
        break;
      case midi::kContinue:
        // Position and cursors stay as they are, so playing resumes at the tick where the stop
        // came.
        clockRunning_ = true;
        SendRealtime(midi::kContinue);
        break;
      case midi::kStop:
        clockRunning_ = false;
        SendRealtime(midi::kStop);
        AllNotesOff();
        break;
      default:
        break;
    }
    return;
  }
  // Key 60 gives 0 and key 64 gives +4. Only notes struck later are moved; those sounding end on
  // the key they began with.
  if ((status & midi::kKindMask) == midi::kNoteOn)
    transposition_ = static_cast<std::int32_t>((message >> 8) & 0x7F) - 60;
}

void ug_step_sequencer::Tick() {
  SendRealtime(midi::kClock);
  // Both cursors are drained, since the inactive one may still hold events from the end of the
  // previous bar.
  for (MidiBarCursor* cursor : {&cursors_[1], &cursors_[0]})
    for (std::uint32_t message = 0; cursor->TakeDue(message);) SendBarMessage(message);
  const std::int64_t inCycle = tickPosition_ % step_sequencer::kBeatCycle;
  if (inCycle == 0) SetBeat(step_sequencer::kBeatOn);
  if (inCycle == step_sequencer::kBeatOffTick) SetBeat(0);
  // At or past the end: a bar of length 0 ends after its one tick.
  if (++tickPosition_ >= currentBar_->length) LoadNextBar();
  // On the MIDI clock nothing is scheduled, so after a switch away from the internal clock the
  // chain of ticks ends here.
  if (clockSync_ != step_sequencer::kInternalClock) return;
  // The fraction is carried over so that rounding never adds up. With 918.75 samples per tick,
  // four ticks are 918, 919, 919 and 919 samples apart, together exactly 3675.
  const float x = SamplesPerTick() + tickRemainder_;
  ScheduleTick(Clock() + static_cast<std::int64_t>(x));
  tickRemainder_ = x - std::floor(x);
}

void ug_step_sequencer::SetBeat(std::int32_t value) {
  // The GUI is only told when the value really changes.
  if (beat_.exchange(value, std::memory_order_relaxed) != value) SendRefreshToGui();
}

void ug_step_sequencer::LoadNextBar() {
  tickPosition_ = 0;
  std::int32_t pattern = source_ ? source_->CurrentPattern() : -1;
  // Taken and cleared in one step, so a request that arrives during the load is kept for the next
  // bar.
  bool reload = reload_.exchange(false, std::memory_order_relaxed);
  if (source_ && source_->SongMode() && !songEnded_) {
    const std::int32_t position = songPosition_.load(std::memory_order_relaxed) + 1;
    songPosition_.store(position, std::memory_order_relaxed);
    if (position >= PatternSource::kSongLength) {
      songEnded_ = true;
      reload = false;
    } else {
      pattern = source_->SongEntry(position);
      if (pattern < 0) {
        songEnded_ = true;
        reload = false;
      }
    }
  }
  // A cursor that still has events left must not be restarted, so the other one takes the new bar.
  activeCursor_ = cursors_[0].HasNext() ? &cursors_[1] : &cursors_[0];
  if (currentBar_->pattern != pattern || reload) {
    // A new pattern goes into the other bar, because a cursor may still be reading the one being
    // left. If that bar already holds the pattern it is not filled again: with patterns 3, 5, 3
    // the third load reuses the first bar.
    currentBar_ = currentBar_ == &bars_[0] ? &bars_[1] : &bars_[0];
    if (currentBar_->pattern != pattern || reload) {
      currentBar_->Clear();
      if (source_) {
        source_->FillBar(pattern, *currentBar_);
      } else {
        currentBar_->length = step_sequencer::kEmptyBarTicks;
      }
      currentBar_->pattern = pattern;
    }
  }
  activeCursor_->Start(*currentBar_);
  SendRefreshToGui();
}

void ug_step_sequencer::Restart() {
  AllNotesOff();
  tickPosition_ = 0;
  // The loaded bar is played again from its beginning without being filled anew.
  activeCursor_->Start(*currentBar_);
}

void ug_step_sequencer::AllNotesOff() {
  for (std::size_t k = 0; k < sounding_.size(); ++k) {
    if (sounding_[k] >= kNotSounding) continue;
    // The stored transposition is used, not the current one, to reach the key that is actually
    // sounding.
    Send(midi::kNoteOff | OutputChannel(),
         step_sequencer::ClampKey(static_cast<std::int32_t>(k) + sounding_[k]), 0);
    sounding_[k] = kNotSounding;
  }
}

void ug_step_sequencer::SendBarMessage(std::uint32_t message) {
  auto status = static_cast<std::uint8_t>(message & 0xFF);
  auto data1 = static_cast<std::uint8_t>((message >> 8) & 0xFF);
  const auto data2 = static_cast<std::uint8_t>((message >> 16) & 0xFF);
  if (status >= midi::kRealtime) return SendRealtime(status);
  if (status < midi::kSystem) {
    // The channel is merged in with OR, so the bar's events must carry channel bits of 0 for the
    // pin's channel to come out unchanged.
    status |= OutputChannel();
    // sounding_ is indexed by the pattern's key, before transposition. Key 60 struck at +4 sounds
    // as 64; if the transposition then becomes +7, its note-off still goes to 64.
    const std::size_t key = data1 & 0x7F;
    if ((status & midi::kKindMask) == midi::kNoteOn) {
      data1 = step_sequencer::ClampKey(static_cast<std::int32_t>(key) + transposition_);
      // Struck again under another transposition: the key it sounds on now would never end.
      const std::int32_t before = sounding_[key];
      // Keys are compared after clamping, as different transpositions can meet at the edge: key
      // 126 sounds as 127 under both +4 and +7, and needs no extra note-off.
      if (before < kNotSounding &&
          step_sequencer::ClampKey(static_cast<std::int32_t>(key) + before) != data1)
        Send(midi::kNoteOff | (status & 0x0F),
             step_sequencer::ClampKey(static_cast<std::int32_t>(key) + before), 0);
      sounding_[key] = transposition_;
    } else if ((status & midi::kKindMask) == midi::kNoteOff) {
      if (sounding_[key] >= kNotSounding) return;
      data1 = step_sequencer::ClampKey(static_cast<std::int32_t>(key) + sounding_[key]);
      sounding_[key] = kNotSounding;
    }
  }
  Send(status, data1, data2);
}

void ug_step_sequencer::SendRealtime(std::uint8_t status) { midiOut_.Send(Clock(), &status, 1); }

void ug_step_sequencer::Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  const std::uint8_t bytes[3] = {status, data1, data2};
  midiOut_.Send(Clock(), bytes, 3);
}

std::uint8_t ug_step_sequencer::OutputChannel() const {
  // The pin's default of -1 sends on the first channel.
  return channel_ >= 0 ? static_cast<std::uint8_t>(channel_ & 0x0F) : 0;
}

}  // namespace quillon
