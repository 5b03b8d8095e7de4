#pragma once
// The host-visible parameters: one param_info_new per published patch parameter of the top
// structure (host index = position in the sorted list), and param_info_patch, which carries a
// program change from a non-GUI thread to the audio thread.
//
// Threads: Init, SetFromHost, ApplyDeferred and AutomateHost on the GUI thread; QueueFromHost on
// any other thread; ApplyQueued on the audio thread at block start. The pending mark is claimed
// with an atomic exchange and cleared before the cached value is read when a change is applied,
// so a value stored in between is applied by the next push instead of being lost.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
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
  // GUI thread: applies a change that no engine could take; false when none is waiting.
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
  void SetFromHost(float value);
  // Pushes this wrapper once into the engine's ring; the latest value wins. Without an engine
  // (null) the change waits as deferred for the GUI thread. False when neither could take it.
  bool QueueFromHost(float value, QnAudioMaster* engine);
  void ApplyQueued(QnAudioMaster& engine) override;
  bool ApplyDeferred() override;
  // A host value still waiting in the engine's ring, and the count of host changes it is the
  // last of; nullopt when none waits.
  struct Waiting {
    float value;
    std::uint32_t changes;
  };
  std::optional<Waiting> WaitingValue() const;
  // GUI thread: the waiting value reaches the document now (the ring brings it to the DSP side),
  // so a chunk saved before the next block holds it. Nothing when the host changed the value
  // again since `waiting` was taken.
  void AdoptIntoDocument(const Waiting& waiting);
  // GUI thread: the document took values newer than the host's changes so far (a chunk it
  // loaded): those still on their way are dropped, by the engine and by later reads alike.
  void Supersede();
  void AutomateHost(float value);

 private:
  HostParameterSource& source_;
  std::int32_t hostIndex_ = -1;
  // What the host reads back: the document's value, or the host's own while that is on its way.
  std::atomic<float> cached_{0.0f};
  // The host's latest value from another thread, which the engine or the GUI thread applies:
  // apart from cached_, so a report of an older value read meanwhile never replaces it.
  std::atomic<float> hostValue_{0.0f};
  std::atomic<std::uint32_t> hostChanges_{0};
  // The count of host changes the last Supersede() dropped.
  std::atomic<std::uint32_t> superseded_{0};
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

 private:
  HostStructure* top_ = nullptr;
  std::atomic<std::int32_t> program_{0};
};

// Stable insertion order of the host list: persistent first, then not excluded from automation,
// then ascending name by UTF-16 code units; equal keys keep their order.
bool HostParameterPrecedes(const vst_parameter& a, const vst_parameter& b);
void SortHostParameters(std::vector<std::unique_ptr<param_info_new>>& list);

}  // namespace quillon
