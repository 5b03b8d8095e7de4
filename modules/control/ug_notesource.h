#pragma once
// The base of the note-producing modules, the voice allocators of a polyphonic structure. The
// first clone of the chain parses the incoming MIDI into calls on the structure's VoiceList (notes,
// hold pedal, all notes off, tuning SysEx) and into voice events for every clone (pitch bend,
// channel pressure); it owns the per-channel bend state the clones share. Every clone turns the
// voice events that reach it into the hooks below, which derived classes implement.
// Pins: "MIDI In" (0), "Channel" (1); derived classes list theirs after these.
//
// Threads: audio thread, except Open and Close while the engine starts and stops.

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/module/ModuleClass.h"

namespace quillon {

class VoiceList;

struct MidiChannelState {
  float bend = 0.0f;       // -1 to just under +1
  float bendRange = 2.0f;  // semitones
};

class ug_notesource : public ug_base {
 public:
  static constexpr std::int32_t kChannels = 16;
  static constexpr std::uint16_t kNoRpn = 0xFFFF;
  // Voice events queued by the parser and by the voice list.
  static constexpr std::int32_t kPitchBendScale = 8192;  // event 10: p1 / 8192

  ug_notesource();
  ug_base* Create() override { return new ug_notesource; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Close() override;
  void HandleEvent(TimedEvent* event) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  // A note source stays awake, but its voice rests between notes: a resting clone gets no bend
  // or pressure events, and takes the latest of each when its voice starts again.
  void Suspend(std::int64_t time) override;
  void Resume() override;
  // A clone takes no MIDI wire: only the first clone reads MIDI, so a message costs one event
  // whatever the number of voices.
  void ConnectLikeOriginal(ug_base& prototype, CloneMap& map) override;

  // The derived class's process body.
  virtual void SubProcess(std::int32_t offset, std::int32_t count) {}
  // After a change of "Channel" released every note.
  virtual void OnChannelChanged() {}
  // Controller 0; a bank 0 select on channel 10 arrives as bank 128.
  virtual void OnBankSelect(std::int32_t channel, std::int32_t bank) {}
  // This clone's voice was released.
  virtual void OnNoteOff(std::int16_t key, std::int16_t velocity) {}
  // This clone's voice starts a note; `tuning` is the key's pitch in 1/16384 semitone. An override
  // that does not call this one stores the last key itself.
  virtual void OnNoteOn(std::int16_t key, std::int16_t velocity, std::int32_t tuning) {
    lastKey_ = key;
  }
  // The parser: a message that passed the channel filter, on the first clone.
  virtual void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message);
  virtual void OnAftertouch(float pressure) {}  // 0 to 1
  virtual void OnTuningChange(float pitch) {}   // volts / 10: key 69 is 0.5
  virtual void OnPitchBend(float bend) {}       // -1 to just under +1

  // The mode word for the voice list: the structure's own when the polyphony mode is -1, else
  // 4 + retrigger + 256 * priority when mono, else the polyphony mode.
  std::int32_t GetVoiceAllocationMode();
  // The chain's shared per-channel state (null before the first clone opens).
  const MidiChannelState* Channels() const { return channels_; }
  std::int16_t LastKey() const { return lastKey_; }

 protected:
  bool IsFirstClone() const { return GetFirstClone() == this; }
  VoiceList* Voices() const;
  std::int16_t midiChannel_ = -1;
  std::int16_t monoNotePriority_ = 0;
  std::int16_t polyphonyMode_ = 1;
  std::int16_t monoMode_ = 0;
  std::int16_t retrigger_ = 0;
  std::int16_t lastKey_ = -1;

 private:
  void RunSubProcess(std::int32_t offset, std::int32_t count) { SubProcess(offset, count); }
  MidiChannelState* SharedChannels();
  void OnController(std::int64_t time, std::int32_t channel, std::int32_t number,
                    std::int32_t value);
  // A voice event on every clone whose voice sounds; one still waiting as a clone's latest event
  // takes the newer value instead, so a stream of bends or pressure holds one event per clone,
  // not one per message. The first clone keeps the value for the clones that rest.
  void QueueOnEveryClone(std::int64_t time, std::int32_t type, std::int32_t p1);
  // At a note-on after rest: the bend and pressure that came meanwhile, then the note.
  void CatchUp();

  // A bend or pressure value as its event carries it; kNone before any arrived.
  static constexpr std::int32_t kNone = INT32_MIN;
  struct VoiceValues {
    std::int32_t bend = kNone;
    std::int32_t pressure = kNone;
  };
  VoiceValues latest_;  // first clone: the newest of each message
  // First clone: the clones whose voices do not rest, in no order (room for the whole chain is
  // made at Open, so the audio thread never allocates); awakeSlot_ is a clone's place there.
  std::vector<ug_notesource*> awake_;
  std::size_t awakeSlot_ = 0;
  VoiceValues applied_;   // this clone: what it last turned into its hooks
  VoiceValues atResume_;  // this clone: the first clone's latest when its voice started again
  bool resting_ = false;  // this clone's voice is free
  bool catchUp_ = false;  // its next note-on applies atResume_ first

  std::int32_t lastChannel_ = -1;
  std::uint16_t dataEntry_ = 0;
  std::uint16_t rpn_ = 0;
  std::unique_ptr<std::array<MidiChannelState, kChannels>> ownedChannels_;  // first clone only
  MidiChannelState* channels_ = nullptr;
};

}  // namespace quillon
