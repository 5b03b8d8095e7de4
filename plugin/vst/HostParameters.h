#pragma once
// The host-visible parameters: one param_info_new per published patch parameter of the top
// structure (host index = position in the sorted list), and param_info_patch, which carries a
// program change to the audio thread.
//
// Every change of a value takes the next number of the plug-in's order when it is made
// (ChangeStamp.h), and every copy takes a value only when its number is not older, so the copies
// agree on the last change whichever road each took: the host's call on the document's thread
// sets the document, which sends it by the GUI-to-DSP queue; the host's other threads put it in
// the engine's ring, which the DSP side takes at a block's start, and the document takes it at
// its next read of the DSP side's reports (it is saved from there); what the DSP side changes
// comes back by those reports. Each value is for the patch of the program that was the host's
// current one when it was set, so a program change beside it never moves it. What the host reads
// back is a copy of its own per patch, which each change offers its value to at once, on whatever
// thread it is made. Without an engine, a change from another thread waits for the GUI thread's
// next tick (ApplyDeferred).
//
// Threads: Init, SetFromHost, ApplyDeferred, ShareWithDocument and AutomateHost on the GUI thread
// (the document's lock held); QueueFromHost on any other thread; ApplyQueued on the audio thread
// at block start; Show and the reads from any. The pending mark is claimed with an atomic
// exchange and cleared before the waiting values are taken when a change is applied, so a value
// stored in between is applied by the next push instead of being lost.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/master/HostParameterRing.h"
#include "engine/patch/ChangeStamp.h"
#include "plugin/vst/NumberedProgram.h"
#include "plugin/project/HostStructure.h"

namespace quillon {

class QnAudioMaster;
class dsp_patch_parameter_base;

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
  // The Program control shows and reads back the plug-in's program, the newest choice.
  std::u16string GetDisplay() const override;
  // The value of the host's current program.
  float GetValue() const override;
  bool IsAutomatable() const override { return true; }
  bool IsPersistent() const override { return source_.IsPersistent(); }
  HostParameterSource& Source() const { return source_; }
  std::int32_t HostIndex() const { return hostIndex_; }

  // `program` is the plug-in's current program, read by GetValue from any thread (none: 0).
  void Init(HostAutomationSink* owner, std::int32_t index,
            const NumberedProgram* program = nullptr);
  // The document takes the host's value, change `stamp`, at once and tells the DSP side.
  void SetFromHost(float value, ChangeStamp stamp = kNoStamp);
  // The value for `program` waits for the engine's ring, which takes this wrapper once; the newest
  // value of each patch wins (one patch serves every program of a parameter that ignores program
  // changes). Without an engine (null) it waits for the GUI thread. False when neither could take
  // it.
  bool QueueFromHost(float value, QnAudioMaster* engine, std::int32_t program = 0,
                     ChangeStamp stamp = kNoStamp);
  void ApplyQueued(QnAudioMaster& engine) override;
  bool ApplyDeferred() override;
  // The host's values not yet in the document, and the newest change the host reads back in the
  // current patch, go in where newer, not sent to the DSP side (the ring or the DSP side itself
  // has them), so that a save holds what sounds before the DSP side's reports come in.
  void ShareWithDocument();
  // A copy holds `value` for `patch` as change `stamp`: what the host reads back takes it unless
  // it holds a newer change.
  bool Show(std::int32_t patch, float value, ChangeStamp stamp);
  // The host was told of change `stamp` (made on the DSP side) from the audio thread.
  void ToldHost(ChangeStamp stamp) { toldStamp_.store(stamp, std::memory_order_release); }
  // The document's value of `patch` changed.
  void ShowDocumentValue(std::int32_t patch);
  // The document's current value changed: the host is told, unless it knows it or made it
  // (`hostMadeIt`: a chunk or a program the host set itself).
  void AutomateHost(float value, bool hostMadeIt = false);

 private:
  static constexpr std::int32_t kPatches = 128;
  std::int32_t patchOf(std::int32_t program) const {
    return onePatch_.load(std::memory_order_acquire) ? 0 : std::clamp(program, 0, kPatches - 1);
  }
  // GUI thread: whether one patch serves every program, as the document says now.
  void readPatchLayout() { onePatch_.store(source_.PatchFor(1) != 1, std::memory_order_release); }
  using PatchBits = std::array<std::atomic<std::uint64_t>, kPatches / 64>;  // a bit per patch
  static void mark(PatchBits& bits, std::int32_t patch);
  static bool anyMarked(const PatchBits& bits);
  // Calls `take` (patch, value, stamp) for each host value whose patch is in `bits`, clearing it.
  template <typename Take>
  void takeEach(PatchBits& bits, Take&& take);
  // The document takes the host's value of `patch`, told to the DSP side or not.
  void setInDocument(std::int32_t patch, float value, ChangeStamp stamp, bool toDsp);

  HostParameterSource& source_;
  std::int32_t hostIndex_ = -1;
  const NumberedProgram* program_ = nullptr;
  // What the host reads back, per patch: the newest change any copy has offered.
  std::array<StampedValue, kPatches> shown_{};
  std::atomic<std::uint32_t> shownChanges_{0};  // counts the values shown_ took
  // What ShareWithDocument last looked at (GUI thread).
  std::uint32_t sharedChanges_ = ~0u;
  std::int32_t sharedProgram_ = -1;
  // The host's newest value of each patch, which the engine or the GUI thread applies.
  std::array<StampedValue, kPatches> hostValues_{};
  // The patches whose host value is still in the ring, and those the document has not taken.
  PatchBits waiting_{};
  PatchBits unshared_{};
  std::atomic<bool> onePatch_{true};
  HostAutomationSink* owner_ = nullptr;
  float told_ = 0.0f;  // the last value the host was told or set itself (GUI thread)
  std::atomic<ChangeStamp> toldStamp_{kNoStamp};  // ToldHost's
  bool settingFromHost_ = false;
  // The twin in the engine numbered twinEngine_ (the audio thread's).
  dsp_patch_parameter_base* twin_ = nullptr;
  std::uint64_t twinEngine_ = 0;
};

class param_info_patch final : public vst_parameter {
 public:
  void Init(HostStructure* top) { top_ = top; }
  std::u16string GetName() const override { return u"Program"; }
  std::u16string GetDisplay() const override { return {}; }
  float GetValue() const override { return 0.0f; }
  bool IsAutomatable() const override { return false; }
  bool IsPersistent() const override { return false; }

  // As param_info_new::QueueFromHost, with a program and the number of its choice: the newest
  // choice waits, and the DSP side or the document drops it where it holds a newer one.
  bool QueueFromHost(std::int32_t program, QnAudioMaster* engine, ChangeStamp stamp = kNoStamp);
  void ApplyQueued(QnAudioMaster& engine) override;
  bool ApplyDeferred() override;

 private:
  HostStructure* top_ = nullptr;
  NumberedProgram program_;  // on its way
};

// Stable insertion order of the host list: persistent first, then not excluded from automation,
// then ascending name by UTF-16 code units; equal keys keep their order.
bool HostParameterPrecedes(const vst_parameter& a, const vst_parameter& b);
void SortHostParameters(std::vector<std::unique_ptr<param_info_new>>& list);

}  // namespace quillon
