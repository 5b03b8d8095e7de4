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
}

void param_info_new::SetFromHost(float value) {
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

void param_info_new::SetFromHostThroughRing(float value, std::int32_t patch,
                                            QnAudioMaster& engine) {
  if (!QueueFromHost(value, &engine, patch)) {
    SetFromHost(value);
    return;
  }
  setInDocument(patch, value, false);
  if (patch == source_.PatchFor(-1))
    cached_.store(source_.GetNormalized(), std::memory_order_release);
}

bool param_info_new::record(float value, std::int32_t patch) {
  patch = std::clamp(patch, 0, kPatches - 1);
  hostValues_[static_cast<std::size_t>(patch)].store(value, std::memory_order_release);
  waiting_[static_cast<std::size_t>(patch / 64)].fetch_or(std::uint64_t{1} << (patch % 64),
                                                          std::memory_order_acq_rel);
  cached_.store(value, std::memory_order_release);
  hostChanges_.fetch_add(1, std::memory_order_acq_rel);
  return ClaimPending();
}

bool param_info_new::QueueFromHost(float value, QnAudioMaster* engine, std::int32_t patch) {
  if (!record(value, patch)) return true;
  if (engine == nullptr) return true;  // deferred: the GUI thread applies it
  if (engine->QueueParameter(this)) return true;
  ForgetPending();
  return false;
}

template <typename Take>
void param_info_new::forEachWaiting(bool clear, Take&& take) {
  for (std::size_t word = 0; word < waiting_.size(); ++word) {
    std::uint64_t bits = clear ? waiting_[word].exchange(0, std::memory_order_acq_rel)
                               : waiting_[word].load(std::memory_order_acquire);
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
  forEachWaiting(true, [&](std::int32_t patch, float value) {
    if (twin != nullptr) twin->SetNormalizedIn(patch, value);
  });
  // The host reads back what is stored, unless it has set another value meanwhile.
  if (twin != nullptr && hostChanges_.load(std::memory_order_acquire) == changes)
    cached_.store(twin->GetNormalized(0), std::memory_order_release);
}

bool param_info_new::ApplyDeferred(QnAudioMaster* engine) {
  if (!IsPending()) return false;
  ForgetPending();
  if (engine != nullptr && ClaimPending()) {
    // The ring keeps the host's order with the values it carries already.
    forEachWaiting(false,
                   [&](std::int32_t patch, float value) { setInDocument(patch, value, false); });
    if (engine->QueueParameter(this)) return true;
    ForgetPending();
  }
  forEachWaiting(true, [&](std::int32_t patch, float value) { setInDocument(patch, value, true); });
  cached_.store(source_.GetNormalized(), std::memory_order_release);
  return true;
}

void param_info_new::AdoptWaiting() {
  forEachWaiting(false,
                 [&](std::int32_t patch, float value) { setInDocument(patch, value, false); });
}

void param_info_new::Supersede() {
  for (auto& word : waiting_) word.store(0, std::memory_order_release);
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
  if (top_ != nullptr) top_->SetDspProgram(program_.load(std::memory_order_acquire));
}

bool param_info_patch::ApplyDeferred(QnAudioMaster* engine) {
  if (!IsPending()) return false;
  ForgetPending();
  if (top_ == nullptr) return true;
  const std::int32_t program = program_.load(std::memory_order_acquire);
  if (engine != nullptr && QueueFromHost(program, engine)) {
    top_->FollowProgram(program);
    return true;
  }
  top_->SetProgram(program);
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
