#pragma once
// One voice of a structure: one copy of its per-voice modules (voice 0 holds the prototypes and
// every module that is not per-voice), the note it plays and its state:
//   new (state 1, release time 0: counts as free) -> active (NoteOn) -> released (a release time)
//   -> cut (state 2: stolen, cut per key, or silent after release) -> free (state 0, Deactivate:
//   per-voice modules suspended) -> active again (NoteOn resumes them).
// The voice owns its modules. Note operations run on the audio thread; the build operations
// while the graph is built and the engine is stopped.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quillon {

class CloneMap;
class IQnAudioMaster;
class VoiceList;
class ug_base;

class Voice {
 public:
  static constexpr std::int64_t kHeld = std::numeric_limits<std::int64_t>::max();
  enum State : std::int32_t { kFree = 0, kActive = 1, kCut = 2 };

  Voice(VoiceList& list, std::int32_t index);
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // ---- Notes (audio thread) ----
  bool IsFree() const { return state == kFree; }
  bool IsHeld() const { return releaseTime == kHeld; }
  // Starts a note: held from `time`; a free voice first resumes its per-voice modules.
  void NoteOn(std::int64_t time, std::int32_t key);
  // Releases at `time` and posts a note-off (type 8) with the key to the note source.
  void NoteOff(std::int64_t time);
  // Releases without event or pin value.
  void SetReleaseTime(std::int64_t time);
  void MarkPedalHeld() { pedalHeld = true; }
  // Stopped at once (state 2), nothing sent.
  void Cut(std::int64_t time);
  // After silence: per-voice modules suspended, state free; a pending note may start then.
  void Deactivate(std::int64_t time);
  // The module becomes the note source when there is none; true when there already was one.
  bool SetNoteSourceIfNone(ug_base* module);
  // Queues an event on the note source; nothing without one.
  void PostToNoteSource(std::int64_t time, std::int32_t type, std::int32_t parm1 = 0,
                        std::int32_t parm2 = 0, std::int32_t parm3 = 0);

  // ---- Graph build ----
  // Appends the module (owned from now on). A voice allocator (polyPathEnd) becomes the note source
  // when there is none, else it warns the user and stays. Returns the module.
  ug_base* AddModule(std::unique_ptr<ug_base> module);
  // Takes a module out of this voice without deleting it; null when it is not here.
  std::unique_ptr<ug_base> RemoveModule(ug_base* module);
  void RunPostSortSteps();
  // Whole-structure cloning: every module of `source` (a voice of the prototype structure) is
  // cloned into the structure this voice belongs to, the map recording each; then each clone
  // wires its outputs like its prototype, in the map's order.
  void CloneAllModules(Voice& source, CloneMap& map);
  // The per-voice modules of `source` cloned into this voice, the map recording each.
  void CloneVoiceModules(Voice& source, CloneMap& map);
  // The clone of every per-voice module of `source` wired like its prototype.
  void ConnectClones(Voice& source, CloneMap& map);
  // CloneVoiceModules and ConnectClones with a map of their own.
  void CloneFrom(Voice& source);
  // By sort order, highest first (stable); nested structures likewise.
  void SortModules();
  void ApplyPinDefaults();
  void ResolveSubContainerPlugs();
  void InsertVoiceMutes();
  void ResumePerVoiceModules();
  void Open(IQnAudioMaster* master, bool assign);
  void Close();
  void AssignVoiceToModules(std::int32_t id);
  ug_base* FindPatchAutomator();
  // Voice 0's polyphony set-up; throws the structure's polyphonic-path trace.
  void PreparePolyphony();
  // Wires the audio outputs that leave the voice (first pass) or, when none does, those that end
  // its chain (second pass) into the voice's one monitor, made on first need.
  void AttachVoiceMonitor();
  // Whether AttachVoiceMonitor found where to listen for the voice's silence: without such a
  // place the voice never ends by itself.
  bool HeardEnding() const { return heardEnding_; }

  // What choosing a voice reads of every voice comes first, within its first 48 bytes.
  std::int64_t releaseTime = 0;  // kHeld while held, 0 never sounded or deactivated
  std::int64_t noteOnTime = 0;
  std::int16_t key = 0;
  std::int32_t state = kActive;
  std::int32_t index;
  float velocity = 0.0f;
  float activeValue = 1.0f;
  bool opened = false;
  bool pedalHeld = false;
  IQnAudioMaster* audioMaster = nullptr;
  ug_base* noteSource = nullptr;
  std::vector<std::unique_ptr<ug_base>> modules;

 private:
  // One pass of AttachVoiceMonitor; `endOfChain` selects the second pass's rule.
  void AttachMonitorPass(bool endOfChain);

  VoiceList& list_;
  ug_base* monitor_ = nullptr;
  bool heardEnding_ = false;
};

}  // namespace quillon
