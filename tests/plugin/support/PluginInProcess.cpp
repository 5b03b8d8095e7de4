#include "tests/plugin/support/PluginInProcess.h"

#include "document/docob/RegistryModuleTypeLink.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/project/ContainerProject.h"

namespace quillon::test {

namespace {

using namespace vst2;

std::int32_t& BlockSize() {
  static std::int32_t size = 512;
  return size;
}

std::intptr_t Host(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t, void*,
                   float option) {
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterGetSampleRate) return 44100;
  if (opcode == audioMasterGetBlockSize) return BlockSize();
  if (opcode == audioMasterAutomate) PluginInProcess::Automations().emplace_back(index, option);
  return 0;
}

}  // namespace

std::vector<std::pair<std::int32_t, float>>& PluginInProcess::Automations() {
  static std::vector<std::pair<std::int32_t, float>> list;
  return list;
}

PluginInProcess::PluginInProcess(const std::filesystem::path& library, std::int32_t width,
                                 std::int32_t height, std::int32_t blockSize)
    : previousReader_(GetProjectTreeReader()),
      blockSize_(blockSize),
      hostWindow_(nullptr, {0, 0, width, height}, nobody_) {
  BlockSize() = blockSize;
  Automations().clear();
  InstallRegistryModuleTypeLink();
  SetProjectTreeReader(ReadContainerProject);
  bool failed = false;
  plugin_ = std::make_unique<QnVst>(&Host, &failed, library);
  loaded = !failed;
}

PluginInProcess::~PluginInProcess() {
  if (Editor()) Editor()->close();
  if (plugin_) Dispatch(effClose);  // the plug-in object deletes itself, as hosts expect
  plugin_.release();
  SetProjectTreeReader(previousReader_);
}

std::intptr_t PluginInProcess::Dispatch(std::int32_t opcode, std::int32_t index,
                                        std::intptr_t value, float option) {
  AEffect* e = plugin_->getAeffect();
  return e->dispatcher(e, opcode, index, value, nullptr, option);
}

void PluginInProcess::Start() {
  Dispatch(effOpen);
  Dispatch(effSetSampleRate, 0, 0, 44100.0f);
  Dispatch(effSetBlockSize, 0, blockSize_);
  Dispatch(effMainsChanged, 0, 1);
}

std::vector<std::vector<float>> PluginInProcess::Run() {
  AEffect* e = plugin_->getAeffect();
  std::vector<std::vector<float>> in(static_cast<std::size_t>(e->numInputs),
                                     std::vector<float>(static_cast<std::size_t>(blockSize_)));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(e->numOutputs),
                                      std::vector<float>(static_cast<std::size_t>(blockSize_)));
  std::vector<float*> inputs, outputs;
  for (auto& channel : in) inputs.push_back(channel.data());
  for (auto& channel : out) outputs.push_back(channel.data());
  plugin_->processReplacing(inputs.data(), outputs.data(), blockSize_);
  return out;
}

qn_vst_editor* PluginInProcess::Editor() {
  return plugin_ ? dynamic_cast<qn_vst_editor*>(plugin_->getEditor()) : nullptr;
}

bool PluginInProcess::OpenEditor() { return Editor() && Editor()->OpenIn(hostWindow_); }

platform::HeadlessWindow& PluginInProcess::Window() {
  auto& window = static_cast<platform::HeadlessWindow&>(*View().Wnd());
  window.Pump();
  return window;
}

}  // namespace quillon::test
