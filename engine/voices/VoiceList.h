#pragma once
// The voice handling of a structure (the first base of ug_container): its voices, and for a
// structure with a voice-allocating note source the choice of the voice for every note (free
// voice, round robin, soft or hard stealing, overlap, mono with note priority), notes deferred
// until a stolen voice has faded, the per-key state (keys down, velocities, note history, pending
// notes, hold pedal) and the per-voice host-control pins Voice/Active, Voice/VirtualVoiceId and
// Voice/Gate. It owns the voices (each owns its modules) and offers the structure the per-voice
// steps of building, cloning, sorting, opening and closing the graph.
//
// Keys, velocities and voice indices that come from outside (MIDI bytes, events) are checked
// before they index anything: a key outside 0..127 or an unknown voice index changes nothing.
//
// Threads: note operations on the audio thread inside the structure's processing (no locks, no
// allocation but one pooled event per posted event); build operations while the engine is built.
//
// The structure that derives from it supplies, through the protected operations below, what the
// voice list needs of the module base (cloning, polyphony marks, voice mutes, defaults, post-sort
// step) and of the structure itself.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/midi/hasMidiTuning.h"
#include "engine/module/HostControls.h"
#include "engine/voices/CloneMap.h"
#include "engine/voices/Voice.h"
#include "engine/voices/VoicePinTargets.h"

namespace quillon {

class IDspStructure;
class IQnAudioMaster;
class IVoiceListener;
class UPlug;
class ug_base;

// Allocation mode: low byte 0 soft steal, 1 hard steal, 2 overlap, 3 as hard steal, 4 mono
// (legato), 5 mono with retrigger; the value shifted right by 8 is the mono note priority.
enum AllocationMode : std::int32_t {
  kSoftSteal = 0,
  kHardSteal = 1,
  kOverlap = 2,
  kMonoLegato = 4,
  kMonoRetrigger = 5,
};
enum NotePriority : std::int32_t {
  kPriorityOff = 0,
  kPriorityLow = 1,
  kPriorityHigh = 2,
  kPriorityLast = 3
};
inline constexpr std::int32_t kDefaultAllocationMode = kPriorityLast << 8;
// The allocation of a mode value (its low byte), without the priority.
inline constexpr std::int32_t AllocationOf(std::int32_t mode) { return mode & 0xFF; }

inline constexpr char16_t kSeveralNoteSourcesWarning[] =
    u"You have several 'MIDI to CV', 'Soundfont Player', or 'Drum Trigger' modules together. "
    u"Put each in it's own container.";

class VoiceList : public hasMidiTuning {
 public:
  static constexpr std::int32_t kMaxPolyphony = 128;
  static constexpr std::int32_t kMaxReserveVoices = 32;
  static constexpr std::int32_t kHistorySize = 16;
  // Values of ReleaseVoice / SetVoiceControls that leave Active or Gate as they are.
  static constexpr float kKeepActive = -10.0f;
  static constexpr float kKeepGate = -1.0f;
  // An Active value no pin holds, so that the next value is sent whatever it is.
  static constexpr float kUnknownActive = -2.0f;

  VoiceList();
  ~VoiceList() override;
  VoiceList(const VoiceList&) = delete;
  VoiceList& operator=(const VoiceList&) = delete;

  // ---- Notes (audio thread) ----
  // Starts a note on the voice of `voiceIndex` (at or beyond the count: the last voice), or on
  // the voice AllocateVoice picks for -1. Null: no voice is free, the note is pending and starts
  // by itself once a voice is deactivated (also null for a key outside 0..127, which is ignored).
  // A mono note that loses the low/high priority check returns voice 0 and changes no voice.
  Voice* NoteOn(std::int64_t time, std::int32_t key, std::int32_t velocity, std::int32_t mode,
                std::int32_t voiceIndex);
  // Ends a note: mono hand-over to another held key, or only pedal-held while the pedal is down.
  void NoteOff(std::int64_t time, std::int32_t key, float releaseVelocity, std::int32_t mode);
  // Releases the voice of the key and returns its index, or -1 (a pending note of the key is
  // cancelled either way). A negative key (all notes off, all sound off) releases every voice,
  // cancels every pending note and returns 0.
  std::int16_t ReleaseVoiceForKey(std::int64_t time, std::int16_t key);
  // Starts the lowest pending key (the note source's answer to event 19).
  void StartPendingNote(std::int64_t time);
  void SetHoldPedal(std::int64_t time, bool down);
  // Every pedal-held voice released at `time`.
  void ReleaseHeldVoices(std::int64_t time);
  // Stops every active voice of the key at once (per-key sound off).
  void CutVoicesOfKey(std::int64_t time, std::int32_t key);
  // Forgets which keys are down (all notes off), so no held key takes over a released mono voice.
  void ClearKeyStates() { keyDown_.fill(0); }
  // Polyphonic aftertouch (event 11) to the voice of the key.
  void PostEventToKeyVoice(std::int64_t time, std::int16_t key, std::int16_t value);
  // The held, not pedal-held voice of the key, else the one released last, else null.
  Voice* FindVoiceForKey(std::int16_t key);
  void MarkPedalHeldForKey(std::int64_t time, std::int32_t key);
  void ClearVoiceKeyOfModule(ug_base* module);
  // Event 24 to the note source of every active voice playing the key.
  void OnTuningChanged(std::int64_t time, std::int32_t key, std::int32_t tuning) override;

  Voice* AllocateVoice(std::int64_t time, std::int32_t key, std::int32_t mode);
  void ReleaseVoice(std::int64_t time, Voice& voice, float active);
  void SetVoiceControls(std::int64_t time, Voice& voice, float active, float gate,
                        std::int32_t key);
  // Key-up bookkeeping of a released or stolen note, with the mono hand-over.
  void VoiceNoteOff(std::int64_t time, std::int32_t key, std::int32_t mode);
  // A voice became free: a pending note is started through event 19.
  void OnVoiceDeactivated(std::int64_t time);
  // The voice-end events a module passes to its structure (UET_DEACTIVATE_VOICE cuts a released
  // voice, UET_SUSPEND deactivates it). Unknown voice indices are ignored.
  void DeactivateVoice(std::int64_t time, std::int32_t voiceIndex);
  void SuspendVoice(std::int64_t time, std::int32_t voiceIndex);

  // ---- Settings ----
  void SetPolyphony(std::int32_t polyphony);    // at most 128
  void SetReserveVoices(std::int32_t reserve);  // at most 32
  std::int32_t GetPolyphony() const { return polyphony_; }
  std::int32_t GetReserveVoices() const { return reserveVoices_; }
  std::int32_t GetVoiceCount() const { return static_cast<std::int32_t>(voices_.size()); }
  bool OwnsVoices() const { return ownsVoices_; }
  void SetOwnsVoices(bool owns) { ownsVoices_ = owns; }
  void SetListener(IVoiceListener* listener) { listener_ = listener; }
  IVoiceListener* Listener() const { return listener_; }
  // The first voice's note source exists and is a MIDI note source (runsEarly).
  bool IsNoteSourceDriven() const;

  // ---- State, read by the structure and tests ----
  Voice& GetVoice(std::int32_t index) { return *voices_[static_cast<std::size_t>(index)]; }
  const std::vector<std::unique_ptr<Voice>>& Voices() const { return voices_; }
  std::int32_t LastKey() const { return lastKey_; }
  bool IsKeyDown(std::int32_t key) const;
  std::int32_t PendingVelocity(std::int32_t key) const;
  bool HoldPedal() const { return holdPedal_; }

  // ---- Voice-control pins (graph build) ----
  // Ids 12 (Active), 11 (VirtualVoiceId) and 6 (Gate) register the pin; others are ignored.
  void AddVoiceControlPin(std::int32_t hostControl, UPlug* pin);
  const std::vector<UPlug*>& ActivePins() const { return activePins_; }
  const std::vector<UPlug*>& VoiceIdPins() const { return voiceIdPins_; }
  const std::vector<UPlug*>& GatePins() const { return gatePins_; }

  // ---- Graph build (the structure calls these while the engine is built) ----
  ug_base* AddModuleToLastVoice(std::unique_ptr<ug_base> module);
  // Every module, nested structures' modules before the structure itself.
  void CollectAllModules(std::vector<ug_base*>& list);
  void SortVoiceModules();
  // Polyphony of voice 0, drum voices, voice monitors (before the sort).
  void PrepareVoices();
  void ResolveSubContainerPlugs();
  // polyphony + reserve - 1 clones of voice 0 when its note source is cloned per voice.
  void CreateVoices();
  // The clones of the modules of `prototype`'s voices (made into `map`) wired like them, voice by
  // voice: the voice list's part of a cloned structure's wiring.
  void ConnectVoicesLikeOriginal(VoiceList& prototype, CloneMap& map);
  void ApplyPinDefaultsToFirstVoice();
  void OpenVoices(IQnAudioMaster* master, bool assign);
  void CloseVoices();
  // OnProgramChange (at the sub-block end) to every module of an opened voice whose parameter
  // owner is `owner` (the modules read the new program from their patch manager).
  void SendProgramChange(IDspStructure* owner);

  // ---- Supplied by the structure ----
  virtual void ResolveProxyPlugs() = 0;
  virtual ug_base* GetParameterSetter() = 0;
  // The parameter setter if it was made, else null; never makes one (audio thread).
  virtual ug_base* ExistingParameterSetter() = 0;
  // `time` of this structure as a time of the structure `target` (oversampling differs).
  virtual std::int64_t TranslateTime(IDspStructure* target, std::int64_t time) = 0;

 protected:
  friend class Voice;

  // The module base's operations the voices drive (slot of the module base in brackets).
  // [7] A clone of the prototype (not yet in the map), or null.
  virtual std::unique_ptr<ug_base> CloneModule(ug_base& prototype, CloneMap& map) = 0;
  // [8] A clone of the prototype parented by this structure and recorded in the map, or null.
  virtual std::unique_ptr<ug_base> CloneModuleInto(ug_base& prototype, CloneMap& map) = 0;
  // [28] and [29].
  virtual void ConnectCloneLikeOriginal(ug_base& clone, ug_base& prototype, CloneMap& map) = 0;
  virtual void ConnectCloneOutputs(ug_base& clone, ug_base& prototype, CloneMap& map) = 0;
  // [20] Throws the trace (a FeedbackTrace pointer) when a polyphonic path from the note source
  // reaches another voice allocator.
  virtual void ThrowOnPolyphonicPath(ug_base& noteSource) = 0;
  virtual void MarkModulePolyphonicUpstream(ug_base& module) = 0;                   // [21]
  virtual void PropagateModuleVoiceUpstream(ug_base& module, std::int32_t id) = 0;  // [24]
  virtual void InsertModuleVoiceMutes(ug_base& module) = 0;
  virtual void ApplyModuleDescribedDefaults(ug_base& module) = 0;
  virtual void RunModulePostSortStep(ug_base& module) = 0;          // [25]
  virtual IVoiceListener* ModulePatchManager(ug_base& module) = 0;  // [31]
  // Note-source families the voice list treats apart.
  virtual bool IsDrumTrigger(ug_base& module) = 0;
  virtual void AssignDrumVoices(ug_base& drumTrigger) = 0;
  virtual bool IsPatchAutomator(ug_base& module) = 0;
  // The "VoiceMonitor" module for the voice: made from its module type with its plugs and
  // buffers, the audio master of `pinOwner`, its voice set, adopted into `voice` (parent set,
  // Voice::AddModule). Null when the module type is missing.
  virtual ug_base* CreateVoiceMonitor(Voice& voice, ug_base& pinOwner) = 0;

 private:
  static bool IsKey(std::int32_t key) { return key >= 0 && key < kKeyCount; }
  Voice& AppendVoice();
  void PushHistory(std::int32_t key);
  // The key the mono voice moves to when `released` goes up, or -1 (clears history slots for
  // last-note priority).
  std::int32_t HandOverKey(std::int32_t released, std::int32_t priority);
  // NoteOn and AllocateVoice for a note struck at `struck` (earlier than `time` when it waited
  // for a voice): held notes struck at or after it are not cut for it.
  Voice* StartNote(std::int64_t time, std::int64_t struck, std::int32_t key, std::int32_t velocity,
                   std::int32_t mode, std::int32_t voiceIndex);
  // Choosing a voice for a note: the scan of every voice, then what is cut for the note.
  // Scoring keeps the voice met first among equal scores and needs a score above 0 to pick one.
  struct Best {
    Voice* voice = nullptr;
    double score = 0.0;
    void Offer(Voice* v, double s);
  };
  struct VoiceScan {
    Voice* candidate = nullptr;  // the free voice (or the same key's, soft steal) to play it
    std::int32_t count = 0;      // voices that would sound with the note
    Voice* victim = nullptr;     // the same key's, hard steal
    Best held;
    Best released;
    std::int32_t ending = 0;     // voices being cut, each free soon
    Voice* struckNow = nullptr;  // the first held voice struck with this note or since
  };
  Voice* Allocate(std::int64_t time, std::int64_t struck, std::int32_t key, std::int32_t mode);
  VoiceScan ScanVoices(std::int64_t time, std::int64_t struck, std::int32_t key, std::int32_t low);
  Voice* StealFor(std::int64_t time, std::int32_t key, const VoiceScan& scan);
  void StealVoice(std::int64_t time, Voice& victim, bool haveCandidate);
  // Keys waiting for a voice, not counting `exceptKey`.
  std::int32_t PendingNoteCount(std::int32_t exceptKey) const;
  void SendActive(std::int64_t time, Voice& voice, float active);
  void SendToVoicePins(const std::vector<UPlug*>& pins, const VoicePinTargets& targets,
                       std::int64_t time, std::int32_t voice, const void* value);
  Voice* VoiceAt(std::int32_t index);

  std::vector<std::unique_ptr<Voice>> voices_;
  std::int16_t polyphony_ = 8;
  IVoiceListener* listener_ = nullptr;
  std::int32_t lastKey_ = -1;
  std::array<std::uint8_t, kKeyCount> keyDown_{};
  std::array<std::uint8_t, kKeyCount> pendingVelocity_{};
  std::array<std::int64_t, kKeyCount> pendingStruck_{};  // when each pending note was struck
  std::array<std::uint8_t, kKeyCount> keyVelocity_{};
  std::array<std::int8_t, kHistorySize> noteHistory_;
  std::int32_t historyIndex_ = -1;
  std::int32_t roundRobin_ = 0;
  std::int32_t reserveVoices_ = 3;
  bool holdPedal_ = false;
  // False when the voices were prepared and no voice monitor listens to them: a cut voice then
  // ends at once instead of waiting for a silence nobody reports.
  bool voicesEndBySilence_ = true;
  std::int32_t pendingMode_ = 0;
  std::vector<UPlug*> activePins_;
  std::vector<UPlug*> voiceIdPins_;
  std::vector<UPlug*> gatePins_;
  VoicePinTargets activeTargets_;
  VoicePinTargets voiceIdTargets_;
  VoicePinTargets gateTargets_;
  bool ownsVoices_ = false;
};

}  // namespace quillon
