#pragma once
// What a "VST Plugin" document shares with its DSP module (ModuleLink): the hosted plug-in and
// where its controller bindings are published (the document's, which outlive every module), and
// the host calls the plug-in makes about the running engine. A plug-in may call from any thread
// at any time, also while the graph is rebuilt or the project closes: off the thread that runs it
// the link answers from its own atomics and never touches a module, which may be gone.
//
// Threads: made by the document (GUI thread); Attach and Detach by the module on the GUI thread
// while the engine is stopped; ProcessingScope on the thread that runs the plug-in; the host
// calls on any thread.

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/module/ModuleLink.h"
#include "platform/vst2/Records.h"

namespace quillon {

class ControllerMapSlot;
class VstPluginHost;
class ug_vst_plugin;

class VstPluginLink : public ModuleLink {
 public:
  VstPluginLink(VstPluginHost& host, const ControllerMapSlot& controllers)
      : host_(host), controllers_(controllers) {}

  VstPluginHost& Host() const { return host_; }
  const ControllerMapSlot& Controllers() const { return controllers_; }

  // The module that runs the plug-in from now on, with its engine's rate and block size (none
  // without an engine); Detach forgets it again, unless another module attached since.
  void Attach(ug_vst_plugin& module);
  void Detach(const ug_vst_plugin& module);

  // Marks the calling thread as the one running the plug-in for one call into it.
  class ProcessingScope {
   public:
    explicit ProcessingScope(VstPluginLink& link);
    ~ProcessingScope();
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

   private:
    VstPluginLink& link_;
  };
  bool OnProcessingThread() const;

  // The plug-in's host calls, any thread. MIDI and time are served only inside a call into the
  // plug-in on the thread that makes it (false, null, 0 elsewhere).
  bool SendPluginMidi(const vst2::VstEvents* events);
  const vst2::VstTimeInfo* TimeInfo(std::int32_t filter);
  std::intptr_t SetHostTime(vst2::VstTimeInfo* info);
  // The running engine's sample rate and block size; 0 while no module runs under an engine.
  float SampleRate() const { return sampleRate_.load(std::memory_order_acquire); }
  std::int32_t BlockSize() const { return blockSize_.load(std::memory_order_acquire); }

 private:
  VstPluginHost& host_;
  const ControllerMapSlot& controllers_;
  // Touched on the GUI thread with the engine stopped and on the processing thread only.
  ug_vst_plugin* module_ = nullptr;
  std::atomic<std::thread::id> processingThread_{};
  std::atomic<float> sampleRate_{0.0f};
  std::atomic<std::int32_t> blockSize_{0};
};

}  // namespace quillon
