#pragma once
// The DSP module that stands in the graph for the DSP part of one newer-SDK module, and the host
// that part is given (IMpHost). The module type makes a bare wrapper, asks the module's factory
// for the DSP part with the wrapper's host interface, and hands the part over with SetModule; the
// wrapper holds that one reference and releases it when destroyed.
//
// Processing hands the part its due events in place (each TimedEvent carries an MpEvent), its
// audio buffers (announced again only when the buffer offset changes) and one process call.
// "sdk" messages from the GUI half reach the part of this wrapper and of every later clone.
//
// A part that throws, or whose open fails, is reported once and stays silent: its outputs hold
// zero and the wrapper sleeps. Construction, Open and Create on the GUI thread while the engine is
// stopped; Process, messages and the host calls made from them on the audio thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/module/ug_base.h"
#include "engine/sdk3/Sdk3Interfaces.h"

namespace quillon {

class ug_plugin3 : public ug_base, public qnsdk::IMpHost {
 public:
  // The largest "sdk" message from the GUI half: the GUI-to-DSP ring's size.
  static constexpr std::int32_t kMaxGuiMessage = 32768;

  ug_plugin3() = default;
  ~ug_plugin3() override;
  ug_plugin3(const ug_plugin3&) = delete;
  ug_plugin3& operator=(const ug_plugin3&) = delete;

  // The host interface handed to the module's factory.
  qnsdk::IMpHost* Host() { return this; }
  // Adopts the caller's reference to the module's audio interface (a previous one is released).
  void SetModule(qnsdk::IMpPlugin* module);
  qnsdk::IMpPlugin* Module() const { return module_; }
  // False once the part failed (open refused, a call threw): it is silent from then on.
  bool IsWorking() const { return module_ && !failed_; }

  // A new wrapper made by the module type (its own part); a silent one when the type gives none.
  ug_base* Create() override;
  // The base's open, the part's open, the buffers at offset 0; answers the part's result.
  std::int32_t Open() override;
  void Process(std::int32_t offset, std::int32_t count) override;
  void HandleGuiMessage(std::int32_t id, my_input_stream& stream) override;

  // ---- IMpHost: not reference counted, the engine owns the wrapper ----
  std::int32_t queryInterface(const qnsdk::MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return 0; }
  std::int32_t release() override { return 0; }
  // An id that names no output plug answers -1 and sends nothing.
  std::int32_t setPin(std::int32_t timeDelta, std::int32_t pinId, std::int32_t size,
                      const void* data) override;
  std::int32_t setPinStreaming(std::int32_t timeDelta, std::int32_t pinId,
                               std::int32_t streaming) override;
  std::int32_t sleep() override;
  // A negative size, missing bytes or more than the DSP-to-GUI queue can ever hold of one frame
  // answers -1 and sends nothing (too large: the user is told).
  std::int32_t sendMessageToGui(std::int32_t id, std::int32_t size, const void* data) override;
  std::int32_t getBlockSize(std::int32_t* size) override;
  std::int32_t getSampleRate(float* rate) override;
  std::int32_t getHandle(std::int32_t* handle) override;
  // Texts that do not fit maxChars (the terminator counted) are cut; maxChars < 1 answers -1.
  std::int32_t getHostId(std::int32_t maxChars, char16_t* text) override;
  std::int32_t getHostVersion(std::int32_t* version) override;
  std::int32_t getRegisteredName(std::int32_t maxChars, char16_t* text) override;
  std::int32_t createPinIterator(void** iterator) override;
  std::int32_t isPerVoice(std::int32_t* perVoice) override;
  std::int32_t createCloneIterator(void** iterator) override;
  // Scoped to this plug-in instance; a negative size answers -1.
  std::int32_t allocateSharedMemory(const char16_t* name, void** data, float sampleRate,
                                    std::int32_t size, std::int32_t* needInitialise) override;
  // The shell's resolution of the name (its folder follows its extension).
  std::int32_t resolveFilename(const char16_t* name, std::int32_t maxChars,
                               char16_t* text) override;
  // A disk file inside the project's folders (ProtectedFile.h); -1 and null otherwise.
  std::int32_t openProtectedFile(const char16_t* name, qnsdk::IProtectedFile** file) override;

 private:
  // Takes the due events off the list, lets the base handle 1, 5 and 23, and chains them as
  // MpEvents; answers the first or null. `chain` gets the first TimedEvent (linked by `next`).
  qnsdk::MpEvent* TakeDueEvents(std::int64_t end, TimedEvent*& chain);
  void AnnounceBuffers(std::int32_t offset);
  // Zero audio outputs for the call and sleep: the path of a wrapper without a working part.
  void ProcessSilently(std::int32_t offset, std::int32_t count);
  // Reports the part's failure once (GUI thread) and silences it.
  void Fail(std::u16string_view what);
  void DeliverGuiMessage(std::int32_t id, std::int32_t size, const void* data);

  qnsdk::IMpPlugin* module_ = nullptr;
  std::int32_t bufferOffset_ = 0;
  bool failed_ = false;
  std::int64_t callStart_ = 0;  // the block-start time of the current process call
  std::u16string name_;         // for reports made on the audio thread, which cannot build text
  std::vector<char> messageBuffer_;  // the clone root's, sized at Open
};

}  // namespace quillon
