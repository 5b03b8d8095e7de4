#pragma once
// The spectrum display of a "Freq Analyser" module: a windowless face (128 x 50) drawing the
// decibel spectra that the module's DSP objects write into the link this document shares with
// them (SpectrumLink.h, drawn by SpectrumDisplay.h), on the axis its "Freq Scale" plug chooses
// ("0" linear, else logarithmic). The module reports its sample rate ("srte") when it opens and
// asks for a redraw after each analysis ("refr"). The link lives as long as the last side that
// holds it.
//
// Persistent as "Ctl_FreqAn", schema 1: the Ctl_SelfDrawing record. GUI thread only.

#include <cstdint>
#include <memory>

#include "engine/module/SpectrumLink.h"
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
  float* LinearSpectrum() { return link_->Linear(); }
  float* LogSpectrum() { return link_->Bands(); }

 private:
  static_assert(SpectrumLink::kLinearValues == spectrum_display::kLinearValues);
  static_assert(SpectrumLink::kBands == spectrum_display::kLogValues);

  std::shared_ptr<SpectrumLink> link_ = std::make_shared<SpectrumLink>(spectrum_display::kSilence);
  std::int32_t sampleRate_ = 0;
};

}  // namespace quillon
