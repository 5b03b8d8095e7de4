#pragma once
// The document of a "VST Plugin" module: owns the hosted plug-in (VstPluginHost), loads it and
// its stored state when the project is read, answers the plug-in's host requests, keeps the
// plug-in's programs in step with program and bank files and program copies, and makes the DSP
// module (ug_vst_plugin) when the engine builds its graph.
//
// The library is one of the module files the project carries (written into the plug-in data
// folder at load): found by its stored file name, ignoring case, and opened from the data folder
// under that name's last component only. A plug-in that is missing or does not load leaves the
// module disabled (no DSP module, the rest of the project plays) after a message that says why;
// its stored state is read and skipped.
//
// Record (loading only): CUG's; the library's file name (wide text); int32 unique id; int32
// chunk flag, parameter count, program count and current program; with the chunk flag an int32
// size and the bank chunk; per program its name and, without the chunk flag, the parameter
// values (float32); int32 n and n int32 words, which are the parameters' controller codes when n
// is the parameter count; from file version 111000 the 16-byte panel rectangle. The state
// applies only when program count, chunk flag and parameter count match the plug-in's; counts
// and sizes the archive cannot hold are refused as damage.
//
// GUI objects reach the plug-in's parameters through IGuiHost (VstGuiParameters.h): its watchers
// hear the parameters' values after a change from the plug-in, a program change, MIDI automation
// (the DSP module's refresh) or a controller learnt by the DSP module ("lern").
//
// Destruction closes the panels that show the plug-in first (they are told code 8), then unloads.
//
// Persistent as "Ctl_VST_Plugin", schema 1. GUI thread, except the VST_HostApp services, which
// the plug-in may call on any thread: they are answered through the link shared with the DSP
// module (VstPluginLink), never from the module itself, which a rebuild or close may delete.

#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <string>
#include <vector>

#include "document/modules/CUG.h"
#include "hosting/vstplugin/VST_HostApp.h"
#include "hosting/vstplugin/VstControllerMap.h"
#include "hosting/vstplugin/VstGuiParameters.h"
#include "hosting/vstplugin/VstParamFiles.h"
#include "hosting/vstplugin/VstPluginHost.h"
#include "hosting/vstplugin/VstPluginLink.h"
#include "patches/IGuiHost.h"
#include "patches/files/PatchFiles.h"

namespace quillon {

class Ctl_VST_Plugin : public CUG, public VST_HostApp, public IPatchFileOwner, public IGuiHost {
  QUILLON_DECLARE_DYNAMIC(Ctl_VST_Plugin)

 public:
  static constexpr std::int32_t kFirstVersionWithRect = 111000;
  // The block size a plug-in is told before any engine runs.
  static constexpr std::int32_t kDefaultBlockSize = 96;

  Ctl_VST_Plugin();
  ~Ctl_VST_Plugin() override;

  void Serialize(platform::CArchive& ar) override;
  // Loads the library of that file name from the data folder (`folder`, else the registry's
  // library folder, else the plug-in data folder) and makes the parameters. False after the
  // message when it is not among the project's module files or does not load.
  bool LoadPlugin(const std::u16string& fileName);
  void ConnectParameters(bool connect) override;
  // The module's panel (VstPluginPanel.h) into the view, observing this object; on the panel view
  // only when "Controls On Panel" reads "1"; nothing while no plug-in is loaded.
  void ShowInView(CVisualOb* view) override;
  // On the panel view only when "Controls On Panel" reads "1"; elsewhere as any module.
  void AddToView(CVisualOb* view, GuiPinMap& pins) override;
  // On the panel view the module's panel (ShowInView); elsewhere as any module.
  void BuildPanelVisual(CVisualOb* view, GuiPinMap& pins) override;
  bool IsDisabled() override;
  // The DSP module gets the link to the plug-in (VstPluginLink.h).
  void Describe(ModuleDescription& description) override;
  void OnMenuCommand(std::int32_t viewType, std::int32_t commandId, std::int32_t x,
                     std::int32_t y) override;
  platform::RECT GetRect(std::int32_t viewKind) override;
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override;
  bool OnIdle() override;
  // "lern" from the DSP module: {int32 parameter, int32 controller code}; "refr" refreshes.
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override;
  // Tells the watchers the program, its name, the names list and every parameter's value.
  void Refresh() override;

  VstPluginHost& Host() { return host_; }
  const std::u16string& PluginFileName() const { return fileName_; }
  std::int32_t StoredUniqueId() const { return uniqueId_; }
  const std::vector<parameter_vst>& Parameters() const { return parameters_; }
  // Where the controller bindings are published for the DSP module.
  const ControllerMapSlot& Controllers() const { return controllers_; }
  // Binds a parameter to a controller code, republishes the bindings to a running module and
  // tells the watchers.
  void SetControllerCode(std::int32_t parameter, std::int32_t code);
  // Every program's cached name, joined with ",".
  std::u16string ProgramNamesList() const;
  // 1 load bank, 2 save bank, 3 load program, 4 save program (files chosen by the user).
  void RunPatchCommand(std::int32_t command);

  // IGuiHost: handles 0..n-1 the parameters, 10000..10004 the program parameters; any module
  // handle lists them all (the parameters first).
  void RegisterGuiClient(IGuiHostClient* client) override;
  void UnregisterGuiClient(IGuiHostClient* client) override;
  IGuiHostParameter* GetGuiParameter(std::int32_t handle) override;
  std::vector<IGuiHostParameter*> GuiParametersOf(std::int32_t moduleHandle) override;
  // The field's current bytes to every watcher.
  void TellWatchers(std::int32_t handle, std::int32_t field);
  // Fields 15 (value) and 0 (display text) of a parameter.
  void TellParameterValue(std::int32_t parameter);
  // "VST Plugin '<name>'." and the unique id as four characters.
  std::u16string InfoText();

  // Programs: select (the patch observers told), rename, copy.
  void SelectProgram(std::int32_t program);
  void RenameCurrentProgram(const std::u16string& name);
  // Programs first to last become copies of the current one, named "(Copy k) <name>"; the
  // current program stays selected.
  void CopyProgram(std::int32_t first, std::int32_t last);
  // Program and bank files of either form: chunk files when the plug-in's programs are chunks,
  // parameter lists otherwise. Nothing changes unless the whole file is good.
  bool LoadProgramFile(bool program, const std::u16string& path);
  bool SaveProgramFile(bool program, const std::u16string& path);

  // VST_HostApp.
  void StartIdle() override;
  void StopIdle() override;
  void OnPluginEvents(const vst2::VstEvents* events) override;
  std::intptr_t SetHostTime(vst2::VstTimeInfo* info) override;
  const vst2::VstTimeInfo* GetHostTimeInfo(std::int32_t filter) override;
  std::int32_t GetHostSampleRate() override;
  std::int32_t GetHostBlockSize() override;
  std::int32_t ChooseFile(std::int32_t fileType, const std::u16string& initial,
                          std::u16string& chosen) override;
  void OnAutomate(std::int32_t index, float value) override;
  void OnUpdateDisplay() override;
  void OnIoChanged() override {}

  // IPatchFileOwner (chunk files).
  std::u16string Title() override { return GetTitle(); }
  std::int32_t GetPresetFileId() override { return host_.GetUniqueId(); }
  std::int32_t GetVersion() override { return host_.GetVersion(); }
  std::int32_t GetMaxPrograms() override { return host_.GetProgramCount(); }
  void SetProgram(std::int32_t program) override { SelectProgram(program); }
  std::int32_t GetCurrentProgram() override { return host_.GetProgram(); }
  void CopyPatchNames(std::int32_t first, std::int32_t last) override { CopyProgram(first, last); }
  std::u16string GetCurrentProgramName() override { return host_.GetProgramName(); }
  void SetProgramName(const std::u16string& name) override { RenameCurrentProgram(name); }
  std::vector<std::uint8_t> SavePatchMemory(bool program) override;
  bool LoadPatchMemory(std::span<const std::uint8_t> chunk, bool program) override;
  std::u16string ResolveFilename(const std::u16string& name,
                                 const std::u16string& extension) override;

 private:
  struct StoredState;
  void ReadState(platform::CArchive& ar);
  void ApplyControllerCodes(std::span<const std::int32_t> codes);
  void PublishControllers();
  void MatchAudioPlugs(std::int32_t direction, std::int32_t count);
  // The caller may touch the document (the plug-in calls its host from any thread).
  bool OnGuiThread();
  bool ControlsOnPanel();
  std::vector<float> CurrentValues();
  bool LoadParamFile(bool program, std::span<const std::uint8_t> bytes);
  void ShowLoadError(const std::u16string& why);

  VstPluginHost host_{this};
  std::u16string fileName_;
  std::int32_t uniqueId_ = 0;
  std::vector<parameter_vst> parameters_;
  std::vector<VstHostParameter> hostParameters_;
  std::vector<IGuiHostClient*> watchers_;
  ControllerMapSlot controllers_;
  platform::RECT panelRect_{};
  vst2::VstTimeInfo timeInfo_{};
  // Shared with the DSP module; the plug-in's host calls from any thread go through it.
  std::shared_ptr<VstPluginLink> link_ = std::make_shared<VstPluginLink>(host_, controllers_);
  // The thread that made it: the document's while no application says otherwise.
  std::thread::id guiThread_;
};

}  // namespace quillon
