#pragma once
// The inner engine of an oversampled structure: the run list, sample clocks and sample rate that
// the structure's modules see. The oversampler drives it once per outer run; everything else
// (handles, the event pool, shared tables, time info, host calls, restart and fade, files) is the
// outer engine's, reached through the oversampler.
//
// Inner blocks have the outer block length, so inner buffers cost no more than outer ones; an
// outer run of n samples is n x N inner samples, run in pieces that never cross an inner block.
//
// Threads: Reset on the GUI thread while the engine is stopped; the rest on the audio thread.

#include <cstdint>

#include "engine/master/AudioMasterBase.h"

namespace quillon {

class ug_oversampler;

class OversamplerMaster final : public AudioMasterBase {
 public:
  explicit OversamplerMaster(ug_oversampler& owner) : owner_(owner) {}
  ~OversamplerMaster() override;

  // Clocks to 0, the run list emptied.
  void Reset();
  // Runs `count` inner samples through the run list.
  void Run(std::int32_t count);

  float SampleRate() override;
  std::int32_t BlockSize() override;
  std::int64_t SampleClock() override { return sampleClock_; }
  std::int32_t BlockPosition() override {
    return static_cast<std::int32_t>(sampleClock_ - blockStartClock_);
  }
  // The end of the inner run being processed.
  std::int64_t SubBlockEndClock() override { return runEndClock_; }
  std::int64_t BlockStartClock() override { return blockStartClock_; }
  void RegisterHandle(dsp_msg_target* object, std::int32_t handle) override;
  std::int32_t AllocateHandle(dsp_msg_target* object) override;
  dsp_msg_target* HandleToObject(std::int32_t handle) override;
  IQnShellDsp* Shell() override;
  LookupTable* AllocateSharedTable(const std::u16string& name, std::int32_t rateKey,
                                   std::int32_t size, bool integer, bool create,
                                   bool allInstances) override;
  // The outer engine reads the GUI queue; nothing here.
  void PumpGuiMessages() override {}
  const HostTimeInfo* GetTimeInfo(std::int32_t filter) override;
  void RegisterTimeInfoClient(HostTimeInfoClient* client) override;
  // A time of the outermost engine as a time of this one (each enclosing oversampler's scaling
  // applied outermost first).
  std::int64_t TranslateTime(ug_base* structure, std::int64_t time) override;
  std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                         float option) override;
  void RequestRestart() override;
  void RequestStop() override;
  void OnFadeOutComplete() override;
  bool OpenResolvedFile(platform::File& file, const std::u16string& name,
                        const std::u16string& extension, platform::FileMode mode) override;
  EventPool& Events() override;

 private:
  IQnAudioMaster& Outer() const;

  ug_oversampler& owner_;
  std::int64_t sampleClock_ = 0;
  std::int64_t blockStartClock_ = 0;
  std::int64_t runEndClock_ = 0;
};

}  // namespace quillon
