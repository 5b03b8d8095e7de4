#pragma once
// The spectrum display of a "Freq Analyser" module: a windowless face (128 x 50) drawing the
// decibel spectra that the module's DSP objects write straight into this document's buffers
// (SpectrumDisplay.h), on the axis its "Freq Scale" plug chooses ("0" linear, else
// logarithmic). The module reports its sample rate ("srte") when it opens and asks for a redraw
// after each analysis ("refr"). The buffers live as long as the document, which outlives the
// engine and with it every DSP object that writes them.
//
// Persistent as "Ctl_FreqAn", schema 1: the Ctl_SelfDrawing record. GUI thread only.

#include <array>
#include <cstdint>

#include "panel/controls/analyser/SpectrumDisplay.h"
#include "panel/controls/base/Ctl_SelfDrawing.h"

namespace quillon {

class Ctl_FreqAn : public Ctl_SelfDrawing {
  QUILLON_DECLARE_DYNAMIC(Ctl_FreqAn)

 public:
  static constexpr VisualSize kFaceSize{128, 50};

  Ctl_FreqAn();
  explicit Ctl_FreqAn(Module_Info* type);

  void ConnectParameters(bool connect) override;
  void Describe(ModuleDescription& description) override;
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override;
  void OnPropertyChanged(IPlug& plug) override;
  void BuildPanelView(CVisualOb* panel) override;
  void PaintFace(CVisualOb* face, platform::DC& dc) override;
  VisualSize GetDefaultSize() override { return kFaceSize; }

  spectrum_display::Axis Axis() const;
  std::int32_t SampleRate() const { return sampleRate_; }
  // The buffers the DSP side writes (also for tests and benchmarks).
  float* LinearSpectrum() { return linear_.data(); }
  float* LogSpectrum() { return log_.data(); }

 private:
  std::array<float, spectrum_display::kLinearValues> linear_{};
  std::array<float, spectrum_display::kLogValues> log_{};
  std::int32_t sampleRate_ = 0;
};

}  // namespace quillon
