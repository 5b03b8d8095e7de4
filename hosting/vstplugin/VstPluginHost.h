#pragma once
// The host side of one VST 2 plug-in hosted inside a project ("VST Plugin" modules): loads the
// library and calls its entry, keeps its AEffect, wraps the dispatcher calls the module needs,
// and answers the plug-in's host calls, passing requests on to the owner (VST_HostApp).
//
// Threads: loading, unloading, programs, names and the editor on the GUI thread; processing and
// events on the audio thread (ug_vst_plugin). The plug-in may call the host from any thread: the
// answers read only this object's fixed fields and the owner's lock-free services. Entry calls of
// every VST 2 plug-in of the process are serialised by one lock, held for the entry call only
// (Vst2Library, which the offline host shares).
//
// Every wrapper does nothing and answers 0 (or the stated default) while nothing is loaded.
// Texts from the plug-in are read into zeroed buffers far larger than the interface's limits
// (plug-ins often write more than they should), then cut.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/vst2host/Vst2Library.h"
#include "platform/vst2/AEffect.h"
#include "platform/vst2/Records.h"

namespace quillon {

class VST_HostApp;

// audioMasterVersion's answer; the tempo audioMasterTempoAt answers (120 bpm x 10000).
inline constexpr std::intptr_t kHostedVstVersion = 2200;
inline constexpr std::intptr_t kHostedTempoAt = 1200000;
// The most inputs or outputs a hosted plug-in may declare.
inline constexpr std::int32_t kMaxHostedChannels = hosting::kMaxChannels;

// A parameter name as the module shows it: at most 20 bytes, cut at the first byte that is not
// ASCII (0x80 or above).
std::string CutParameterName(std::string_view raw);

struct EditorRect {
  std::int32_t left = 0, top = 0, right = 20, bottom = 20;
};

class VstPluginHost {
 public:
  explicit VstPluginHost(VST_HostApp* owner = nullptr) : owner_(owner) {}
  ~VstPluginHost() { Unload(); }
  VstPluginHost(const VstPluginHost&) = delete;
  VstPluginHost& operator=(const VstPluginHost&) = delete;

  // True on failure, after the message box that says why: the library does not load, has no
  // entry, the entry answers no record or one without the 'VstP' magic, or the record declares
  // more than kMaxHostedChannels inputs or outputs.
  bool Load(const std::u16string& path);
  // StopIdle, effClose, the library freed.
  void CloseAndUnload();
  // CloseAndUnload, then the program names and the path forgotten.
  void Unload();

  bool IsLoaded() const { return effect_ != nullptr; }
  const std::u16string& Path() const { return path_; }
  vst2::AEffect* Effect() const { return effect_; }
  std::int32_t GetUniqueId() const { return effect_ ? effect_->uniqueID : 0; }
  std::int32_t GetVersion() const { return effect_ ? effect_->version : 0; }
  std::int32_t GetInputCount() const { return effect_ ? effect_->numInputs : 0; }
  std::int32_t GetOutputCount() const { return effect_ ? effect_->numOutputs : 0; }
  std::int32_t GetProgramCount() const { return effect_ ? effect_->numPrograms : 1; }
  bool HasEditor() const { return HasFlag(vst2::effFlagsHasEditor); }
  bool CanReplacing() const { return HasFlag(vst2::effFlagsCanReplacing); }
  bool ProgramsAreChunks() const { return HasFlag(vst2::effFlagsProgramChunks); }
  std::int32_t GetVstVersion();
  // effGetEffectName when the plug-in speaks version 2 or later; else (or when empty) the
  // library's file name without folder and extension.
  std::u16string GetPluginName();
  bool CanDo(std::u16string_view text);
  std::int32_t GetAutomatableParameterCount() const { return effect_ ? effect_->numParams : 0; }
  std::u16string GetParameterName(std::int32_t index);
  std::u16string GetParameterDisplay(std::int32_t index);
  bool CanParameterBeAutomated(std::int32_t index);
  float GetParameter(std::int32_t index);
  void SetParameter(std::int32_t index, float value);

  void SetSampleRate(float rate);
  void SetBlockSize(std::int32_t size);
  void MainsOn();
  void MainsOff();

  std::int32_t GetProgram();
  void SetProgram(std::int32_t program);
  std::u16string GetProgramName();
  // The cached name of the current program becomes `name`; the plug-in gets at most 49
  // characters of it.
  void RenameProgram(const std::u16string& name);
  void CacheProgramNames();
  std::u16string GetCachedProgramName(std::int32_t program) const;
  const std::vector<std::u16string>& CachedProgramNames() const { return programNames_; }
  // effCopyProgram to `destination`; false when the plug-in did not copy.
  bool CopyProgram(std::int32_t destination);

  // The plug-in's chunk (its memory, valid until the next call into it) and its size; 0 without.
  std::int32_t GetChunk(void** data, bool isProgram);
  void SetChunk(const void* data, std::int32_t size, bool isProgram);

  void OpenEditor(void* parentWindow);
  void CloseEditor();
  bool IsEditorOpen() const { return editorOpen_; }
  EditorRect GetEditorRect();
  void EditorIdle();
  // effIdle while the plug-in asked for idle calls; the request ends when it answers other than 1.
  void PluginIdle();
  bool NeedsIdle() const { return needsIdle_; }

  // Through the dispatcher, any exception of the plug-in's stopped (the answer is then 0).
  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f);

  // The plug-in's host calls (any thread).
  std::intptr_t AudioMasterCallback(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                    void* ptr, float opt);
  static std::intptr_t AudioMasterEntry(vst2::AEffect* effect, std::int32_t opcode,
                                        std::int32_t index, std::intptr_t value, void* ptr,
                                        float opt);

 private:
  bool HasFlag(std::int32_t flag) const { return effect_ && (effect_->flags & flag) != 0; }
  bool Refuse(const std::u16string& message);
  std::string ReadText(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0);
  void OpenPlugin();
  void WriteDirectory();

  std::u16string path_;
  std::vector<std::u16string> programNames_;
  vst2::AEffect* effect_ = nullptr;
  hosting::Vst2Library library_;
  VST_HostApp* owner_;
  std::atomic<bool> needsIdle_{false};
  bool editorOpen_ = false;
  // audioMasterGetDirectory's answer: this host's own, written at load, read from any thread.
  std::array<char, 300> directory_{};
};

}  // namespace quillon
