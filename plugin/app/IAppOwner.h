#pragma once
// What the VST application needs of the plug-in object that owns it: the host's block size, time
// and callback, the host IO modules' port (IHostIoPort), its current program (IPluginProgram),
// the output fade and the engine's restart.
// The plug-in object implements it; the application reaches its owner through nothing else.

#include <cstdint>

#include "engine/master/HostTimeInfo.h"
#include "engine/patch/ChangeStamp.h"
#include "engine/patch/PatchServiceModules.h"
#include "plugin/io/HostIoPort.h"

namespace quillon {

class IAppOwner : public IHostIoPort, public IPluginProgram {
 public:
  // GUI thread, each timer tick: the owner's work that waits for the GUI thread.
  virtual void OnGuiTick() = 0;
  // Document's lock held: after the DSP side's reports came into the document, the host's
  // values on their way to the DSP side go in too, where newer (the document's value is saved).
  virtual void OnDspReportsRead() = 0;
  // Any thread: the next number of the instance's order of changes (ChangeStamp.h).
  virtual ChangeStamp NextChangeStamp() = 0;
  // Audio thread: the DSP side changed a host parameter's value (IQnShellDsp).
  virtual void OnHostValueChanged(std::int32_t index, std::int32_t patch, float normalised,
                                  ChangeStamp stamp, bool madeHere, bool moved) = 0;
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
  // Audio thread: the output has faded to silence, so blocks stop; `restart`: a restart's fade, the
  // new engine follows.
  virtual void OnFadeOutComplete(bool restart) = 0;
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
