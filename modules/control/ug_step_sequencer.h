#pragma once
// "Step Sequencer" and "Drum Sequencer": one class that plays its document's patterns as MIDI on
// "MIDI Out", 24 ticks per quarter note, with a MIDI clock (0xF8) per tick. The document turns a
// pattern into a bar of timed events (PatternSource); two bars and two cursors take turns, so an
// event that falls exactly on the end of a bar is still played, in the first tick of the next.
// The tempo is 120 beats per minute from Open until the document sets another; with "Clock Sync"
// on "MIDI In" each 0xF8 on "MIDI In" is one tick while the clock runs (0xFA start, 0xFB
// continue, 0xFC stop with every sounding note ended). A note-on on "MIDI In" transposes the
// pattern by key - 60; a note ends with the key it was started with. In song mode each bar
// plays the next song entry (the first bar entry 1); a negative entry, or the end of the list,
// ends the song and the current pattern plays on.
//
// Realtime messages go out as one byte. A bar of length 0 lasts one tick. A note-off for a key
// that is not sounding (ended by a stop) is not sent; a key struck again while it sounds under
// another transposition is ended first.
//
// Threads: construction, SetupFromDescription and Open on the GUI thread while the graph is built;
// SetTempo and RequestReload from the GUI thread while it plays (atomics); the rest on the audio
// thread, without allocation.

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/sequencer/MidiBar.h"
#include "engine/sequencer/PatternSequencing.h"
#include "modules/control/ug_control.h"

namespace quillon {

class ug_step_sequencer : public ug_control, public PatternPlayer {
 public:
  static constexpr std::int32_t kTicksPerQuarter = 24;
  static constexpr std::int32_t kNotSounding = 9999;

  ug_step_sequencer();
  ~ug_step_sequencer() override;

  ug_base* Create() override { return new ug_step_sequencer; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void HandleEvent(TimedEvent* event) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void CountEventDemand(EventDemand& demand) const override;
  // The document's PatternLink (ug_base::Link): the source every copy plays from (none: empty
  // bars), taken in Open; the original attaches, and the document steers it until it goes.
  void OnDescription(const ModuleDescription& description) override;

  void SetTempo(float beatsPerMinute) override;
  void RequestReload() override { reload_.store(true, std::memory_order_relaxed); }
  std::int32_t BeatIndicator() const override { return beat_.load(std::memory_order_relaxed); }
  std::int32_t SongPosition() const override {
    return songPosition_.load(std::memory_order_relaxed);
  }

  float SamplesPerTick() const { return samplesPerTick_.load(std::memory_order_relaxed); }
  std::int32_t Transposition() const { return transposition_; }

  // A short message (packed as in MidiEvent) from "MIDI In" at `time`.
  void OnMidi(std::int64_t time, std::uint32_t message);
  // One tick: clock out, due events out, beat indicator, bar end, the next internal tick.
  void Tick();

 private:
  void Start();
  void LoadNextBar();
  void Restart();
  void AllNotesOff();
  void SendBarMessage(std::uint32_t message);
  void SendRealtime(std::uint8_t status);
  void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void ScheduleTick(std::int64_t time);
  void SetBeat(std::int32_t value);
  std::uint8_t OutputChannel() const;

  MidiOutputPin midiOut_;
  std::int16_t channel_ = -1;
  std::int16_t clockSync_ = 0;
  const PatternSource* source_ = nullptr;
  std::atomic<std::int32_t> songPosition_{0};
  std::atomic<std::int32_t> beat_{0};
  std::int64_t tickPosition_ = 0;
  bool songEnded_ = false;
  bool clockRunning_ = false;
  bool tickScheduled_ = false;
  bool started_ = false;
  std::array<MidiBar, 2> bars_;
  MidiBar* currentBar_ = &bars_[0];
  std::array<MidiBarCursor, 2> cursors_;
  MidiBarCursor* activeCursor_ = &cursors_[0];
  std::atomic<bool> reload_{false};
  std::atomic<float> samplesPerTick_{0.0f};
  float tickRemainder_ = 0.0f;
  std::int32_t transposition_ = 0;
  std::array<std::int32_t, 128> sounding_{};
};

}  // namespace quillon
