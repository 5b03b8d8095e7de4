#pragma once
// What the VST application needs of the plug-in object that owns it: the host's block size, time
// and callback, the host IO modules' port (IHostIoPort), its current program (IPluginProgram),
// the output fade and the engine's restart.
// The plug-in object implements it; the application reaches its owner through nothing else.

#include <cstdint>
#include <functional>

#include "engine/master/HostTimeInfo.h"
#include "engine/patch/PatchServiceModules.h"
#include "plugin/io/HostIoPort.h"

namespace quillon {

class IAppOwner : public IHostIoPort, public IPluginProgram {
 public:
  // GUI thread, each timer tick: the owner's work that waits for the GUI thread.
  virtual void OnGuiTick() = 0;
  // Document's lock held: runs `drain`, which brings the DSP side's reports into the document,
  // keeping what the owner holds that is newer than them.
  virtual void DrainKeepingHostValues(const std::function<void()>& drain) = 0;
  // GUI thread: the host's block size, from which a new engine chooses its block length.
  virtual std::int32_t HostBlockSize() const = 0;
  // The engine went away (GUI thread).
  virtual void OnEngineGone() = 0;

  // Audio thread: the host's time info is wanted before the next block.
  virtual void RequestTimeInfo() = 0;
  // Audio thread: the host's time info for `filter` (its flags), null when the host has none.
  virtual const HostTimeInfo* HostTime(std::int32_t filter) = 0;
  // Any thread: a call to the host's callback; 0 when there is no host.
  virtual std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                 void* ptr, float option) = 0;

  // Audio thread: starts fading the output out (or back in); false when no output module fades.
  virtual bool StartOutputFade(bool fadeOut) = 0;
  // Audio thread: the output has faded to silence, so blocks stop.
  virtual void OnFadeOutComplete() = 0;
  // Any thread, never waiting: no block runs on the engine or will (the fade or the host's
  // suspend stopped them, and none is inside).
  virtual bool BlocksStopped() const = 0;
  // Blocks run while the host has the plug-in resumed, unless a fade stopped them.
  virtual bool BlocksRunning() const = 0;
  // GUI thread, blocks stopped: after a restart took the graph down, builds it again and lets
  // blocks run, when the host has the plug-in resumed (else its next resume builds it).
  virtual void RestartEngine() = 0;
};

}  // namespace quillon
