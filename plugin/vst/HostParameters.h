#pragma once
// The host-visible parameters: one param_info_new per published patch parameter of the top
// structure (host index = position in the sorted list), and param_info_patch, which carries a
// program change to the audio thread.
//
// One road for the host's changes: while an engine exists, every value and program the host sets,
// on any thread, reaches the DSP side through the engine's ring, applied at the next block start
// in the order the host gave them. A value names the patch it is for (the program that was the
// host's current one when it was set), so a program change queued beside it never moves it to
// another program. On the document's thread the document takes the change at once, beside the
// DSP side; from other threads it follows when the DSP side reports it, or when a read of those
// reports brings in what still waits (AdoptWaiting). Without an engine the document takes the
// change, on its thread at once, from others at the GUI thread's next tick (ApplyDeferred).
//
// Threads: Init, SetFromHost, SetFromHostThroughRing, ApplyDeferred, AdoptWaiting, Supersede and
// AutomateHost on the GUI thread (the document's lock held); QueueFromHost on any other thread;
// ApplyQueued on the audio thread at block start. The pending mark is claimed with an atomic
// exchange and cleared before the waiting values are taken when a change is applied, so a value
// stored in between is applied by the next push instead of being lost.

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
  // GUI thread: a change that waited for it. With an engine it goes into the engine's ring (the
  // document takes it at once); without, the document takes it. False when none is waiting.
  virtual bool ApplyDeferred(QnAudioMaster* engine = nullptr) = 0;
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
  // The document takes the value at once and tells the DSP side itself (no engine, or a parameter
  // without a DSP twin).
  void SetFromHost(float value);
  // The document takes the value of `patch` at once, beside the DSP side, which gets it through
  // the engine's ring; when the ring is full, as SetFromHost.
  void SetFromHostThroughRing(float value, std::int32_t patch, QnAudioMaster& engine);
  // The value of `patch` waits for the engine's ring, which takes this wrapper once; the latest
  // value of each patch wins. Without an engine (null) it waits for the GUI thread. False when
  // neither could take it.
  bool QueueFromHost(float value, QnAudioMaster* engine, std::int32_t patch = 0);
  void ApplyQueued(QnAudioMaster& engine) override;
  bool ApplyDeferred(QnAudioMaster* engine = nullptr) override;
  // The host's values still on their way reach the document now, beside the DSP side (a read of
  // the DSP side's reports, which are older, may have replaced them there).
  void AdoptWaiting();
  // The document took values newer than the host's changes so far (a chunk it loaded): those
  // still on their way are dropped, by the engine and by later reads alike.
  void Supersede();
  void AutomateHost(float value);

 private:
  static constexpr std::int32_t kPatches = 128;
  // Records the value of `patch` as waiting; true when this call must hand the wrapper on.
  bool record(float value, std::int32_t patch);
  // Calls `take` (patch, value) for each waiting value; `clear`: and takes them off the list.
  template <typename Take>
  void forEachWaiting(bool clear, Take&& take);
  // The document takes a value of `patch`, told to the DSP side or not.
  void setInDocument(std::int32_t patch, float value, bool toDsp);

  HostParameterSource& source_;
  std::int32_t hostIndex_ = -1;
  // What the host reads back: the document's value, or the host's own while that is on its way.
  std::atomic<float> cached_{0.0f};
  // The host's latest value of each patch, which the engine or the GUI thread applies: apart from
  // cached_, so a report of an older value read meanwhile never replaces it.
  std::array<std::atomic<float>, kPatches> hostValues_{};
  // A bit per patch whose value is still on its way.
  std::array<std::atomic<std::uint64_t>, kPatches / 64> waiting_{};
  std::atomic<std::uint32_t> hostChanges_{0};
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
  bool ApplyDeferred(QnAudioMaster* engine = nullptr) override;

 private:
  HostStructure* top_ = nullptr;
  std::atomic<std::int32_t> program_{0};
};

// Stable insertion order of the host list: persistent first, then not excluded from automation,
// then ascending name by UTF-16 code units; equal keys keep their order.
bool HostParameterPrecedes(const vst_parameter& a, const vst_parameter& b);
void SortHostParameters(std::vector<std::unique_ptr<param_info_new>>& list);

}  // namespace quillon
