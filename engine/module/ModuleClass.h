#pragma once
// The one header a module class includes. How to write a module:
//
//   // ug_gain.h
//   class ug_gain : public ug_base {
//    public:
//     ug_base* Create() override { return new ug_gain; }
//     void ListInterface(PinList& pins) override {
//       pins.AudioIn(u"Signal In", &in_).Default(u"0").Linear();
//       pins.FloatIn(u"Gain", &gain_).Default(u"1");
//       pins.EnumIn(u"Curve", &curve_).List(u"Linear,Squared").Default(u"0");
//       pins.MidiIn(u"MIDI In");
//       pins.AudioOut(u"Signal Out", &out_);
//     }
//     std::int32_t Open() override;  // pick the process function, announce output states
//
//    private:
//     float* in_ = nullptr;   // audio pins bind a sample pointer (float*)
//     float gain_ = 1.0f;     // FloatIn: float; IntIn: int32_t; BoolIn: bool; EnumIn: int16_t;
//     std::int16_t curve_ = 0;  // TextIn: std::u16string; BlobIn: MpBlob; DoubleIn: double
//     float* out_ = nullptr;
//   };
//
//   // ug_gain.cpp: one registration line, beside the code: the module id, the string ids of
//   // its name and group, its module-type flags (ModuleFlags.h).
//   QUILLON_REGISTER_MODULE(ug_gain, u"Gain", 600, 303, ModuleFlag::onStructure);
//
// That is all: the pin list gives the module its plugs, bound to the members, and the module type
// its pin table in the registry (pin i is the i-th line); the line makes the type and its factory.
// A member of the wrong type for a pin's datatype does not compile (PinValue in PinList.h). Each
// pin line may go on with .Default(text), .List(text), .Range(text), .Notes(text), .Linear(),
// .AutoDuplicate(), .Private(), .Filename() or .Flags(PinFlag::...). New values of input pins arrive
// in the members before the sample they belong to (ug_base::Process); override
// OnPlugStateChange to follow stream states, HandleEvent for MIDI; the stream-state, sleep and
// real-time rules every module follows are in ModuleRules.h.
//
// The module's library is linked whole (quillon_add_library(... WHOLE_ARCHIVE)), so that the
// registration line survives the link.
//
// The files a new module touches, in order:
//   1. ug_gain.h and ug_gain.cpp in its family's folder (modules/signal/, modules/control/ or
//      modules/samples/);
//   2. that folder's CMakeLists.txt: the .cpp in its target_sources list;
//   3. tests/sweep/RegistrationSweepTest.cpp: kBuiltinTypeCount one higher for each new id (an id
//      that already has a row in registry/BuiltinModuleTable.cpp keeps the count);
//   4. its test in tests/modules/ (ModuleBench), listed in tests/modules/CMakeLists.txt.
// A module that takes more from its document than its pins (a link) also follows
// docs/document-to-dsp.md.

#include "engine/module/DspFactory.h"
#include "engine/module/ModuleFlags.h"
#include "engine/module/PinList.h"
#include "engine/module/ug_base.h"
