#pragma once
// The host-visible parameters: one param_info_new per published patch parameter of the top
// structure (host index = position in the sorted list), and param_info_patch, which carries a
// program change to the audio thread.
//
// The host's changes reach the DSP side in the order it made them. Whoever holds the document (the
// host's calls on its document thread, ticks) changes the document, which sends the change by the
// GUI-to-DSP queue. The host's other threads queue their changes in the engine's ring; each value
// names the patch it is for (the program that was the host's current one when it was set), so a
// program change beside it never moves it to another program. At a block's start the engine takes
// the queue first, then the ring; a value the queue took later than the ring's for the same patch
// drops the ring's (Cancel), so the newer one stays. The document takes the ring's values at each
// read of the DSP side's reports: those the engine applied before it (older than what the reports
// may say since), those still in the ring after it (newer than every report). Without an engine, a
// change from another thread waits for the GUI thread's next tick (ApplyDeferred).
//
// Threads: Init, SetFromHost, ApplyDeferred, Adopt*, Cancel and AutomateHost on the GUI
// thread (the document's lock held); QueueFromHost on any other thread; ApplyQueued on the audio
// thread at block start. The pending mark is claimed with an atomic exchange and cleared before
// the waiting values are taken when a change is applied, so a value stored in between is applied
// by the next push instead of being lost.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/master/HostParameterRing.h"
#include "plugin/project/HostStructure.h"

namespace quillon {

class QnAudioMaster;

// Where host automation notices go (the plug-in object's host callback).
class HostAutomationSink {
 public:
  virtual ~HostAutomationSink() = default;
  virtual void AutomateHost(std::int32_t index, float value) = 0;
};

class vst_parameter : public QueuedParameter {
 public:
  virtual std::u16string GetName() const = 0;
  virtual std::u16string GetDisplay() const = 0;
  virtual std::u16string GetLabel() const { return {}; }
  virtual float GetValue() const = 0;
  virtual bool IsAutomatable() const = 0;
  virtual bool ExcludedFromAutomation() const { return false; }
  virtual bool IsPersistent() const = 0;
  // GUI thread: the document takes a change that waited for it (no engine could take it). False
  // when none is waiting.
  virtual bool ApplyDeferred() = 0;
  // A change is in the engine's ring or waits for the GUI thread.
  bool IsPending() const { return pending_.load(std::memory_order_acquire); }
  // The engine went away: the mark is cleared so the next change can be queued again.
  void ForgetPending() { pending_.store(false, std::memory_order_release); }

 protected:
  // Claims the pending mark; true when this call took it.
  bool ClaimPending() { return !pending_.exchange(true, std::memory_order_acq_rel); }
  std::atomic<bool> pending_{false};
};

class param_info_new final : public vst_parameter {
 public:
  explicit param_info_new(HostParameterSource& source) : source_(source) {}

  std::u16string GetName() const override { return source_.GetName(); }
  std::u16string GetDisplay() const override { return source_.ValueText(); }
  float GetValue() const override { return cached_.load(std::memory_order_acquire); }
  bool IsAutomatable() const override { return true; }
  bool IsPersistent() const override { return source_.IsPersistent(); }
  HostParameterSource& Source() const { return source_; }
  std::int32_t HostIndex() const { return hostIndex_; }

  void Init(HostAutomationSink* owner, std::int32_t index);
  // The document takes the value at once and tells the DSP side.
  void SetFromHost(float value);
  // The value for `program` waits for the engine's ring, which takes this wrapper once; the latest
  // value of each patch wins (one patch serves every program of a parameter that ignores program
  // changes). Without an engine (null) it waits for the GUI thread. False when neither could take
  // it.
  bool QueueFromHost(float value, QnAudioMaster* engine, std::int32_t program = 0);
  void ApplyQueued(QnAudioMaster& engine) override;
  bool ApplyDeferred() override;
  // Before a read of the DSP side's reports: the values the engine applied reach the document,
  // beside the DSP side (the reports may be older, or newer: a controller moved it since).
  void AdoptApplied();
  // After it: the values still in the ring, which are newer than every report.
  void AdoptWaiting();
  // The document sent a newer value of `patch` (the host's own on its document thread, an edit, a
  // chunk): the one still on its way for it is dropped.
  void Cancel(std::int32_t patch);
  void AutomateHost(float value);

 private:
  static constexpr std::int32_t kPatches = 128;
  // Records the value for `program` as waiting; true when this call must hand the wrapper on.
  bool record(float value, std::int32_t program);
  // GUI thread: whether one patch serves every program, as the document says now.
  void readPatchLayout() { onePatch_.store(source_.PatchFor(1) != 1, std::memory_order_release); }
  using PatchBits = std::array<std::atomic<std::uint64_t>, kPatches / 64>;  // a bit per patch
  static void mark(PatchBits& bits, std::int32_t patch);
  // Calls `take` (patch, value) for each patch in `bits`; `clear`: and clears them.
  template <typename Take>
  void forEach(PatchBits& bits, bool clear, Take&& take);
  // The document takes a value of `patch`, told to the DSP side or not.
  void setInDocument(std::int32_t patch, float value, bool toDsp);

  HostParameterSource& source_;
  std::int32_t hostIndex_ = -1;
  // What the host reads back: the document's value, or the host's own while that is on its way.
  std::atomic<float> cached_{0.0f};
  // The host's latest value of each patch, which the engine or the GUI thread applies: apart from
  // cached_, so a report of an older value read meanwhile never replaces it.
  std::array<std::atomic<float>, kPatches> hostValues_{};
  // The patches whose value is still in the ring, and those the engine applied that the document
  // has not taken yet.
  PatchBits waiting_{};
  PatchBits applied_{};
  std::atomic<std::uint32_t> hostChanges_{0};
  std::atomic<bool> onePatch_{true};
  HostAutomationSink* owner_ = nullptr;
  bool settingFromHost_ = false;
};

class param_info_patch final : public vst_parameter {
 public:
  void Init(HostStructure* top) { top_ = top; }
  std::u16string GetName() const override { return u"Program"; }
  std::u16string GetDisplay() const override { return {}; }
  float GetValue() const override { return 0.0f; }
  bool IsAutomatable() const override { return false; }
  bool IsPersistent() const override { return false; }

  // As param_info_new::QueueFromHost, with a program number.
  bool QueueFromHost(std::int32_t program, QnAudioMaster* engine);
  void ApplyQueued(QnAudioMaster& engine) override;
  bool ApplyDeferred() override;
  // The document sent a program to the DSP side: the one still on its way is dropped.
  void Cancel() { program_.store(kNone, std::memory_order_release); }

 private:
  static constexpr std::int32_t kNone = -1;
  HostStructure* top_ = nullptr;
  std::atomic<std::int32_t> program_{kNone};  // on its way
};

// Stable insertion order of the host list: persistent first, then not excluded from automation,
// then ascending name by UTF-16 code units; equal keys keep their order.
bool HostParameterPrecedes(const vst_parameter& a, const vst_parameter& b);
void SortHostParameters(std::vector<std::unique_ptr<param_info_new>>& list);

}  // namespace quillon
