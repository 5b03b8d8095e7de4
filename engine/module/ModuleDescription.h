#pragma once
// What a module takes from its document beyond its pins, handed to the module once its pins are
// made (ug_base::SetupFromDescription): its enum lists and the link the two sides share
// (ModuleLink.h). The document layer fills it while it builds the graph; modules never see the
// document itself. GUI thread, while the graph is built.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/module/ModuleLink.h"

namespace quillon {

class EnvelopeShapeList;
class SoundFontLink;

struct ModuleDescription {
  // Per DSP pin, in pin order: the enum list an enum pin offers or takes from its wire ("" for
  // other datatypes and unwired automatic lists).
  std::vector<std::u16string> listTexts;
  // What the document module shares with its DSP module (null: nothing).
  std::shared_ptr<ModuleLink> link;
  // The segment lists the envelope editor of a "Multistage Env" publishes (null: none).
  std::shared_ptr<EnvelopeShapeList> envelopeShapes;
  // The bank a SoundFont module's document loaded, with its channel table (null: none).
  std::shared_ptr<SoundFontLink> soundFont;
  // The spectrum buffers of a "Freq Analyser" module's display, which outlives the module: its
  // linear display values and its bands (null: none).
  float* spectrumDisplay = nullptr;
  float* spectrumBands = nullptr;

  // The link as the type the DSP module expects; null when there is none or it is another kind.
  template <class T>
  std::shared_ptr<T> Link() const {
    return std::dynamic_pointer_cast<T>(link);
  }

  const std::u16string& ListText(std::int32_t pin) const {
    static const std::u16string kNone;
    return pin >= 0 && static_cast<std::size_t>(pin) < listTexts.size()
               ? listTexts[static_cast<std::size_t>(pin)]
               : kNone;
  }
};

}  // namespace quillon
