#include "plugin/vst/HostParameters.h"

#include <algorithm>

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

bool param_info_new::QueueFromHost(float value, QnAudioMaster* engine) {
  hostValue_.store(value, std::memory_order_release);
  cached_.store(value, std::memory_order_release);
  hostChanges_.fetch_add(1, std::memory_order_acq_rel);
  if (!ClaimPending()) return true;
  if (engine == nullptr) return true;  // deferred: the GUI thread applies it
  if (engine->QueueParameter(this)) return true;
  ForgetPending();
  return false;
}

void param_info_new::ApplyQueued(QnAudioMaster& engine) {
  ForgetPending();
  const std::uint32_t changes = hostChanges_.load(std::memory_order_acquire);
  if (changes == superseded_.load(std::memory_order_acquire)) return;
  const float value = hostValue_.load(std::memory_order_acquire);
  auto* twin = dynamic_cast<dsp_patch_parameter_base*>(engine.HandleToObject(source_.Handle()));
  if (twin == nullptr) return;
  twin->SetNormalized(value);
  // The host reads back what is stored, unless it has set another value meanwhile.
  if (hostChanges_.load(std::memory_order_acquire) == changes)
    cached_.store(twin->GetNormalized(0), std::memory_order_release);
}

bool param_info_new::ApplyDeferred() {
  if (!IsPending()) return false;
  ForgetPending();
  if (hostChanges_.load(std::memory_order_acquire) == superseded_.load(std::memory_order_acquire))
    return true;
  SetFromHost(hostValue_.load(std::memory_order_acquire));
  return true;
}

std::optional<param_info_new::Waiting> param_info_new::WaitingValue() const {
  if (!IsPending()) return std::nullopt;
  const std::uint32_t changes = hostChanges_.load(std::memory_order_acquire);
  if (changes == superseded_.load(std::memory_order_acquire)) return std::nullopt;
  return Waiting{hostValue_.load(std::memory_order_acquire), changes};
}

void param_info_new::Supersede() {
  superseded_.store(hostChanges_.load(std::memory_order_acquire), std::memory_order_release);
}

void param_info_new::AdoptIntoDocument(const Waiting& waiting) {
  if (hostChanges_.load(std::memory_order_acquire) != waiting.changes) return;
  // What the DSP side reported meanwhile is older than the host's value: the ring applies ours.
  cached_.store(waiting.value, std::memory_order_release);
  settingFromHost_ = true;
  source_.SetNormalizedBesideDsp(waiting.value);
  settingFromHost_ = false;
  float value = waiting.value;
  cached_.compare_exchange_strong(value, source_.GetNormalized(), std::memory_order_acq_rel);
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

bool param_info_patch::ApplyDeferred() {
  if (!IsPending()) return false;
  ForgetPending();
  if (top_ != nullptr) top_->SetProgram(program_.load(std::memory_order_acquire));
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
