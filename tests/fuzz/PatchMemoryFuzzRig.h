#pragma once
// The patch manager the patch-memory fuzz target loads into and its seeds are saved from: one
// parameter of every datatype, single-patch, per-voice, old-style and host-control ones, an
// engine that takes the messages, and a message box that answers at once.

#include <memory>

#include "patches/CPatchManager.h"
#include "patches/PatchParameter.h"
#include "engine/module/HostControls.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {

struct PatchMemoryFuzzRig {
  PatchMemoryFuzzRig() {
    const ParameterFlags persistent = ParameterFlag::persistent;
    manager.GetOrCreateParameter(nullptr, Describe(0, 6, u"Gain"));
    manager.GetOrCreateParameter(
        nullptr, Describe(1, 8, u"Mode", persistent | ParameterFlag::ignoreProgramChange, u"3"));
    manager.GetOrCreateParameter(nullptr,
                                 Describe(2, 0, u"Wave", persistent, u"1", u"Sine=1,Saw=2"));
    manager.GetOrCreateParameter(nullptr, Describe(3, 1, u"File", persistent, u"a.wav"))
        ->SetStoredHandle(7, 1);
    manager.GetOrCreateParameter(nullptr, Describe(4, 10, u"Data"))->SetStoredHandle(8, 0);
    manager.GetOrCreateParameter(nullptr,
                                 Describe(5, 4, u"Gate", persistent | ParameterFlag::polyphonic));
    manager.GetHostControlParameter(kHcProgram, true, nullptr);
    manager.GetHostControlParameter(kHcPolyphony, true, nullptr);
    owner.engine = true;
  }

  FakePatchOwner owner;
  CPatchManager manager{&owner};
};

}  // namespace quillon::test
