/*
 * Connects the C function pointers of the effect record to a C++ object's virtual methods. The
 * constructor fills the record and stores the object's address in it; each entry function reads
 * that address back, calls the matching method and catches whatever it throws. Dispatcher calls go
 * on through an opcode table, whose handlers check the host's arguments before the virtual
 * operation sees them. The record lives inside the object, so effClose ends both and the host must
 * not use the record afterwards.
 */
#include "platform/vst2/AudioEffect.h"

#include "platform/dsp/AudioPath.h"
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/DispatchTable.h"
#include "platform/vst2/HostText.h"
#include "platform/vst2/Opcodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::vst2 {
namespace {

// Null for a missing record or one without an object; the entries then return 0 or do nothing.
AudioEffect* objectOf(AEffect* effect) {
  return effect != nullptr ? static_cast<AudioEffect*>(effect->object) : nullptr;
}

// The record's entries: every exception stops here.

std::intptr_t dispatchEntry(AEffect* effect, std::int32_t opcode, std::int32_t index,
                            std::intptr_t value, void* ptr, float opt) noexcept {
  AudioEffect* object = objectOf(effect);
  if (object == nullptr) return 0;
  try {
    return object->dispatcher(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

// An exception leaves the buffers alone: this call adds to sound already there, which clearing
// would erase.
QUILLON_AUDIO_PATH void processEntry(AEffect* effect, float** inputs, float** outputs,
                                     std::int32_t sampleFrames) noexcept {
  AudioEffect* object = objectOf(effect);
  if (object == nullptr || sampleFrames <= 0) return;
  try {
    object->process(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

// Skips null channels. The channel count comes from the record's numOutputs, so that field must
// not exceed the number of pointers the host passes.
void writeSilence(float** outputs, std::int32_t channels, std::int32_t sampleFrames) {
  if (outputs == nullptr) return;
  for (std::int32_t c = 0; c < channels; ++c) {
    if (outputs[c] != nullptr) std::fill_n(outputs[c], sampleFrames, 0.0f);
  }
}

QUILLON_AUDIO_PATH void processReplacingEntry(AEffect* effect, float** inputs, float** outputs,
                                              std::int32_t sampleFrames) noexcept {
  AudioEffect* object = objectOf(effect);
  if (object == nullptr || sampleFrames <= 0) return;
  try {
    object->processReplacing(inputs, outputs, sampleFrames);
  } catch (...) {
    // The plug-in may have thrown halfway through the block, so the whole block is overwritten
    // rather than left partly filled.
    writeSilence(outputs, effect->numOutputs, sampleFrames);
  }
}

void setParameterEntry(AEffect* effect, std::int32_t index, float value) noexcept {
  AudioEffect* object = objectOf(effect);
  if (object == nullptr) return;
  try {
    object->setParameter(index, value);
  } catch (...) {
  }
}

float getParameterEntry(AEffect* effect, std::int32_t index) noexcept {
  AudioEffect* object = objectOf(effect);
  if (object == nullptr) return 0.0f;
  try {
    return object->getParameter(index);
  } catch (...) {
    return 0.0f;
  }
}

// The dispatcher's handlers.

using Args = DispatchArgs;

// A host value is pointer-sized, 64 bits here; narrowing it unchecked could turn 4294967312 into a
// plausible 16.
bool fitsInt32(std::intptr_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

// Catches close()'s exceptions itself, since the catch in dispatchEntry would skip the delete and
// leak the object. Nothing may touch the effect after this.
std::intptr_t closeAndDelete(AudioEffect& effect, const Args&) {
  try {
    effect.close();
  } catch (...) {
  }
  delete &effect;
  return 1;
}

std::intptr_t setProgramName(AudioEffect& effect, const Args& args) {
  // This buffer lasts only for the call, so an override of setProgramName that keeps the name has
  // to copy the characters, not the pointer.
  std::array<char, kTextScratchSize> scratch;
  effect.setProgramName(readHostText(args.ptr, scratch));
  return 0;
}

std::intptr_t getChunk(AudioEffect& effect, const Args& args) {
  if (args.ptr == nullptr) return 0;
  auto** data = static_cast<void**>(args.ptr);
  *data = nullptr;
  // The pointer was cleared first, so a plug-in that returns a size of 100 but sets no data
  // answers 0, and a negative size becomes 0 as well. A nonzero index asks for the preset rather
  // than the whole bank.
  const std::int32_t size = effect.getChunk(data, args.index != 0);
  return *data != nullptr ? std::max(size, 0) : 0;
}

std::intptr_t setChunk(AudioEffect& effect, const Args& args) {
  // Null data is accepted only with size 0; a negative or too large size never reaches the
  // plug-in.
  if (args.value < 0 || !fitsInt32(args.value) || (args.ptr == nullptr && args.value != 0))
    return 0;
  return effect.setChunk(args.ptr, static_cast<std::int32_t>(args.value), args.index != 0);
}

std::intptr_t editGetRect(AudioEffect& effect, const Args& args) {
  if (effect.getEditor() == nullptr || args.ptr == nullptr) return 0;
  auto** rect = static_cast<ERect**>(args.ptr);
  *rect = nullptr;
  // Both conditions are needed: an editor that answers true but leaves the rectangle null still
  // counts as having none.
  return effect.getEditor()->getRect(rect) && *rect != nullptr ? 1 : 0;
}

// Maps each opcode to a handler. Operations without a result of their own answer 0, and editor
// opcodes do nothing when no editor is installed.
constexpr DispatchEntry<AudioEffect> kEntries[] = {
    {effOpen,
     [](AudioEffect& e, const Args&) -> std::intptr_t {
       e.open();
       return 0;
     }},
    {effClose, closeAndDelete},
    {effSetProgram,
     [](AudioEffect& e, const Args& a) -> std::intptr_t {
       // A host may send any number; the plug-in only ever sees one of its programs.
       if (a.value >= 0 && a.value < e.getNumPrograms())
         e.setProgram(static_cast<std::int32_t>(a.value));
       return 0;
     }},
    {effGetProgram, [](AudioEffect& e, const Args&) -> std::intptr_t { return e.getProgram(); }},
    {effSetProgramName, setProgramName},
    {effGetProgramName,
     [](AudioEffect& e, const Args& a) {
       return writeHostText(a.ptr, kProgramNameCapacity,
                            [&](std::string& text) { e.getProgramName(text); });
     }},
    {effGetParamLabel,
     [](AudioEffect& e, const Args& a) {
       return writeHostText(a.ptr, kParamTextCapacity,
                            [&](std::string& text) { e.getParameterLabel(a.index, text); });
     }},
    {effGetParamDisplay,
     [](AudioEffect& e, const Args& a) {
       return writeHostText(a.ptr, kParamTextCapacity,
                            [&](std::string& text) { e.getParameterDisplay(a.index, text); });
     }},
    {effGetParamName,
     [](AudioEffect& e, const Args& a) {
       return writeHostText(a.ptr, kParamTextCapacity,
                            [&](std::string& text) { e.getParameterName(a.index, text); });
     }},
    {effSetSampleRate,
     [](AudioEffect& e, const Args& a) -> std::intptr_t {
       // The rate travels in the float argument, unlike the block size, which comes in the integer
       // value.
       e.setSampleRate(a.opt);
       return 0;
     }},
    {effSetBlockSize,
     [](AudioEffect& e, const Args& a) -> std::intptr_t {
       // A size of 0, below 0 or beyond 32 bits is dropped, and the earlier block size stays in
       // force.
       if (a.value > 0 && fitsInt32(a.value)) e.setBlockSize(static_cast<std::int32_t>(a.value));
       return 0;
     }},
    {effMainsChanged,
     [](AudioEffect& e, const Args& a) -> std::intptr_t {
       // Any nonzero value means switching on, not just 1.
       if (a.value != 0) {
         e.resume();
       } else {
         e.suspend();
       }
       return 0;
     }},
    {effEditGetRect, editGetRect},
    {effEditOpen,
     [](AudioEffect& e, const Args& a) -> std::intptr_t {
       return e.getEditor() != nullptr && e.getEditor()->open(a.ptr) ? 1 : 0;
     }},
    {effEditClose,
     [](AudioEffect& e, const Args&) -> std::intptr_t {
       if (e.getEditor() != nullptr) e.getEditor()->close();
       return 0;
     }},
    {effEditIdle,
     [](AudioEffect& e, const Args&) -> std::intptr_t {
       if (e.getEditor() != nullptr) e.getEditor()->idle();
       return 0;
     }},
    {effGetChunk, getChunk},
    {effSetChunk, setChunk},
};

constexpr auto kTable = makeDispatchTable(kEntries);

}  // namespace

// The record starts zeroed by its member initializer, so fields not set here, such as the flags,
// uniqueID and processDoubleReplacing, stay 0 or null until a setter changes them.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms,
                         std::int32_t numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEntry;
  cEffect.process = processEntry;
  cEffect.setParameter = setParameterEntry;
  cEffect.getParameter = getParameterEntry;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  // A stereo effect until the plug-in says otherwise.
  cEffect.numInputs = 2;
  cEffect.numOutputs = 2;
  cEffect.ioRatio = 1.0f;
  // Stored as an AudioEffect pointer, the exact type objectOf casts back to; storing a derived
  // pointer could give a wrong address under multiple inheritance.
  cEffect.object = this;
  cEffect.version = 1;
  cEffect.processReplacing = processReplacingEntry;
}

// A derived class deletes its editor itself when the editor needs the derived part to go.
AudioEffect::~AudioEffect() { delete editor; }

std::intptr_t AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                      void* ptr, float opt) {
  const DispatchHandler<AudioEffect> handler = findHandler(kTable, opcode);
  // The effClose handler deletes this object, so no member may be used once the handler has
  // returned.
  return handler != nullptr ? handler(*this, Args{index, value, ptr, opt}) : 0;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
  // Setting the same editor again must not delete it, or the next line would keep a dangling
  // pointer.
  if (newEditor != editor) delete editor;
  editor = newEditor;
  setFlag(effFlagsHasEditor, editor != nullptr);
}

std::intptr_t AudioEffect::callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                    void* ptr, float opt) const {
  if (audioMaster == nullptr) return 0;
  // The callback type takes a mutable record, hence the cast; it lets const methods such as
  // getMasterVersion ask the host.
  return audioMaster(const_cast<AEffect*>(&cEffect), opcode, index, value, ptr, opt);
}

std::intptr_t AudioEffect::getMasterVersion() const { return callHost(audioMasterVersion); }

void AudioEffect::setSampleRate(float rate) {
  // NaN, infinity, 0 and negative rates leave the last good rate in place, 44100 at first.
  if (std::isfinite(rate) && rate > 0.0f) sampleRate = rate;
}

void AudioEffect::setParameterAutomated(std::int32_t index, float value) {
  // Stored before the host is told, so a host that reads the parameter back from within the
  // callback gets the new value.
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setFlag(std::int32_t flag, bool state) {
  // Changes only the given bits: flags 17 with 1 cleared become 16, and setting 1 again gives 17.
  cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
}

}  // namespace quillon::vst2
