#pragma once
// A VST 2 host for one plug-in instance. It loads a plug-in library through its exported entry,
// answers the plug-in's host calls (version, sample rate and block size, time info, automation,
// MIDI to the host, idle and window requests), and drives the dispatcher the way hosts do: open,
// sample rate and block size, resume, then per block processEvents followed by processReplacing
// (or process), suspend and close. One thread calls it, playing the host's GUI and audio threads
// in turn; several hosts may load the same library. Loading and calls into the plug-in follow the
// shared rules of Vst2Library (one entry call at a time, the plug-in's exceptions stopped, at most
// 64 inputs and outputs).

#include "hosting/vst2host/HostEventList.h"
#include "hosting/vst2host/Vst2Library.h"
#include "platform/vst2/AEffect.h"
#include "platform/vst2/Opcodes.h"
#include "platform/vst2/Records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace quillon::hosting {

// Accumulating `process` adds to the outputs; `processReplacing` replaces them.
enum class ProcessCall { replacing, accumulating };

// Which state a chunk holds: the whole bank (index 0) or the current program (index 1).
enum class ChunkKind { bank = 0, program = 1 };

struct HostOptions {
  std::intptr_t version = 2400;  // audioMasterVersion's answer (some hosts answer 2)
  double sampleRate = 44100.0;   // audioMasterGetSampleRate's answer and effSetSampleRate's value
  std::int32_t blockSize = 512;
  std::intptr_t processLevel = 0;  // audioMasterGetCurrentProcessLevel's answer (4: offline)
  std::string vendor = "Quillon Host";
  std::string product = "Quillon VST 2 Host";
  std::set<std::string> canDo = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                 "receiveVstEvents", "receiveVstMidiEvent", "sizeWindow"};
};

// A parameter change the plug-in reported through audioMasterAutomate.
struct Automation {
  std::int32_t index;
  float value;
  bool operator==(const Automation&) const = default;
};

// Audio for one block: as many channels as the plug-in has, zeroed.
struct AudioBlock {
  AudioBlock(std::int32_t inputChannels, std::int32_t outputChannels, std::int32_t frames);
  std::int32_t frames;
  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> outputs;
};

class Vst2Host {
 public:
  explicit Vst2Host(HostOptions options = {});
  virtual ~Vst2Host();  // closes the plug-in and unloads the library
  Vst2Host(const Vst2Host&) = delete;
  Vst2Host& operator=(const Vst2Host&) = delete;

  // Loading. False with a reason in error() when the library does not load, has no such entry,
  // the entry answers null, the record lacks the magic or has more than 64 inputs or outputs.
  bool load(const std::filesystem::path& library, EntryName entry = EntryName::automatic);
  const std::string& error() const { return error_; }
  EntryName usedEntry() const { return library_.UsedEntry(); }
  vst2::AEffect* effect() const { return effect_; }

  // The raw dispatcher; 0 without a plug-in.
  std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f);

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
  // one block; the event memory stays valid until the block ends. Throws std::logic_error
  // without a plug-in and std::invalid_argument for a block with fewer channels than it has.
  AudioBlock makeBlock(std::int32_t frames) const;
  void run(AudioBlock& block, std::span<const MidiEvent> events = {},
           ProcessCall call = ProcessCall::replacing);

  // Texts the plug-in writes into a zeroed buffer of vst2::kTextScratchSize bytes.
  std::string readText(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0);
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

  // What the host answers to audioMasterGetTime (none answers null).
  void setTimeInfo(std::optional<vst2::VstTimeInfo> info) { timeInfo_ = info; }

  // What the plug-in sent the host: automation, MIDI, and the last time info filter it asked for.
  const std::vector<Automation>& automations() const { return automations_; }
  const std::vector<MidiEvent>& midiFromPlugin() const { return midiFromPlugin_; }
  std::int32_t lastTimeInfoFilter() const { return lastTimeInfoFilter_; }
  virtual void clearRecords();

 protected:
  // The answer to one host call; a derived host may watch the calls and defer to this one.
  virtual std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                               void* ptr, float opt);

 private:
  static std::intptr_t callback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                std::intptr_t value, void* ptr, float opt);
  std::intptr_t recordEvents(const vst2::VstEvents* events);
  void unload();

  HostOptions options_;
  std::string error_;
  Vst2Library library_;
  vst2::AEffect* effect_ = nullptr;
  bool resumed_ = false;
  HostEventList events_;
  std::vector<float*> inputPointers_;
  std::vector<float*> outputPointers_;
  std::optional<vst2::VstTimeInfo> timeInfo_;
  vst2::VstTimeInfo timeReply_{};
  std::int32_t lastTimeInfoFilter_ = 0;
  std::vector<Automation> automations_;
  std::vector<MidiEvent> midiFromPlugin_;
};

}  // namespace quillon::hosting
