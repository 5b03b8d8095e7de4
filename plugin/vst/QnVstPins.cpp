// QnVst: what the host learns about pins, speaker arrangements, the category and capabilities.
#include <algorithm>
#include <string_view>

#include "engine/text/CodePages.h"
#include "plugin/vst/QnVst.h"

namespace quillon {

using namespace vst2;

// The counts set here are the limits FillPinProperties checks a pin index against and the sizes
// the arrangement code calls ours, so top_ must be set and its plugs final before this runs.
void QnVst::SetUpPins() {
  setNumInputs(top_->CountAudioPlugs(PlugDirection::input));
  setNumOutputs(top_->CountAudioPlugs(PlugDirection::output));
}

// The table is indexed by the channel count itself: 0 gives kSpeakerArrEmpty, 2 stereo, 6
// kSpeakerArr51 and 10 kSpeakerArr102. A negative count, or 11 and up, has no entry and is
// reported as user defined.
VstSpeakerArrangementType QnVst::SpeakerArrangementForChannels(std::int32_t channels) {
  static constexpr VstSpeakerArrangementType kTypes[] = {
      kSpeakerArrEmpty,   kSpeakerArrMono,    kSpeakerArrStereo, kSpeakerArr30Music,
      kSpeakerArr31Music, kSpeakerArr41Music, kSpeakerArr51,     kSpeakerArr61Music,
      kSpeakerArr71Cine,  kSpeakerArr81Music, kSpeakerArr102,
  };
  if (channels < 0 || channels >= static_cast<std::int32_t>(std::size(kTypes)))
    return kSpeakerArrUserDefined;
  return kTypes[channels];
}

// Host channel k is the k-th plug that carries a wire, so pins are looked up among those only.
bool QnVst::FillPinProperties(PlugDirection direction, std::int32_t index,
                              PinProperties& properties) {
  // Cleared before the checks, so that a refused index leaves a blank record and not the caller's
  // old content.
  properties = PinProperties{};
  const std::int32_t count =
      direction == PlugDirection::input ? cEffect.numInputs : cEffect.numOutputs;
  if (top_ == nullptr || index < 0 || index >= count) return false;
  const std::optional<std::u16string> name = top_->AudioPlugName(direction, index);
  if (!name) return false;
  // Pairs need an even count: with 4 pins each is flagged stereo, with 3 none is, whatever the
  // header says.
  const bool stereo = count >= 2 && count % 2 == 0 && Header()->HasStereoPins();
  properties.flags = stereo ? (kVstPinIsActive | kVstPinIsStereo) : kVstPinIsActive;
  properties.label = WstringToAnsi(*name);
  properties.shortLabel = properties.label;
  return true;
}

bool QnVst::getInputProperties(std::int32_t index, PinProperties& properties) {
  return FillPinProperties(PlugDirection::input, index, properties);
}

bool QnVst::getOutputProperties(std::int32_t index, PinProperties& properties) {
  return FillPinProperties(PlugDirection::output, index, properties);
}

VstPlugCategory QnVst::getPlugCategory() {
  // Asked before the channel counts, so a synth with 8 outputs is still a synth and not a surround
  // effect.
  if (Header() != nullptr && Header()->IsSynth()) return kPlugCategSynth;
  if (cEffect.numOutputs > 2 || cEffect.numInputs > 2) return kPlugSurroundFx;
  return kPlugCategEffect;
}

// The host's arrangement is taken when its channel count is ours, or, for a plug-in that can
// run mono, any count from 0 up to ours (at least stereo): a larger count is never trusted.
bool QnVst::AcceptArrangement(VstSpeakerArrangement*& mine, const VstSpeakerArrangement& host,
                              std::int32_t channels, bool lenient) {
  // With channels 1 and lenient set, max(1, 2) lets the host choose 0, 1 or 2; without lenient
  // just 1 fits.
  const bool fits = host.numChannels == channels ||
                    (lenient && host.numChannels >= 0 && host.numChannels <= std::max(channels, 2));
  if (fits && matchArrangement(&mine, &host)) return true;
  // A refusal still leaves an arrangement of our own count behind, which getSpeakerArrangement can
  // then offer the host.
  allocateArrangement(&mine, channels);
  if (mine != nullptr) mine->type = SpeakerArrangementForChannels(channels);
  return false;
}

bool QnVst::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
  if (input == nullptr || output == nullptr) return false;
  const bool lenient = Header() != nullptr && Header()->canMono && cEffect.numInputs < 3;
  // Both sides are settled before the results are joined; a && of the two calls would skip the
  // outputs whenever the inputs are refused.
  const bool inputsTaken = AcceptArrangement(inputArrangement_, *input, cEffect.numInputs, lenient);
  const bool outputsTaken =
      AcceptArrangement(outputArrangement_, *output, cEffect.numOutputs, lenient);
  return inputsTaken && outputsTaken;
}

// The host gets pointers to our own records, not copies, and a later setSpeakerArrangement may
// replace them.
bool QnVst::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
  *input = inputArrangement_;
  *output = outputArrangement_;
  return true;
}

std::int32_t QnVst::canDo(const char* text) {
  if (top_ == nullptr || text == nullptr) return 0;
  const std::string_view what(text);
  // The answers are 1 for yes and -1 for no; 0, returned for an unknown question, means don't
  // know.
  auto answer = [](bool yes) { return yes ? 1 : -1; };
  if (what == "receiveVstMidiEvent") return answer(top_->HasUsedMidiInput());
  if (what == "sendVstMidiEvent") return answer(top_->HasUsedMidiOutput());
  if (what == "sendVstTimeInfo") return answer(Header()->WantsTimeInfo());
  return 0;
}

}  // namespace quillon
