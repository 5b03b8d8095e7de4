#pragma once
// A stand-in for the user's top structure, read from the project archive as "TestStructure"
// (schema 1), so the plug-in shell can be driven end to end before the document classes exist:
// a title, a patch-automator mark, audio plugs (name, used), used MIDI plugs, parameters (name,
// persistent, private, normalised value) and program names. Its patch memory is the parameter
// values and program names in a small versioned block. GUI thread, as the real structure.
//
// Record: wide title; int32 automator; int32 n, n x {wide name, int32 used} inputs; the same for
// outputs; int32 MIDI in used; int32 MIDI out used; int32 n, n x {wide name, int32 persistent,
// int32 private, float value} parameters; int32 n, n x wide program names.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/CObject.h"
#include "plugin/project/HostStructure.h"

namespace quillon::test {

class TestParameter : public HostParameterSource {
 public:
  std::u16string GetName() const override { return name; }
  std::u16string ValueText() const override;
  float GetNormalized() const override { return value; }
  void SetNormalized(float v) override {
    value = v;
    ++sets;
    if (onSet) onSet(v);
  }
  void SetNormalizedIn(std::int32_t, float v, bool toDsp) override {
    if (toDsp)
      SetNormalized(v);
    else
      value = v;
  }
  bool IsPersistent() const override { return persistent; }
  bool IsPrivate() const override { return isPrivate; }
  bool IsHostAutomatable() const override { return automatable; }
  bool EchoesHostChanges() const override { return echoes; }
  bool NoAutomation() const override { return noAutomation; }
  void SetHostIndex(std::int32_t index) override { hostIndex = index; }
  std::int32_t Handle() const override { return handle; }

  std::u16string name;
  bool persistent = true;
  bool isPrivate = false;
  bool automatable = true;
  bool echoes = false;
  bool noAutomation = false;
  float value = 0.0f;
  std::int32_t hostIndex = -1;
  std::int32_t handle = 0;
  int sets = 0;
  std::function<void(float)> onSet;  // the document's echo of a change, for tests
};

struct TestPlug {
  std::u16string name;
  bool used = true;
};

class TestStructure : public platform::CObject, public HostStructure {
  QUILLON_DECLARE_DYNAMIC(TestStructure)
 public:
  static constexpr std::int32_t kPatchMemoryVersion = 7001;

  TestStructure() = default;
  void Serialize(platform::CArchive& ar) override;

  std::u16string Title() const override { return title; }
  bool HasPatchAutomatorInChain() const override { return automator; }
  void SetProgram(std::int32_t program, ChangeStamp) override { currentProgram = program; }
  void SetProgramName(const std::u16string& name) override;
  std::u16string GetProgramName(std::int32_t program) const override;
  void CopyPatchNames(std::int32_t first, std::int32_t last) override;
  std::int32_t CountAudioPlugs(PlugDirection direction) const override;
  std::optional<std::u16string> AudioPlugName(PlugDirection direction,
                                              std::int32_t index) const override;
  bool HasUsedMidiInput() const override { return midiIn; }
  bool HasUsedMidiOutput() const override { return midiOut; }
  std::vector<std::uint8_t> SavePatchMemory(bool preset) override;
  bool LoadPatchMemory(std::span<const std::uint8_t> block, bool preset) override;
  std::vector<HostParameterSource*> CollectHostParameters() override;
  void AttachPlugin(IPatchPlugin* plugin) override { attachedPlugin = plugin; }
  void SetDspProgram(std::int32_t program, ChangeStamp) override {
    dspProgram = program;
    ++dspProgramSets;
  }

  std::u16string title;
  bool automator = false;
  std::vector<TestPlug> inputs, outputs;
  bool midiIn = false, midiOut = false;
  std::vector<std::unique_ptr<TestParameter>> parameters;
  std::vector<std::u16string> programNames;
  std::int32_t currentProgram = -1;
  std::int32_t dspProgram = -1;
  int dspProgramSets = 0;
  IPatchPlugin* attachedPlugin = nullptr;
};

// The ProjectTreeReader for projects whose root is a TestStructure.
std::unique_ptr<LoadedProject> ReadTestProjectTree(platform::CArchive& ar, std::int32_t version,
                                                   IDocument& document);

}  // namespace quillon::test
