#pragma once
// The DSP module that stands in the graph for one instance of a first-generation older-SDK
// module (export "main"); ug_plugin2 extends it for the second generation ("makeModule"). The
// module type (registry/Module_Info_Plugin) makes the wrapper, has the library make the module
// and hands the descriptor over with Attach. The wrapper lists the module's pins, opens and
// closes it, feeds it events and processing calls, carries "sdk" messages to and from its GUI
// part and answers its host callback (OlderSdk.h gives the interface).
//
// A bare wrapper (no descriptor) skips every dispatcher call and has no pins. The descriptor
// belongs to the library. Calls into the module are wrapped: a throw reads as an answer of 0.
// Made, listed and opened on the GUI thread while the engine is stopped; processed and called
// back on the audio thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/module/ug_base.h"
#include "engine/oldsdk/OlderSdk.h"

namespace quillon {

// What a wrapper needs of its module type: a new wrapper with its own module instance (clones).
class IOlderSdkModuleType {
 public:
  virtual ~IOlderSdkModuleType() = default;
  virtual ug_base* CreateDspModule() = 0;
  // The module id (its family marker decides the code page of marked text pins).
  virtual std::u16string OlderSdkModuleId() const = 0;
};

class ug_plugin : public ug_base {
 public:
  // A pin listing that never answers 0 stops here.
  static constexpr std::int32_t kMaxPins = 1024;
  // Bytes of each text pin's 8-bit copy, terminator included: longer texts are cut.
  static constexpr std::int32_t kTextCapacity = 4096;
  // Largest "sdk" message from the GUI that reaches the module; larger ones are dropped.
  static constexpr std::int32_t kMaxGuiMessage = 4096;

  ug_plugin() = default;
  ~ug_plugin() override;

  // First generation: keeps the descriptor, its dispatcher and sub-process function.
  void Attach(oldsdk::DspDescriptor1* descriptor);
  void* Descriptor() const { return descriptor_; }

  // The module's answer to a dispatcher call; 0 without a dispatcher or when the module throws.
  std::intptr_t Dispatch(std::int32_t opcode, std::intptr_t index = 0, std::intptr_t value = 0,
                         void* pointer = nullptr, float option = 0.0f);
  // The module's call back into the host (audio thread, or GUI thread while it is listed).
  virtual std::intptr_t OnHostCall(std::int32_t opcode, std::intptr_t index, std::intptr_t value,
                                   void* pointer, float option);

  ug_base* Create() override;
  void ListInterface(PinList& pins) override;
  // Every pin the module keeps no variable for (texts, MIDI outputs, blobs) gets the host's.
  void AllocateBuffers() override;
  std::int32_t Open() override;
  void Close() override;
  void Process(std::int32_t offset, std::int32_t count) override;
  void HandleEvent(TimedEvent* event) override;
  void HandleGuiMessage(std::int32_t id, my_input_stream& stream) override;
  void OnProgramChange(std::int64_t time) override;
  void Wake() override;
  void Resume() override;
  bool NoEventsPending() override;

 protected:
  // A text pin's 8-bit copy and the module's char* variable pointed at it.
  struct TextPin {
    std::int32_t plugIndex = -1;
    char** variable = nullptr;  // the module's, or `own` when it gave none
    char* own = nullptr;
    std::unique_ptr<char[]> text;
    bool cp1252 = false;
  };

  // Whether a type-1 pin of this module converts its text with code page 1252.
  bool UsesCp1252(std::int32_t pinFlags) const;
  // The pin's 8-bit copy made again from its text value; the module's variable points at it.
  void RefreshTextPin(std::int32_t plugIndex);
  TextPin* FindTextPin(std::int32_t plugIndex);
  // The first 64-bit time at or after the engine's block start whose low 32 bits are `time`.
  std::int64_t FullTime(std::intptr_t time) const;
  // The record of an event as the module sees it (types 100 to 102 as type 0 with the state).
  oldsdk::EventRecord MakeRecord(const TimedEvent& event);
  bool IsBaseEvent(std::int32_t type) const;
  // Host opcode 22: the second generation reads its sub-process function again.
  virtual void ReloadSubProcess() {}
  // Each listed pin: its description, and for a DSP text pin the module's char* variable.
  using PinVisitor = std::function<void(PinDescription&, bool dspTextPin, char** textVariable)>;
  void ListPins(const PinVisitor& visit);

  oldsdk::Dispatcher dispatcher_ = nullptr;
  void* descriptor_ = nullptr;
  std::int64_t blockStart_ = 0;  // the wrapper's clock when its current call began

 private:
  using HostHandler = std::intptr_t (ug_plugin::*)(std::intptr_t index, std::intptr_t value,
                                                   void* pointer, float option);
  static const std::array<HostHandler, oldsdk::kHostVersion + 1> kHostHandlers;

  UPlug* PinOrNull(std::intptr_t index) const;
  void AnnounceOutputs();
  // One entry per DSP text pin, pointing the module's variable at the host's copy.
  void MakeTextPins();
  void DropTextPins();

  // Host-callback handlers by opcode (OlderSdk.h).
  std::intptr_t HostSendPin(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostIsConnected(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostRefreshText(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostBlockStart(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostSendMidi(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostInputCount(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostOutputCount(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostSampleBuffer(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostMasterBlockStart(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostTimeInfo(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostSleep(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostEmptyText(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostFirstClone(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostNextClone(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostPinCount(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostCallVstHost(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostPinFilePath(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostSendToGui(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostHandle(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostQueueEvent(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostSharedTable(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostSetText(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostReloadProcess(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostResolvePath(std::intptr_t, std::intptr_t, void*, float);
  std::intptr_t HostVersion(std::intptr_t, std::intptr_t, void*, float);

  oldsdk::SubProcess1 subProcess1_ = nullptr;
  std::vector<TextPin> textPins_;
  std::vector<std::uint8_t> guiMessage_;  // sized at open: no allocation per message
};

}  // namespace quillon
