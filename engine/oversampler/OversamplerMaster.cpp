/*
 * Acts as the audio master for the modules inside an oversampler. It keeps its own clocks and run
 * list, which Run advances piece by piece, and derives the sample rate and translated times from
 * its owner's settings. Handles, shared tables, host calls, events and the rest go on to the outer
 * master.
 */
#include "engine/oversampler/OversamplerMaster.h"

#include <algorithm>

#include "engine/oversampler/ug_oversampler.h"

namespace quillon {

OversamplerMaster::~OversamplerMaster() {
  // The modules leave the run list as they go, so they go while this engine is whole.
  DeleteTopContainer();
}

// Dereferences the owner's master unchecked, so the owner must have one before any forwarded call
// is made.
IQnAudioMaster& OversamplerMaster::Outer() const { return *owner_.AudioMaster(); }

void OversamplerMaster::Reset() {
  sampleClock_ = blockStartClock_ = runEndClock_ = 0;
  runList().Clear();
}

void OversamplerMaster::Run(std::int32_t count) {
  const std::int32_t block = BlockSize();
  const ModuleSkipList& list = RunList();
  while (count > 0) {
    const std::int32_t position = BlockPosition();
    // No piece crosses a block boundary. With a block of 64, position 48 and count 40, the pieces
    // are 16 and then 24 samples.
    const std::int32_t length = std::min(count, block - position);
    // Set before the modules run, while sampleClock_ stays at the start of the piece until the
    // last of them is done.
    runEndClock_ = sampleClock_ + length;
    for (EventProcessor* module = list.First(); module;) {
      RunModule(module, position, length);
      module = list.Next(module);  // read after the call: a module may leave the list in it
    }
    sampleClock_ = runEndClock_;
    // Only a filled block moves the start on; after a partial one the next Run continues within
    // the same block.
    if (position + length == block) blockStartClock_ = sampleClock_;
    count -= length;
  }
}

// With factor 4 and 48000 Hz outside, the inside runs at 192000 Hz when going up and at 12000 Hz
// otherwise.
float OversamplerMaster::SampleRate() {
  const auto n = static_cast<float>(owner_.Factor());
  return owner_.Up() ? Outer().SampleRate() * n : Outer().SampleRate() / n;
}

// The block length is the outer one whatever the factor, so a higher inner rate means more blocks,
// not longer ones.
std::int32_t OversamplerMaster::BlockSize() { return Outer().BlockSize(); }

void OversamplerMaster::RegisterHandle(dsp_msg_target* object, std::int32_t handle) {
  Outer().RegisterHandle(object, handle);
}

std::int32_t OversamplerMaster::AllocateHandle(dsp_msg_target* object) {
  return Outer().AllocateHandle(object);
}

dsp_msg_target* OversamplerMaster::HandleToObject(std::int32_t handle) {
  return Outer().HandleToObject(handle);
}

IQnShellDsp* OversamplerMaster::Shell() { return Outer().Shell(); }

LookupTable* OversamplerMaster::AllocateSharedTable(const std::u16string& name,
                                                    std::int32_t rateKey, std::int32_t size,
                                                    bool integer, bool create, bool allInstances) {
  return Outer().AllocateSharedTable(name, rateKey, size, integer, create, allInstances);
}

const HostTimeInfo* OversamplerMaster::GetTimeInfo(std::int32_t filter) {
  return Outer().GetTimeInfo(filter);
}

void OversamplerMaster::RegisterTimeInfoClient(HostTimeInfoClient* client) {
  Outer().RegisterTimeInfoClient(client);
}

// Two steps: the outer master translates to its own time, then the owner converts that to the
// inner clock.
std::int64_t OversamplerMaster::TranslateTime(ug_base*, std::int64_t time) {
  return owner_.InnerTime(Outer().TranslateTime(nullptr, time));
}

std::intptr_t OversamplerMaster::CallHost(std::int32_t opcode, std::int32_t index,
                                          std::intptr_t value, void* ptr, float option) {
  return Outer().CallHost(opcode, index, value, ptr, option);
}

void OversamplerMaster::RequestRestart() { Outer().RequestRestart(); }

void OversamplerMaster::RequestStop() { Outer().RequestStop(); }

void OversamplerMaster::OnFadeOutComplete() { Outer().OnFadeOutComplete(); }

bool OversamplerMaster::OpenResolvedFile(platform::File& file, const std::u16string& name,
                                         const std::u16string& extension, platform::FileMode mode) {
  return Outer().OpenResolvedFile(file, name, extension, mode);
}

EventPool& OversamplerMaster::Events() { return Outer().Events(); }

}  // namespace quillon
