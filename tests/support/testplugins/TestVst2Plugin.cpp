// The small VST 2 test plug-in described in TestVst2Plugin.h.

#include "tests/support/testplugins/TestVst2Plugin.h"

#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/Opcodes.h"
#include "platform/vst2/PluginEntry.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon::test::testplugin {
namespace {

using namespace quillon::vst2;

// A row's position in the table is its parameter index, and initial is the normalized value, not
// the displayed one.
struct ParameterInfo {
  const char* name;
  const char* label;
  float initial;
};

// The order has to agree with kGain, kLongName and kThrow, which index the same values elsewhere.
// The constructor copies one initial value per row into values_, so there may be no more than
// kNumParams rows.
const std::vector<ParameterInfo> kParameters = {
    {"Gain", "x", 0.5f},
    {"Parameter Name Longer Than Thirty-One Bytes", "", 0.0f},
    {"Throw", "", 0.0f},
};

constexpr std::int32_t kBankMagic = 0x51544231;     // 'QTB1'
constexpr std::int32_t kProgramMagic = 0x51545031;  // 'QTP1'
// The magic number, then one four-byte float per parameter: three parameters would take 4 + 12 =
// 16 bytes.
constexpr std::size_t kChunkSize = 4 + 4 * kNumParams;
constexpr std::size_t kMaxEvents = 64;
constexpr std::size_t kMaxSysex = 8;
constexpr std::size_t kSysexBytes = 64;

// Makes no window of its own: it reports a fixed size and accepts any parent. The rectangle is a
// member because the host keeps the address getRect hands out, so it must live as long as the
// editor.
class TestEditor : public AEffEditor {
 public:
  using AEffEditor::AEffEditor;
  bool getRect(ERect** rect) override {
    *rect = &rect_;
    return true;
  }
  bool open(void* parentWindow) override {
    AEffEditor::open(parentWindow);
    return true;
  }

 private:
  ERect rect_{0, 0, 300, 400};
};

// A stereo gain whose events take a detour: processEvents copies them into echo_, and the next
// block turns the note-ons into impulses, sends the list back to the host and empties it. Counters
// kept along the way are read through a vendor-specific opcode. Both programs share one set of
// parameter values; only their names differ.
class TestPlugin : public AudioEffectX {
 public:
  explicit TestPlugin(audioMasterCallback host) : AudioEffectX(host, 2, kNumParams) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    canProcessReplacing();
    programsAreChunks();
    setEditor(new TestEditor(this));
    for (std::size_t i = 0; i < kParameters.size(); ++i) values_[i] = kParameters[i].initial;
    allocateArrangement(&inputArrangement_, 2);
    allocateArrangement(&outputArrangement_, 2);
    inputArrangement_->type = outputArrangement_->type = kSpeakerArrStereo;
    // VstEvents is a record of variable length, so it is allocated by byte size with room for
    // kMaxEvents pointers. Zeroed memory makes the list start empty, and calloc is why the
    // destructor uses free.
    echo_ = static_cast<VstEvents*>(std::calloc(1, vstEventsByteSize(kMaxEvents)));
  }

  ~TestPlugin() override {
    setEditor(nullptr);
    deallocateArrangement(&inputArrangement_);
    deallocateArrangement(&outputArrangement_);
    std::free(echo_);
  }

  std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                           float opt) override {
    // Taken before the base class sees it, with value choosing the counter. Vendor calls with
    // another index go on to the base class.
    if (opcode == effVendorSpecific && index == kStatsIndex) return statistic(value);
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  }

  void open() override { needIdle(); }
  void resume() override {
    ++resumes_;
    wantEvents();
  }
  void suspend() override { ++suspends_; }
  // The answer 1 asks the host to go on with the idle calls that open requested.
  std::int32_t fxIdle() override {
    ++idleCalls_;
    return 1;
  }

  // An index out of range throws std::out_of_range. A negative one does too, as it becomes a huge
  // unsigned number.
  void setParameter(std::int32_t index, float value) override { values_.at(index) = value; }
  float getParameter(std::int32_t index) override { return values_.at(index); }
  void getParameterName(std::int32_t index, std::string& text) override {
    text = kParameters.at(index).name;
  }
  void getParameterLabel(std::int32_t index, std::string& text) override {
    text = kParameters.at(index).label;
  }
  void getParameterDisplay(std::int32_t index, std::string& text) override {
    if (index == kLongName) {
      // 30 ASCII bytes, then a two-byte character across the 31-byte cut.
      text = "abcdefghijklmnopqrstuvwxyz0123\xC3\xA9!";
      return;
    }
    // Shows the gain factor, twice the value, rounded to hundredths: 0.5 gives 100 and "1.00",
    // while 0.37 gives 74 and "0.74". Building the text from whole numbers keeps the decimal point
    // independent of the locale.
    const int hundredths = static_cast<int>(values_.at(index) * 200.0f + 0.5f);
    std::string display = std::to_string(hundredths / 100) + "." +
                          std::to_string(hundredths / 10 % 10) + std::to_string(hundredths % 10);
    text = display;
  }

  void setProgram(std::int32_t program) override {
    if (program < 0 || program >= numPrograms) return;
    curProgram = program;
    // Program 1 makes the plug-in change a parameter of its own while the host is still inside the
    // program change. Gain 0.25 is a factor of 0.5. Going back to program 0 does not restore the
    // old value.
    if (program == 1) {
      setParameterAutomated(kGain, 0.25f);
      updateDisplay();
    }
  }
  void setProgramName(const char* name) override { programNames_.at(curProgram) = name; }
  void getProgramName(std::string& name) override { name = programNames_.at(curProgram); }
  bool getProgramNameIndexed(std::int32_t, std::int32_t index, std::string& text) override {
    text = programNames_.at(index);
    return true;
  }

  bool getEffectName(std::string& name) override {
    name = "Quillon Test Plug-in With A Long Name";
    return true;
  }
  bool getVendorString(std::string& text) override {
    text = "Quillon Tests";
    return true;
  }
  bool getProductString(std::string& text) override {
    text = "Test Gain";
    return true;
  }
  std::int32_t getVendorVersion() override { return 1234; }
  VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }

  std::int32_t canDo(const char* text) override {
    const std::string what = text;
    // Lets a test raise an exception from an ordinary query, outside audio processing.
    if (what == "throw") throw std::runtime_error("asked to throw");
    if (what == "receiveVstEvents" || what == "receiveVstMidiEvent" || what == "sendVstEvents" ||
        what == "sendVstMidiEvent") {
      return 1;
    }
    // Three answers are in use: 1 for yes, -1 for a definite no, and 0 for texts it does not know.
    return what == "receiveVstTimeInfo" ? -1 : 0;
  }

  // Hands out a pointer to a member, so the bytes stay the plug-in's and last until the next
  // getChunk or its destruction. A program and a bank carry the same values and differ only in the
  // magic number.
  std::int32_t getChunk(void** data, bool isPreset) override {
    const std::int32_t magic = isPreset ? kProgramMagic : kBankMagic;
    std::memcpy(chunk_.data(), &magic, 4);
    std::memcpy(chunk_.data() + 4, values_.data(), 4 * kNumParams);
    *data = chunk_.data();
    return static_cast<std::int32_t>(chunk_.size());
  }
  std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) override {
    std::int32_t magic = 0;
    // The size is tested before any byte is read, and values_ is written only after the magic
    // number matches too. A bank chunk offered as a program is refused with the parameters
    // unchanged.
    if (byteSize != static_cast<std::int32_t>(kChunkSize)) return 0;
    std::memcpy(&magic, data, 4);
    if (magic != (isPreset ? kProgramMagic : kBankMagic)) return 0;
    std::memcpy(values_.data(), static_cast<const char*>(data) + 4, 4 * kNumParams);
    return 1;
  }

  bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override {
    // Both sides are tested before either is copied, so asking for stereo in and mono out leaves
    // the stored arrangements as they were.
    if (input->numChannels != 2 || output->numChannels != 2) return false;
    return matchArrangement(&inputArrangement_, input) &&
           matchArrangement(&outputArrangement_, output);
  }
  bool getSpeakerArrangement(VstSpeakerArrangement** input,
                             VstSpeakerArrangement** output) override {
    *input = inputArrangement_;
    *output = outputArrangement_;
    return true;
  }

  // Keeps deep copies, since the echo happens in a later call when the host's events may be gone.
  // Each call starts the list afresh, so events not yet played by a block are replaced. Events
  // beyond the first 64 kept are neither counted nor echoed.
  std::int32_t processEvents(VstEvents* events) override {
    echo_->numEvents = 0;
    std::size_t sysexUsed = 0;
    for (std::int32_t i = 0;
         i < events->numEvents && echo_->numEvents < static_cast<std::int32_t>(kMaxEvents); ++i) {
      VstEvent* event = eventAt(*events, static_cast<std::size_t>(i));
      VstEvent* copy = nullptr;
      if (event->type == kVstMidiType) {
        ++midiReceived_;
        // The slot follows the position in echo_, not the number of MIDI events: MIDI, SysEx, MIDI
        // fills midi_[0], sysex_[0] and midi_[2].
        std::memcpy(&midi_[static_cast<std::size_t>(echo_->numEvents)], event,
                    sizeof(VstMidiEvent));
        copy = reinterpret_cast<VstEvent*>(&midi_[static_cast<std::size_t>(echo_->numEvents)]);
      } else if (event->type == kVstSysExType && sysexUsed < kMaxSysex) {
        // Reached only while a SysEx slot is free, so the ninth dump in a call is neither counted
        // nor echoed.
        ++sysexReceived_;
        copy = reinterpret_cast<VstEvent*>(
            copySysex(reinterpret_cast<VstMidiSysexEvent*>(event), sysexUsed++));
      }
      // Unknown event types and surplus dumps leave copy null and are skipped, so echo_ has no
      // gaps and its order is the host's.
      if (copy != nullptr) eventAt(*echo_, static_cast<std::size_t>(echo_->numEvents++)) = copy;
    }
    return 1;
  }

  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override {
    runBlock(inputs, outputs, frames, true);
  }
  void process(float** inputs, float** outputs, std::int32_t frames) override {
    runBlock(inputs, outputs, frames, false);
  }

 private:
  VstMidiSysexEvent* copySysex(const VstMidiSysexEvent* event, std::size_t slot) {
    VstMidiSysexEvent& copy = sysex_[slot];
    copy = *event;
    // A dump of 100 bytes is cut to 64, and a negative length becomes 0 before it is used as a
    // copy size.
    copy.dumpBytes = std::clamp<std::int32_t>(event->dumpBytes, 0, kSysexBytes);
    std::memcpy(sysexData_[slot].data(), event->sysexDump,
                static_cast<std::size_t>(copy.dumpBytes));
    // The struct copy above still pointed at the host's bytes; this makes the event refer to the
    // plug-in's own.
    copy.sysexDump = sysexData_[slot].data();
    return &copy;
  }

  // Impulses are added after the gain, so their height does not depend on it, and the echo is sent
  // last, once the audio is complete.
  void runBlock(float** inputs, float** outputs, std::int32_t frames, bool replacing) {
    const VstTimeInfo* time = getTimeInfo(kVstTempoValid);
    // Kept in thousandths because statistics are whole numbers: 120.5 beats per minute is stored
    // as 120500. The value -1 says that the host gave no time info.
    tempoMilli_ = time != nullptr ? static_cast<std::intptr_t>(time->tempo * 1000.0) : -1;
    const float gain = 2.0f * values_[kGain];
    for (std::size_t c = 0; c < 2; ++c) {
      for (std::int32_t i = 0; i < frames; ++i) {
        const float sample = inputs[c][i] * gain;
        outputs[c][i] = replacing ? sample : outputs[c][i] + sample;
      }
    }
    addNoteImpulses(outputs[0], frames);
    if (values_[kThrow] >= 0.5f) {
      // Fills the first channel with full-scale samples before throwing, so a test can tell
      // whether a host passes on the output of a block that failed. The echo below is skipped.
      std::fill_n(outputs[0], frames, 1.0f);
      throw std::runtime_error("asked to throw");
    }
    if (echo_->numEvents > 0) sendVstEventsToHost(echo_);
    // Without this the next block would repeat the same impulses and echo.
    echo_->numEvents = 0;
  }

  void addNoteImpulses(float* output, std::int32_t frames) {
    for (std::int32_t i = 0; i < echo_->numEvents; ++i) {
      const VstEvent* event = eventAt(*echo_, static_cast<std::size_t>(i));
      if (event->type != kVstMidiType) continue;
      const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
      const auto status = static_cast<unsigned char>(midi->midiData[0]);
      const auto velocity = static_cast<unsigned char>(midi->midiData[2]);
      // The mask drops the channel, so note-ons on all 16 count. A note-on with velocity 0 means
      // note-off in MIDI and makes no impulse, and neither does a note placed outside this block.
      if ((status & 0xF0) == 0x90 && velocity > 0 && midi->deltaFrames >= 0 &&
          midi->deltaFrames < frames) {
        // Velocity 127 adds 1.0 and velocity 64 about 0.504. Notes on the same frame add up.
        output[midi->deltaFrames] += static_cast<float>(velocity) / 127.0f;
      }
    }
  }

  std::intptr_t statistic(std::intptr_t which) const {
    switch (which) {
      case kMidiEventsReceived:
        return midiReceived_;
      case kSysexEventsReceived:
        return sysexReceived_;
      case kTempoMilli:
        return tempoMilli_;
      case kSampleRate:
        return static_cast<std::intptr_t>(sampleRate);
      case kBlockSize:
        return blockSize;
      case kResumes:
        return resumes_;
      case kSuspends:
        return suspends_;
      case kIdleCalls:
        return idleCalls_;
      default:
        return 0;
    }
  }

  std::array<float, kNumParams> values_{};
  std::vector<std::string> programNames_{"Init", "A Program Name Over Twenty-Three"};
  std::array<char, kChunkSize> chunk_{};
  VstSpeakerArrangement* inputArrangement_ = nullptr;
  VstSpeakerArrangement* outputArrangement_ = nullptr;
  VstEvents* echo_ = nullptr;
  // echo_ points into this array and into sysex_, so neither may move or be refilled while the
  // list is waiting to be sent.
  std::array<VstMidiEvent, kMaxEvents> midi_{};
  std::array<VstMidiSysexEvent, kMaxSysex> sysex_{};
  std::array<std::array<char, kSysexBytes>, kMaxSysex> sysexData_{};
  std::intptr_t midiReceived_ = 0;
  std::intptr_t sysexReceived_ = 0;
  // Also -1 before the first block has run.
  std::intptr_t tempoMilli_ = -1;
  std::intptr_t resumes_ = 0;
  std::intptr_t suspends_ = 0;
  std::intptr_t idleCalls_ = 0;
};

// Gives a host three outcomes to handle: null for a missing callback or version 0, an exception
// for a negative version, and a working plug-in for a positive one. The version is asked for with
// a null effect because none has been built yet.
AEffect* createTestPlugin(audioMasterCallback host) {
  if (host == nullptr) return nullptr;
  const std::intptr_t version = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
  if (version == 0) return nullptr;
  if (version < 0) throw std::runtime_error("refused host version");
  return (new TestPlugin(host))->getAeffect();
}

}  // namespace
}  // namespace quillon::test::testplugin

#if defined(QUILLON_TEST_PLUGIN_MAIN_ONLY)
// The same factory is exported either way; the build only picks the macro that wraps it.
QUILLON_VST2_EXPORT_MAIN(quillon::test::testplugin::createTestPlugin)
#else
QUILLON_VST2_EXPORT_ENTRY(quillon::test::testplugin::createTestPlugin)
#endif
