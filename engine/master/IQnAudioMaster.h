#pragma once
// The interface through which modules reach their engine. Every module holds a pointer to it.
// Clock and run-list operations belong to the audio thread once the engine runs; handle
// registration and shared tables are used while the graph is built and opened.

#include <cstdint>
#include <string>

#include "engine/master/HostTimeInfo.h"

namespace quillon {

namespace platform {
class File;
enum class FileMode;
}  // namespace platform

class EventPool;
class EventProcessor;
class IQnShellDsp;
class LookupTable;
class dsp_msg_target;
class ug_base;

class IQnAudioMaster {
 public:
  virtual float SampleRate() = 0;
  // The internal block length: the length of every module buffer.
  virtual std::int32_t BlockSize() = 0;
  // Clock at the start of the sub-block being processed.
  virtual std::int64_t SampleClock() = 0;
  // Position of the sub-block inside the module buffers.
  virtual std::int32_t BlockPosition() = 0;
  virtual std::int64_t SubBlockEndClock() = 0;
  // Clock at the start of the current internal block.
  virtual std::int64_t BlockStartClock() = 0;
  // Puts a module into the run list; it runs in the current sub-block when the walk has not yet
  // passed its place, else from the next one.
  virtual void ActivateModule(EventProcessor* module) = 0;
  // Takes a module out of the run list when it is in it.
  virtual void SuspendModule(EventProcessor* module) = 0;
  // ActivateModule when the module is sleeping, else nothing.
  virtual void WakeModule(EventProcessor* module) = 0;
  // Enters handle -> object (an existing entry for the handle is kept) and stores the handle in
  // the object.
  virtual void RegisterHandle(dsp_msg_target* object, std::int32_t handle) = 0;
  // Registers the object under the next engine handle (-20, -21, ...) and returns it.
  virtual std::int32_t AllocateHandle(dsp_msg_target* object) = 0;
  virtual dsp_msg_target* HandleToObject(std::int32_t handle) = 0;
  virtual IQnShellDsp* Shell() = 0;
  // The shared table of that name, rate key and scope (all instances, or this instance only);
  // made when absent and `create` is set; null when absent or not allocatable.
  virtual LookupTable* AllocateSharedTable(const std::u16string& name, std::int32_t rateKey,
                                           std::int32_t size, bool integer, bool create,
                                           bool allInstances) = 0;
  // Reads the GUI-to-DSP queue now (audio thread).
  virtual void PumpGuiMessages() = 0;
  // The engine's copy of the host time info, adjusted to the current internal block, or null.
  virtual const HostTimeInfo* GetTimeInfo(std::int32_t filter) = 0;
  virtual void RegisterTimeInfoClient(HostTimeInfoClient* client) = 0;
  // Converts a time to the clock of `structure` (only an oversampled structure's engine differs).
  virtual std::int64_t TranslateTime(ug_base* structure, std::int64_t time) = 0;
  virtual std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                 void* ptr, float option) = 0;
  virtual void RequestRestart() = 0;
  // Asks the application to fade the output out and stop the engine (audio thread).
  virtual void RequestStop() = 0;
  virtual void OnFadeOutComplete() = 0;
  // Resolves the name with the extension through the shell and opens `file` on that path (for
  // reading, a name that differs only in ASCII case is found too). Not on the audio thread.
  virtual bool OpenResolvedFile(platform::File& file, const std::u16string& name,
                                const std::u16string& extension, platform::FileMode mode) = 0;
  virtual ~IQnAudioMaster() = default;

  // The pool every event of this engine comes from.
  virtual EventPool& Events() = 0;
};

}  // namespace quillon
