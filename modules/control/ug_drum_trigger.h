#pragma once
// "Drum Trigger": General MIDI drum notes as trigger and velocity voltages for fifteen drums
// (eleven fixed, four on user-chosen notes) and a "Hi Hat Decay" voltage chosen by the hi-hat
// key. Not cloned per voice: each connected drum is one voice of its structure (numbered in pin
// order by AssignDrumVoices while the voices are prepared), and this one module renders every
// drum. A note-on drops the drum's trigger to 0 V at once and raises it to 10 V three samples
// later; its velocity glides there over 4 samples. A note-off lowers the trigger three samples
// later, but never before 20 ms after the note-on: the drum's voice is released only when its
// trigger may fall, so the voice is never ended (and its modules stopped) with the trigger still
// high. Notes of unconnected drums and of no drum are ignored, and so are all other messages.
//
// Threads: AssignDrumVoices and Open while the graph is built (engine stopped); the rest on the
// audio thread.

#include <array>
#include <cstdint>
#include <span>

#include "engine/container/ServiceModules.h"
#include "engine/module/SmoothedOutput.h"
#include "modules/control/ug_notesource.h"

namespace quillon {

// The drum table entries; each group's entry is its own note (the user groups' are 0 to 3).
inline constexpr std::int32_t kDrumTableSize = 58;
// The table entry of a MIDI key, given the four user notes: a user note first (in order), then
// the General MIDI aliases onto the eleven fixed drums; -1 for a key that is no drum.
std::int32_t MapDrumNote(std::int32_t key, const std::array<std::int16_t, 4>& userNotes);

class ug_drum_trigger : public ug_notesource, public IDrumTrigger {
 public:
  static constexpr std::int32_t kGroups = 15;
  static constexpr std::int32_t kTriggerDelay = 3;  // samples from note to trigger edge
  static constexpr std::int32_t kHoldMilliseconds = 20;

  ug_drum_trigger();
  ug_base* Create() override { return new ug_drum_trigger; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Resume() override;
  void HandleEvent(TimedEvent* event) override;
  void AssignDrumVoices() override;

  void SubProcess(std::int32_t offset, std::int32_t count) override;
  void OnNoteOn(std::int16_t key, std::int16_t velocity, std::int32_t tuning) override;
  void OnNoteOff(std::int16_t key, std::int16_t velocity) override;
  void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) override;

  // The voice of a group (-1: unconnected), by group index in pin order.
  std::int32_t GroupVoice(std::int32_t group) const {
    return groups_[static_cast<std::size_t>(group)].voice;
  }

 private:
  struct Group {
    std::int32_t voice = -1;
    float* trigger = nullptr;
    SmoothedOutput velocity{SmoothedOutput::kLinear, 4};
    float level = 0.0f;
    std::int32_t countdown = 0;  // samples for which the trigger level is still written
    std::int64_t onTime = 0;
    std::int64_t struckAt = 0;    // time of the latest note-on message
    std::int64_t releaseAt = -1;  // when the voice is to be released; -1 none
  };
  // What an event of the module's own type (14) does to its group.
  enum TriggerAction : std::int32_t { kTriggerOff = 0, kTriggerOn = 1, kReleaseVoice = 2 };
  void Run();
  // The group of a table entry, or null.
  Group* GroupOf(std::int32_t entry);
  void SetTrigger(std::int32_t group, float level);
  void QueueTrigger(std::int64_t time, std::int32_t group, TriggerAction action);
  void AddHiddenInverter(std::int32_t group, std::int32_t voice);
  float HiHatDecayFor(std::int32_t key) const;

  std::array<Group, kGroups> groups_;
  std::array<std::int32_t, kDrumTableSize> table_{};
  std::array<std::int16_t, 4> userNotes_{62, 64, 70, 37};
  float* openDecay_ = nullptr;
  float* pedalDecay_ = nullptr;
  float* closeDecay_ = nullptr;
  float* decayOut_ = nullptr;
  float decay_ = 0.0f;
  std::int32_t decayCountdown_ = 0;
  std::int64_t hold_ = 0;
};

}  // namespace quillon
