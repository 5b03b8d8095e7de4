/*
 * Flattens the wiring of a list of pins into one array of inputs and one of offsets, so that
 * finding the inputs of a pin and voice takes two index reads and no search.
 */
#include "engine/voices/VoicePinTargets.h"

#include "engine/module/ug_base.h"

namespace quillon {

void VoicePinTargets::Build(const std::vector<UPlug*>& pins, std::int32_t voiceCount) {
  pinCount_ = pins.size();
  voiceCount_ = voiceCount;
  targets_.clear();
  starts_.clear();
  for (const UPlug* pin : pins) {
    for (std::int32_t v = 0; v < voiceCount; ++v) {
      starts_.push_back(static_cast<std::uint32_t>(targets_.size()));
      // The modules UPlug::SendDataToVoice would reach for this voice.
      for (const DrivenInput& d : pin->drivenInputs)
        if ((d.module->Flags() & DspFlag::perVoice) && d.module->VoiceId() == v)
          targets_.push_back(d);
    }
  }
  starts_.push_back(static_cast<std::uint32_t>(targets_.size()));
}

std::span<const DrivenInput> VoicePinTargets::Of(std::size_t pin, std::int32_t voice) const {
  const std::size_t group =
      pin * static_cast<std::size_t>(voiceCount_) + static_cast<std::size_t>(voice);
  // With 4 voices, pin 1 and voice 2 make group 6, which runs from starts_[6] to starts_[7].
  // Nothing is range-checked here, so Covers must hold first.
  return {targets_.data() + starts_[group], targets_.data() + starts_[group + 1]};
}

}  // namespace quillon
