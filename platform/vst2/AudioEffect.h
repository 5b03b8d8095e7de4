#pragma once
// Base of a VST 2 plug-in object. It owns the AEffect record that the host holds, turns the
// host's calls on that record into virtual operations, and wraps the host callback.
//
// Threads: constructed on the host's GUI thread (inside the entry point). The dispatcher's
// operations come from the GUI thread; process and processReplacing from the audio thread;
// setParameter and getParameter from any thread.
//
// No exception leaves the record's entries: a throwing dispatcher operation answers 0,
// processReplacing writes silence into every output, getParameter answers 0, setParameter does
// nothing more, and process leaves the outputs as the plug-in left them. Hosts may call the
// dispatcher before effOpen; unknown opcodes answer 0. Text getters fill a std::string; the dispatcher
// copies the text into the host's buffer cut to the capacities of HostText.h.
//
// Objects are created with new: effClose calls close() and then deletes the object.

#include "platform/vst2/AEffect.h"

#include <cstdint>
#include <string>

namespace quillon::vst2 {

class AEffEditor;

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams);
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  AEffect* getAeffect() { return &cEffect; }
  AEffEditor* getEditor() const { return editor; }

  // The dispatcher behind the record's entry; derived classes extend it with their own table.
  virtual std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                   void* ptr, float opt);

  // Operations the host reaches through the dispatcher (GUI thread).
  virtual void open() {}
  virtual void close() {}
  // Called only with a program index below numPrograms.
  virtual void setProgram(std::int32_t program) { curProgram = program; }
  virtual std::int32_t getProgram() { return curProgram; }
  virtual void setProgramName(const char* name) {}
  virtual void getProgramName(std::string& name) {}
  virtual void getParameterLabel(std::int32_t index, std::string& label) {}
  virtual void getParameterDisplay(std::int32_t index, std::string& text) {}
  virtual void getParameterName(std::int32_t index, std::string& text) {}
  // Gets every rate the host sends, for the plug-in to judge; this one keeps a finite rate above
  // 0 and ignores the rest.
  virtual void setSampleRate(float rate);
  // Called only with a size above 0.
  virtual void setBlockSize(std::int32_t size) { blockSize = size; }
  virtual void suspend() {}
  virtual void resume() {}
  // Hands out the state as bytes that stay owned by the plug-in; answers their size.
  virtual std::int32_t getChunk(void** data, bool isPreset) { return 0; }
  virtual std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) { return 0; }

  // Any thread.
  virtual void setParameter(std::int32_t index, float value) {}
  virtual float getParameter(std::int32_t index) { return 0.0f; }

  // Audio thread. `process` adds to the outputs, `processReplacing` replaces them. Blocks of
  // fewer than one frame are not passed on.
  virtual void process(float** inputs, float** outputs, std::int32_t sampleFrames) {}
  virtual void processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) = 0;

  // Setup of the record (GUI thread, normally during construction).
  void setUniqueID(std::int32_t id) { cEffect.uniqueID = id; }
  void setNumInputs(std::int32_t inputs) { cEffect.numInputs = inputs; }
  void setNumOutputs(std::int32_t outputs) { cEffect.numOutputs = outputs; }
  void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
  void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
  void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
  void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
  void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
  // Takes ownership of `newEditor` (null removes the editor) and sets effFlagsHasEditor to match.
  void setEditor(AEffEditor* newEditor);

  float getSampleRate() const { return sampleRate; }
  std::int32_t getNumPrograms() const { return numPrograms; }
  std::int32_t getBlockSize() const { return blockSize; }

  // The host callback with this record; 0 without a callback. Any thread.
  std::intptr_t callHost(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f) const;
  // The host's audioMasterVersion answer.
  std::intptr_t getMasterVersion() const;
  // Sets the parameter, then tells the host (audioMasterAutomate).
  void setParameterAutomated(std::int32_t index, float value);

 protected:
  void setFlag(std::int32_t flag, bool state);

  float sampleRate = 44100.0f;
  AEffEditor* editor = nullptr;  // owned
  audioMasterCallback audioMaster;
  std::int32_t numPrograms;
  std::int32_t numParams;
  std::int32_t curProgram = 0;
  std::int32_t blockSize = 1024;
  AEffect cEffect{};
};

}  // namespace quillon::vst2
