#pragma once
// "WaveShaper" maps every input sample through a curve drawn through 11 points, "WaveShaper2"
// through a formula in x (volts): both tables of 513 points over -5 V to +5 V, read with linear
// interpolation (WaveShapeCurve.h). The curve text arrives on "shape" (the module's patch value)
// and rebuilds the table on the audio thread; while the input does not stream, the output is
// announced one-off so that the modules downstream take up the new curve. A static input gives
// one block of shaped output, then the module sleeps.
//
// The table is shared by the module's clones (its voices) and by nothing else: the plug-in
// instance's table "ug_wave_shaper Curve " and the module's handle. Every clone receives each new
// text; the first that sees it rebuilds the table and the others find it built from that text.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/master/LookupTable.h"
#include "modules/control/ug_control.h"

namespace quillon {

class ug_wave_shaper : public ug_control {
 public:
  enum Pin : std::int32_t { kSignalIn, kSignalOut, kIgnoreProgramChange, kShape };

  ug_wave_shaper();
  ug_base* Create() override { return new ug_wave_shaper; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process functions (not named Process: that is the base's event-splitting entry).
  void Shape(std::int32_t offset, std::int32_t count);
  // Shape, then the static countdown, then sleep.
  void ShapeStatic(std::int32_t offset, std::int32_t count);

  // The table entries (read only; for tests).
  const float* Curve() const { return curve_; }

 protected:
  void ListPins(PinList& pins, std::u16string defaultShape);
  // Rebuilds `curve_` from `text`.
  virtual void FillTable(std::u16string_view text);

  float* curve_ = nullptr;

 private:
  // GUI thread: the table of this module (the first clone), made once.
  float* OpenTable();
  void ChooseProcess();

  std::u16string curveText_;
  std::unique_ptr<ULookup> ownTable_;  // when the instance's table cannot be had
  // The first clone's record of the text its table was last built from (a hash and the length).
  bool built_ = false;
  std::uint64_t builtHash_ = 0;
  float* in_ = nullptr;
  float* out_ = nullptr;
};

class ug_wave_shaper2 : public ug_wave_shaper {
 public:
  ug_base* Create() override { return new ug_wave_shaper2; }
  void ListInterface(PinList& pins) override;

 protected:
  void FillTable(std::u16string_view text) override;
};

}  // namespace quillon
