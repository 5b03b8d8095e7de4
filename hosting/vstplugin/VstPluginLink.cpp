/*
 * Lets a plug-in's host calls reach the module only from inside a ProcessingScope on the same
 * thread. Attach and Detach set the module and publish rate and block size; the scope publishes
 * the thread id the other calls compare with.
 */
#include "hosting/vstplugin/VstPluginLink.h"

#include "engine/master/IQnAudioMaster.h"
#include "hosting/vstplugin/ug_vst_plugin.h"

namespace quillon {

void VstPluginLink::Attach(ug_vst_plugin& module) {
  module_ = &module;
  IQnAudioMaster* engine = module.AudioMaster();
  sampleRate_.store(engine ? module.SampleRate() : 0.0f, std::memory_order_release);
  blockSize_.store(engine ? engine->BlockSize() : 0, std::memory_order_release);
}

void VstPluginLink::Detach(const ug_vst_plugin& module) {
  // If B attaches before A detaches, A's late call must leave B's pointer and rates standing.
  if (module_ != &module) return;
  module_ = nullptr;
  sampleRate_.store(0.0f, std::memory_order_release);
  blockSize_.store(0, std::memory_order_release);
}

VstPluginLink::ProcessingScope::ProcessingScope(VstPluginLink& link) : link_(link) {
  link_.processingThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

VstPluginLink::ProcessingScope::~ProcessingScope() {
  // The default id belongs to no running thread, so between calls the test fails everywhere.
  link_.processingThread_.store(std::thread::id(), std::memory_order_relaxed);
}

bool VstPluginLink::OnProcessingThread() const {
  // Relaxed order is enough: a thread can find its own id here only if it stored it itself.
  return processingThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

// On the processing thread the module is inside its call into the plug-in, so it is alive.
bool VstPluginLink::SendPluginMidi(const vst2::VstEvents* events) {
  return OnProcessingThread() && module_ && module_->SendPluginMidi(events);
}

const vst2::VstTimeInfo* VstPluginLink::TimeInfo(std::int32_t filter) {
  return OnProcessingThread() && module_ ? module_->TimeInfo(filter) : nullptr;
}

std::intptr_t VstPluginLink::SetHostTime(vst2::VstTimeInfo* info) {
  return OnProcessingThread() && module_ ? module_->SetHostTime(info) : 0;
}

}  // namespace quillon
