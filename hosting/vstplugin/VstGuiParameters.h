#pragma once
// The hosted plug-in's parameters as GUI objects see them (IGuiHostParameter), under the handles
// of the plug-in's document: 0..n-1 its automatable parameters (parameter_vst), 10000..10004 the
// program parameters of its program bar (VstHostParameter). GUI thread only.
//
// parameter_vst fields: 0 the plug-in's display text (text; written values are ignored),
// 1 the label (the plug-in's name until one is written; kept while the document lives), 2 the
// plug-in's name, 3 the controller
// menu "Learn=1, UnLearn", 4 its selection (1 waits for the next controller, 2 unbinds), 8 no
// file extension, 9 and 10 false, 11 the controller code, 15 the value 0..1 (written values are
// clamped and sent to the plug-in), 16 not hidden.
//
// VstHostParameter: Program (int: selects), ProgramName (text: renames the current program),
// ProgramNamesList (text, read only), MidiChannelIn (int 0), PatchCommands (int: 1 load bank,
// 2 save bank, 3 load program, 4 save program); its name fields give the handle's name, its
// field 7 the commands' list; hidden and private, so parameter tables leave it out.

#include <cstdint>
#include <optional>
#include <string>

#include "hosting/vstplugin/VstControllerMap.h"
#include "patches/IGuiHost.h"

namespace quillon {

class Ctl_VST_Plugin;

namespace vst_handle {
inline constexpr std::int32_t kProgram = 10000;
inline constexpr std::int32_t kProgramName = 10001;
inline constexpr std::int32_t kProgramNamesList = 10002;
inline constexpr std::int32_t kMidiChannelIn = 10003;
inline constexpr std::int32_t kPatchCommands = 10004;
inline constexpr std::int32_t kFirstHostParameter = kProgram;
inline constexpr std::int32_t kHostParameterCount = 5;
}  // namespace vst_handle

// A controller code (type << 24 | number) for a parameter waiting for the next controller.
inline constexpr std::int32_t kVstLearnCode = ControllerCode(kLearnBinding, 0);
inline constexpr char16_t kVstControllerMenu[] = u"Learn=1, UnLearn";
inline constexpr char16_t kVstPatchCommands[] = u"Load Bank=1,Save Bank,Load Inst,Save Inst";

class parameter_vst final : public IGuiHostParameter {
 public:
  parameter_vst(Ctl_VST_Plugin* owner, std::int32_t index) : owner_(owner), index_(index) {}
  std::int32_t Index() const { return index_; }
  // (type << 24) | number; -1 unbound; kVstLearnCode while learning.
  std::int32_t ControllerCode() const { return controllerCode_; }
  void SetControllerCode(std::int32_t code) { controllerCode_ = code; }

  std::int32_t GetHandle() const override { return index_; }
  bool IsPolyphonic() const override { return false; }
  std::int32_t GetFieldDatatype(std::int32_t field) const override;
  FieldBytes GetField(std::int32_t field, std::int32_t voice, std::int32_t patch) override;
  void SetField(std::int32_t field, const void* data, std::int32_t size, std::int32_t voice,
                std::int32_t patch) override;
  bool IsHostedPluginParameter() const override { return true; }

 private:
  Ctl_VST_Plugin* owner_;
  std::int32_t index_;
  std::int32_t controllerCode_ = -1;
  std::optional<std::u16string> label_;
};

class VstHostParameter final : public IGuiHostParameter {
 public:
  VstHostParameter(Ctl_VST_Plugin& owner, std::int32_t handle) : owner_(owner), handle_(handle) {}
  std::int32_t GetHandle() const override { return handle_; }
  bool IsPolyphonic() const override { return false; }
  std::int32_t GetFieldDatatype(std::int32_t field) const override;
  FieldBytes GetField(std::int32_t field, std::int32_t voice, std::int32_t patch) override;
  void SetField(std::int32_t field, const void* data, std::int32_t size, std::int32_t voice,
                std::int32_t patch) override;
  // The handle's name: "Program", "ProgramName", ...
  std::u16string Name() const;

 private:
  Ctl_VST_Plugin& owner_;
  std::int32_t handle_;
};

}  // namespace quillon
