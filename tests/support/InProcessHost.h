#pragma once
// A VST 2 host inside the test process. It loads a plug-in library through its
// exported entry, answers the plug-in's host calls (recording automation, MIDI, idle requests and
// every call's opcode), and drives the dispatcher the way real hosts do: open, sample rate and
// block size, resume, then per block processEvents followed by processReplacing (or process),
// suspend and close. Everything runs on the calling thread, which plays the host's GUI and audio
// threads in turn, unless a test calls from several threads as hosts do (the plug-in's calls back
// are recorded under a lock; read the records once those threads are done). One host holds one
// plug-in instance; several hosts may load the same library.

#include "platform/os/DynamicLibrary.h"
#include "platform/vst2/AEffect.h"
#include "platform/vst2/Opcodes.h"
#include "platform/vst2/Records.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace quillon::test {

// The exported name the host calls. `automatic` tries "VSTPluginMain", then "main", as Linux
// hosts do.
enum class EntryName { automatic, vstPluginMain, main };

// Accumulating `process` adds to the outputs; `processReplacing` replaces them.
enum class ProcessCall { replacing, accumulating };

// Which state a chunk holds: the whole bank (index 0) or the current program (index 1).
enum class ChunkKind { bank = 0, program = 1 };

struct HostOptions {
  std::intptr_t version = 2400;  // audioMasterVersion's answer (some hosts answer 2)
  double sampleRate = 44100.0;   // audioMasterGetSampleRate's answer and effSetSampleRate's value
  std::int32_t blockSize = 512;
  std::string vendor = "Quillon Test Host";
  std::string product = "In-Process Host";
  std::set<std::string> canDo = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
                                 "receiveVstMidiEvent", "sizeWindow"};
};

// One MIDI message with its frame in the block. A first byte 0xF0 makes it SysEx; otherwise at
// most three bytes are used.
struct MidiEvent {
  std::int32_t deltaFrames = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const MidiEvent&) const = default;
};

struct Automation {
  std::int32_t index;
  float value;
  bool operator==(const Automation&) const = default;
};

// Text the plug-in wrote into a host buffer, and how many bytes of the buffer it touched.
struct HostText {
  std::string text;
  std::size_t bytesTouched;
};

// Audio for one block: as many channels as the plug-in has, zeroed.
struct AudioBlock {
  AudioBlock(std::int32_t inputChannels, std::int32_t outputChannels, std::int32_t frames);
  std::int32_t frames;
  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> outputs;
};

class InProcessHost {
 public:
  explicit InProcessHost(HostOptions options = {});
  ~InProcessHost();  // closes the plug-in and unloads the library
  InProcessHost(const InProcessHost&) = delete;
  InProcessHost& operator=(const InProcessHost&) = delete;

  // Loading. False with a reason in error() when the library does not load, has no such entry,
  // the entry answers null or the record lacks the magic.
  bool load(const std::filesystem::path& library, EntryName entry = EntryName::automatic);
  const std::string& error() const { return error_; }
  EntryName usedEntry() const { return usedEntry_; }
  vst2::AEffect* effect() const { return effect_; }

  // The raw dispatcher; 0 without a plug-in.
  std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f);

  // Life cycle as hosts drive it.
  void open();
  void setSampleRate(double rate);
  void setBlockSize(std::int32_t size);
  void resume();
  void suspend();
  // effOpen, sample rate and block size from the options, resume.
  void start();
  // Suspends when resumed, then effClose; the plug-in object is gone afterwards. Unloads nothing.
  void close();

  // Blocks. run() passes `events` through effProcessEvents (when there are any) and then runs
  // one block; the event memory stays valid until the block ends.
  AudioBlock makeBlock(std::int32_t frames) const;
  void run(AudioBlock& block, std::span<const MidiEvent> events = {},
           ProcessCall call = ProcessCall::replacing);

  // Texts, in a 256-byte buffer pre-filled with a marker so that overruns show.
  HostText text(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0);
  std::string effectName();
  std::string parameterName(std::int32_t index);
  std::string parameterDisplay(std::int32_t index);
  std::string programName();
  std::int32_t canDo(const std::string& what);

  float getParameter(std::int32_t index);
  void setParameter(std::int32_t index, float value);

  std::vector<std::uint8_t> getChunk(ChunkKind kind);
  std::intptr_t setChunk(std::span<const std::uint8_t> data, ChunkKind kind);

  // Editor: the rectangle as the plug-in hands it out, or none.
  std::optional<vst2::ERect> editorRect();

  // What the host answers: the time info record (none answers null).
  void setTimeInfo(std::optional<vst2::VstTimeInfo> info) { timeInfo_ = info; }

  // What the host recorded.
  int calls(std::int32_t hostOpcode) const;
  const std::vector<Automation>& automations() const { return automations_; }
  const std::vector<MidiEvent>& midiFromPlugin() const { return midiFromPlugin_; }
  std::int32_t lastTimeInfoFilter() const { return lastTimeInfoFilter_; }
  void clearRecords();

 private:
  static std::intptr_t callback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                void* ptr, float opt);
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
  std::intptr_t recordEvents(const vst2::VstEvents* events);
  vst2::PluginEntryProc findEntry(EntryName entry);
  void unload();

  HostOptions options_;
  std::string error_;
  EntryName usedEntry_ = EntryName::automatic;
  platform::DynamicLibrary library_;
  vst2::AEffect* effect_ = nullptr;
  bool resumed_ = false;
  std::optional<vst2::VstTimeInfo> timeInfo_;
  vst2::VstTimeInfo timeReply_{};
  std::int32_t lastTimeInfoFilter_ = 0;
  std::array<int, vst2::kNumAudioMasterOpcodes> calls_{};
  std::vector<Automation> automations_;
  std::vector<MidiEvent> midiFromPlugin_;
  mutable std::mutex recordsMutex_;
};

}  // namespace quillon::test
