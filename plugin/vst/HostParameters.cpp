#include "plugin/vst/HostParameters.h"

#include <algorithm>
#include <bit>

#include "engine/master/QnAudioMaster.h"
#include "engine/patch/dsp_patch_parameter_base.h"

namespace quillon {

void param_info_new::Init(HostAutomationSink* owner, std::int32_t index) {
  owner_ = owner;
  hostIndex_ = index;
  cached_.store(source_.GetNormalized(), std::memory_order_release);
  source_.SetHostIndex(index);
  readPatchLayout();
}

void param_info_new::SetFromHost(float value) {
  // Newer than the value on its way from another thread, which the document may hold already (so
  // it would send nothing that drops it).
  Cancel(source_.PatchFor(-1));
  cached_.store(value, std::memory_order_release);
  settingFromHost_ = true;
  source_.SetNormalized(value);
  settingFromHost_ = false;
  // The host reads back what is stored (a list or an integer rounds), even when it equals the
  // value held before and so told no one.
  cached_.store(source_.GetNormalized(), std::memory_order_release);
}

void param_info_new::setInDocument(std::int32_t patch, float value, bool toDsp) {
  settingFromHost_ = true;
  source_.SetNormalizedIn(patch, value, toDsp);
  settingFromHost_ = false;
}

bool param_info_new::record(float value, std::int32_t program) {
  const std::int32_t patch =
      onePatch_.load(std::memory_order_acquire) ? 0 : std::clamp(program, 0, kPatches - 1);
  hostValues_[static_cast<std::size_t>(patch)].store(value, std::memory_order_release);
  mark(waiting_, patch);
  cached_.store(value, std::memory_order_release);
  hostChanges_.fetch_add(1, std::memory_order_acq_rel);
  return ClaimPending();
}

bool param_info_new::QueueFromHost(float value, QnAudioMaster* engine, std::int32_t program) {
  if (!record(value, program)) return true;
  if (engine == nullptr) return true;  // deferred: the GUI thread applies it
  if (engine->QueueParameter(this)) return true;
  ForgetPending();
  return false;
}

void param_info_new::mark(PatchBits& bits, std::int32_t patch) {
  bits[static_cast<std::size_t>(patch / 64)].fetch_or(std::uint64_t{1} << (patch % 64),
                                                      std::memory_order_acq_rel);
}

template <typename Take>
void param_info_new::forEach(PatchBits& patches, bool clear, Take&& take) {
  for (std::size_t word = 0; word < patches.size(); ++word) {
    std::uint64_t bits = clear ? patches[word].exchange(0, std::memory_order_acq_rel)
                               : patches[word].load(std::memory_order_acquire);
    for (; bits != 0; bits &= bits - 1) {
      const auto patch = static_cast<std::int32_t>(word * 64 + std::countr_zero(bits));
      take(patch, hostValues_[static_cast<std::size_t>(patch)].load(std::memory_order_acquire));
    }
  }
}

void param_info_new::ApplyQueued(QnAudioMaster& engine) {
  ForgetPending();
  const std::uint32_t changes = hostChanges_.load(std::memory_order_acquire);
  auto* twin = dynamic_cast<dsp_patch_parameter_base*>(engine.HandleToObject(source_.Handle()));
  // A parameter without a twin (a host control) is the document's alone: it takes the value.
  forEach(waiting_, true, [&](std::int32_t patch, float value) {
    if (twin != nullptr) twin->SetNormalizedIn(patch, value);
    mark(applied_, patch);
  });
  // The host reads back what is stored, unless it has set another value meanwhile.
  if (twin != nullptr && hostChanges_.load(std::memory_order_acquire) == changes)
    cached_.store(twin->GetNormalized(0), std::memory_order_release);
}

bool param_info_new::ApplyDeferred() {
  if (!IsPending()) return false;
  ForgetPending();
  readPatchLayout();
  forEach(waiting_, true,
          [&](std::int32_t patch, float value) { setInDocument(patch, value, true); });
  cached_.store(source_.GetNormalized(), std::memory_order_release);
  return true;
}

void param_info_new::AdoptApplied() {
  readPatchLayout();
  forEach(applied_, true,
          [&](std::int32_t patch, float value) { setInDocument(patch, value, false); });
}

void param_info_new::AdoptWaiting() {
  forEach(waiting_, false,
          [&](std::int32_t patch, float value) { setInDocument(patch, value, false); });
}

void param_info_new::Cancel(std::int32_t patch) {
  if (patch < 0 || patch >= kPatches) return;
  const std::uint64_t keep = ~(std::uint64_t{1} << (patch % 64));
  const auto word = static_cast<std::size_t>(patch / 64);
  waiting_[word].fetch_and(keep, std::memory_order_acq_rel);
  applied_[word].fetch_and(keep, std::memory_order_acq_rel);
}

void param_info_new::AutomateHost(float value) {
  if (value == cached_.load(std::memory_order_acquire)) return;
  cached_.store(value, std::memory_order_release);
  if (source_.NoAutomation()) return;
  if (!source_.EchoesHostChanges() && (settingFromHost_ || !source_.IsHostAutomatable())) return;
  if (source_.IsPrivate()) return;
  if (owner_ != nullptr) owner_->AutomateHost(hostIndex_, value);
}

bool param_info_patch::QueueFromHost(std::int32_t program, QnAudioMaster* engine) {
  program_.store(program, std::memory_order_release);
  if (!ClaimPending()) return true;
  if (engine == nullptr) return true;
  if (engine->QueueParameter(this)) return true;
  ForgetPending();
  return false;
}

void param_info_patch::ApplyQueued(QnAudioMaster&) {
  ForgetPending();
  const std::int32_t program = program_.exchange(kNone, std::memory_order_acq_rel);
  if (top_ != nullptr && program != kNone) top_->SetDspProgram(program);
}

bool param_info_patch::ApplyDeferred() {
  if (!IsPending()) return false;
  ForgetPending();
  const std::int32_t program = program_.exchange(kNone, std::memory_order_acq_rel);
  if (top_ != nullptr && program != kNone) top_->SetProgram(program);
  return true;
}

bool HostParameterPrecedes(const vst_parameter& a, const vst_parameter& b) {
  if (a.IsPersistent() != b.IsPersistent()) return a.IsPersistent();
  if (a.ExcludedFromAutomation() != b.ExcludedFromAutomation()) return !a.ExcludedFromAutomation();
  return a.GetName() < b.GetName();
}

void SortHostParameters(std::vector<std::unique_ptr<param_info_new>>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return HostParameterPrecedes(*a, *b); });
}

}  // namespace quillon
