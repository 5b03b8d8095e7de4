/*
 * Declares the pins of the two-input arithmetic modules and gives the quantiser a copy path for a
 * step that is not positive. The sample loops and the usual choice between them belong to
 * ug_math_base and the classes themselves; the quantiser steps in only for its special case and
 * passes each other state change on to the base.
 */
#include "modules/signal/MathModules.h"

#include <algorithm>

#include "engine/module/ModuleClass.h"

namespace quillon {
namespace {
namespace math_modules {

// Pin numbers follow the order of the calls in ListInterface, so reordering those calls means
// changing these too.
constexpr std::int32_t kInput = 0, kStep = 1, kOutput = 2;

// The pin layout every member shares: two inputs with the first's flag, notes and default, and
// the output.
void ListTwoInputs(PinList& pins, float** in1, float** in2, float** out, PinFlags firstFlag,
                   const char16_t* notes) {
  pins.AudioIn(u"Input 1", in1).Default(u"8").Flags(firstFlag).Notes(notes);
  pins.AudioIn(u"Input 2", in2).Default(u"8").Flags(PinFlag::audioInputMark);
  pins.AudioOut(u"Output", out).Default(u"0");
}

}  // namespace math_modules
}  // namespace

QUILLON_REGISTER_MODULE(ug_math_mult, u"Multiply", 506, 312, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_math_div, u"Divide", 507, 312, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_math_sub, u"Subtract", 508, 312, ModuleFlag::onStructure);
// One class serves this name and the next, so a change to ug_multiplier alters both modules.
QUILLON_REGISTER_MODULE(ug_multiplier, u"Level Adj", 411, 303, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_multiplier, u"Ring Modulator", 461, 317, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_quantiser, u"Quantiser", 503, 303, ModuleFlag::onStructure);

void ug_math_mult::ListInterface(PinList& pins) {
  math_modules::ListTwoInputs(pins, &in1_, &in2_, &out_, PinFlag::linearInput,
                              u"The 2 inputs are Multiplied");
}

void ug_math_div::ListInterface(PinList& pins) {
  math_modules::ListTwoInputs(pins, &in1_, &in2_, &out_, PinFlag::linearInput,
                              u"Input 1 is Divided by Input 2");
}

void ug_math_sub::ListInterface(PinList& pins) {
  math_modules::ListTwoInputs(pins, &in1_, &in2_, &out_, PinFlag::audioInputMark,
                              u"Input 2 is Subtracted from Input 1");
}

// Lists its pins itself because both inputs are marked Linear here, while the shared helper gives
// the second input a fixed flag.
void ug_multiplier::ListInterface(PinList& pins) {
  pins.AudioIn(u"Input 1", &in1_)
      .Default(u"8")
      .Linear()
      .Notes(
          u"The 2 inputs are Multiplied. Then 'normalised' eg 5V multiplied by 2 V = 1V, "
          u"(5 * 2 ) / 10 ");
  pins.AudioIn(u"Input 2", &in2_).Default(u"8").Linear();
  pins.AudioOut(u"Output", &out_).Default(u"0");
}

void ug_quantiser::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal In", &in1_).Default(u"0").Flags(PinFlag::audioInputMark);
  pins.AudioIn(u"Step Size", &in2_)
      .Default(u"1")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Quantisation step size in Volts");
  pins.AudioOut(u"Signal Out", &out_);
}

// Judges by the present state of both inputs, not by the plug that changed, so the result does not
// depend on which one reported first.
void ug_quantiser::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  const UPlug* step = Plug(math_modules::kStep);
  // The step's single value is consulted only while it is not streaming. A held step of 0 or less
  // leaves no grid to round to, so the signal goes through as it is.
  if (Plug(math_modules::kInput)->streamState == kStateStreaming &&
      step->streamState < kStateStreaming && step->GetValue() <= 0.0f) {
    SetProcessFunction(&ug_quantiser::PassThrough);
    // The output streams because the input does; readers downstream learn it from the time of the
    // change.
    Plug(math_modules::kOutput)->TransmitState(time, kStateStreaming);
    return;
  }
  // Also the way out of PassThrough: once the step turns positive or the input stops streaming,
  // the base handles the change.
  ug_math_base::OnPlugStateChange(time, plug, state);
}

// The offset applies to both buffers, so only this call's part of the block is written.
void ug_quantiser::PassThrough(std::int32_t offset, std::int32_t count) {
  std::copy_n(in1_ + offset, count, out_ + offset);
}

}  // namespace quillon
