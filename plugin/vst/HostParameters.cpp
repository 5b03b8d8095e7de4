#include "plugin/vst/HostParameters.h"

#include <algorithm>
#include <bit>

#include "engine/master/QnAudioMaster.h"
#include "engine/patch/dsp_patch_parameter_base.h"
#include "engine/text/NumberText.h"
#include "patches/PatchParameter_host.h"

namespace quillon {

void param_info_new::Init(HostAutomationSink* owner, std::int32_t index,
                          const NumberedProgram* program) {
  owner_ = owner;
  hostIndex_ = index;
  program_ = program;
  source_.SetHostIndex(index);
  readPatchLayout();
  for (std::int32_t patch = 0; patch < kPatches; ++patch) ShowDocumentValue(patch);
  told_ = GetValue();
}

std::u16string param_info_new::GetDisplay() const {
  if (!source_.IsProgram()) return source_.ValueText();
  return IntToString(program_ != nullptr ? program_->Program() : 0);
}

float param_info_new::GetValue() const {
  const std::int32_t program = program_ != nullptr ? program_->Program() : 0;
  if (source_.IsProgram()) return NormalizedOfProgram(program);
  return shown_[static_cast<std::size_t>(patchOf(program))].Value();
}

bool param_info_new::Show(std::int32_t patch, float value, ChangeStamp stamp) {
  bool changed = false;
  if (patch < 0 || patch >= kPatches ||
      !shown_[static_cast<std::size_t>(patch)].Offer(value, stamp, &changed))
    return false;
  if (changed) shownChanges_.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

// The patch layout as last read: a value stored in a patch no program selects is not shown.
void param_info_new::ShowDocumentValue(std::int32_t patch) {
  if (patchOf(patch) == patch) Show(patch, source_.GetNormalizedIn(patch), source_.StampOf(patch));
}

void param_info_new::SetFromHost(float value, ChangeStamp stamp) {
  const std::int32_t patch = source_.PatchFor(-1);
  Show(patch, value, stamp);
  settingFromHost_ = true;
  source_.SetNormalizedNumbered(patch, value, true, stamp);
  settingFromHost_ = false;
  // The host reads back what is stored (a list or an integer rounds), as the same change.
  const float stored = source_.GetNormalizedIn(patch);
  if (stored != value) Show(patch, stored, source_.StampOf(patch));
}

void param_info_new::setInDocument(std::int32_t patch, float value, ChangeStamp stamp, bool toDsp) {
  settingFromHost_ = true;
  source_.SetNormalizedNumbered(patch, value, toDsp, stamp);
  settingFromHost_ = false;
}

bool param_info_new::QueueFromHost(float value, QnAudioMaster* engine, std::int32_t program,
                                   ChangeStamp stamp) {
  const std::int32_t patch = patchOf(program);
  hostValues_[static_cast<std::size_t>(patch)].Offer(value, stamp);
  // Not counted as a change of the read-back: the mark below has the document look.
  shown_[static_cast<std::size_t>(patch)].Offer(value, stamp);
  mark(unshared_, patch);
  mark(waiting_, patch);
  if (!ClaimPending()) return true;
  if (engine == nullptr) return true;  // deferred: the GUI thread applies it
  if (engine->QueueParameter(this)) return true;
  ForgetPending();
  return false;
}

bool param_info_new::anyMarked(const PatchBits& bits) {
  for (const auto& word : bits)
    if (word.load(std::memory_order_acquire) != 0) return true;
  return false;
}

void param_info_new::mark(PatchBits& bits, std::int32_t patch) {
  bits[static_cast<std::size_t>(patch / 64)].fetch_or(std::uint64_t{1} << (patch % 64),
                                                      std::memory_order_acq_rel);
}

template <typename Take>
void param_info_new::takeEach(PatchBits& patches, Take&& take) {
  for (std::size_t word = 0; word < patches.size(); ++word) {
    for (std::uint64_t bits = patches[word].exchange(0, std::memory_order_acq_rel); bits != 0;
         bits &= bits - 1) {
      const auto patch = static_cast<std::int32_t>(word * 64 + std::countr_zero(bits));
      float value = 0.0f;
      ChangeStamp stamp = kNoStamp;
      // A value still being stored is taken when its call marks it again.
      if (hostValues_[static_cast<std::size_t>(patch)].Load(value, stamp))
        take(patch, value, stamp);
    }
  }
}

// The twin shows the host what it applied (IQnShellDsp::OnHostValueChanged). A parameter without
// a twin (a host control) is the document's alone: it takes the value at the next tick.
void param_info_new::ApplyQueued(QnAudioMaster& engine) {
  ForgetPending();
  // Looked up once an engine: the cast is dear where type names are compared.
  if (twinEngine_ != engine.Serial()) {
    twin_ = dynamic_cast<dsp_patch_parameter_base*>(engine.HandleToObject(source_.Handle()));
    twinEngine_ = engine.Serial();
  }
  dsp_patch_parameter_base* twin = twin_;
  takeEach(waiting_, [&](std::int32_t patch, float value, ChangeStamp stamp) {
    if (twin != nullptr) twin->SetNormalizedIn(patch, value, stamp);
  });
}

bool param_info_new::ApplyDeferred() {
  if (!IsPending()) return false;
  ForgetPending();
  readPatchLayout();
  takeEach(waiting_, [&](std::int32_t patch, float value, ChangeStamp stamp) {
    setInDocument(patch, value, stamp, true);
  });
  return true;
}

void param_info_new::ShareWithDocument() {
  // Neither a host value nor the read-back nor the program moved since the last share: nothing
  // to take (the document's own changes reach the read-back).
  const std::uint32_t changes = shownChanges_.load(std::memory_order_acquire);
  const std::int32_t program = program_ != nullptr ? program_->Program() : 0;
  if (changes == sharedChanges_ && program == sharedProgram_ && !anyMarked(unshared_)) return;
  sharedChanges_ = changes;
  sharedProgram_ = program;
  readPatchLayout();
  const auto take = [&](std::int32_t patch, float value, ChangeStamp stamp) {
    if (stamp != kNoStamp && stamp != source_.StampOf(patch))
      setInDocument(patch, value, stamp, false);
  };
  takeEach(unshared_, take);
  if (!source_.NumbersChanges()) return;
  const std::int32_t current = source_.PatchFor(-1);
  float value = 0.0f;
  ChangeStamp stamp = kNoStamp;
  // One still being stored is counted when done, and looked at then.
  if (shown_[static_cast<std::size_t>(current)].Load(value, stamp)) take(current, value, stamp);
}

void param_info_new::AutomateHost(float value, bool hostMadeIt) {
  // SetFromHost shows what it stores itself: a change of the host's, never one the DSP side told.
  ChangeStamp stamp = kNoStamp;
  if (!settingFromHost_) {
    const std::int32_t patch = source_.PatchFor(-1);
    stamp = source_.StampOf(patch);
    Show(patch, value, stamp);
  }
  if (value == told_) return;
  told_ = value;
  // The DSP side told the host of this change, or of a later one: the document's is no news.
  if (stamp != kNoStamp && stamp <= toldStamp_.load(std::memory_order_acquire)) return;
  if (source_.NoAutomation()) return;
  const bool hosts = settingFromHost_ || hostMadeIt;
  if (!source_.EchoesHostChanges() && (hosts || !source_.IsHostAutomatable())) return;
  if (source_.IsPrivate()) return;
  if (owner_ != nullptr) owner_->AutomateHost(hostIndex_, value);
}

bool param_info_patch::QueueFromHost(std::int32_t program, QnAudioMaster* engine,
                                     ChangeStamp stamp) {
  if (!program_.Offer(program, stamp)) return true;  // a newer choice is on its way
  if (!ClaimPending()) return true;
  if (engine == nullptr) return true;
  if (engine->QueueParameter(this)) return true;
  ForgetPending();
  return false;
}

void param_info_patch::ApplyQueued(QnAudioMaster&) {
  ForgetPending();
  const NumberedProgram::Choice choice = program_.Read();
  if (top_ != nullptr) top_->SetDspProgram(choice.program, choice.stamp);
}

bool param_info_patch::ApplyDeferred() {
  if (!IsPending()) return false;
  ForgetPending();
  const NumberedProgram::Choice choice = program_.Read();
  if (top_ != nullptr) top_->SetProgram(choice.program, choice.stamp);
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
