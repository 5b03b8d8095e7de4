/*
 * Runs the real plug-in object inside the test, playing the host's part. The constructor installs
 * the services and project reader and then builds the plug-in; Start opens and resumes it, Run
 * plays single blocks, and the editor methods reach its view and pixels. The document lock is held
 * from the end of construction until the destructor closes the plug-in. The default host's block
 * size and automation list are static, shared by successive instances.
 */
#include "tests/plugin/support/PluginInProcess.h"

#include <algorithm>

#include "platform/vst2/Opcodes.h"
#include "plugin/editor/qn_vst_editor.h"
#include "plugin/project/ContainerProject.h"
#include "plugin/services/Services.h"
#include "plugin/vst/QnVst.h"

namespace quillon::test {

namespace {

// Kept in a static because the host callback is a plain function with no instance to ask.
std::int32_t& BlockSize() {
  static std::int32_t size = 512;
  return size;
}

// Answers 0 to every opcode it does not handle.
std::intptr_t QuietHost(vst2::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t,
                        void*, float option) {
  if (opcode == vst2::audioMasterVersion) return 2400;
  if (opcode == vst2::audioMasterGetSampleRate) return 44100;
  if (opcode == vst2::audioMasterGetBlockSize) return BlockSize();
  if (opcode == vst2::audioMasterAutomate)
    PluginInProcess::Automations().emplace_back(index, option);
  return 0;
}

}  // namespace

std::vector<std::pair<std::int32_t, float>>& PluginInProcess::Automations() {
  static std::vector<std::pair<std::int32_t, float>> list;
  return list;
}

PluginInProcess::PluginInProcess(const std::filesystem::path& library, std::int32_t editorWidth,
                                 std::int32_t editorHeight, vst2::audioMasterCallback host)
    : previousReader_(GetProjectTreeReader()),
      hostWindow_(nullptr, {0, 0, editorWidth, editorHeight}, nobody_) {
  // Cleared before the plug-in exists, so that notices from an earlier instance do not mix with
  // those of this one.
  Automations().clear();
  WireServices();
  // The reader must be in place before the plug-in is built, since it reads the library's project;
  // the previous one was saved in the initialiser list and is restored on destruction.
  SetProjectTreeReader(ReadContainerProject);
  bool failed = false;
  plugin_ = std::make_unique<QnVst>(host ? host : &QuietHost, &failed, library);
  loaded = !failed;
  documentHeld_ = std::unique_lock(plugin_->App().DocumentMutex());
}

PluginInProcess::~PluginInProcess() {
  // The editor closes first, while the document is still held and the plug-in still alive.
  if (Editor()) Editor()->close();
  if (documentHeld_) documentHeld_.unlock();  // effClose deletes the lock
  if (plugin_) Dispatch(vst2::effClose);      // the plug-in object deletes itself, as hosts expect
  // The object is already gone by now; releasing the pointer keeps unique_ptr from deleting it a
  // second time.
  plugin_.release();
  SetProjectTreeReader(previousReader_);
}

std::intptr_t PluginInProcess::Dispatch(std::int32_t opcode, std::int32_t index,
                                        std::intptr_t value, float option, void* pointer) {
  vst2::AEffect* e = plugin_->getAeffect();
  return e->dispatcher(e, opcode, index, value, pointer, option);
}

void PluginInProcess::Start(std::int32_t blockSize) {
  blockSize_ = blockSize;
  // Set before effOpen, so that a plug-in asking the default host for its block size at any point
  // from here on hears the new one.
  BlockSize() = blockSize;
  Dispatch(vst2::effOpen);
  Dispatch(vst2::effSetSampleRate, 0, 0, 44100.0f);
  Dispatch(vst2::effSetBlockSize, 0, blockSize);
  Dispatch(vst2::effMainsChanged, 0, 1);
}

// Needs Start first, which sets the length of the buffers. At least one input and two output
// channels are allocated even if the plug-in declares fewer, so outs[1] exists for a mono plug-in
// and then stays silent.
std::vector<float> PluginInProcess::Run(float input, const std::vector<hosting::MidiEvent>& midi) {
  if (!midi.empty()) Dispatch(vst2::effProcessEvents, 0, 0, 0.0f, events_.fill(midi));
  const vst2::AEffect* e = plugin_->getAeffect();
  std::vector<std::vector<float>> ins(static_cast<std::size_t>(std::max(e->numInputs, 1)),
                                      std::vector<float>(blockSize_, input));
  std::vector<std::vector<float>> outs(static_cast<std::size_t>(std::max(e->numOutputs, 2)),
                                       std::vector<float>(blockSize_));
  std::vector<float*> inPointers, outPointers;
  for (auto& channel : ins) inPointers.push_back(channel.data());
  for (auto& channel : outs) outPointers.push_back(channel.data());
  plugin_->processReplacing(inPointers.data(), outPointers.data(), blockSize_);
  right_ = outs[1];
  return outs[0];
}

// Null when the plug-in has no editor or one of another type. View, Window and Pixels do not check
// for this, so they need a plug-in with an editor.
qn_vst_editor* PluginInProcess::Editor() {
  return plugin_ ? dynamic_cast<qn_vst_editor*>(plugin_->getEditor()) : nullptr;
}

bool PluginInProcess::OpenEditor() { return Editor() && Editor()->OpenIn(hostWindow_); }

CWndOb& PluginInProcess::View() { return Editor()->View(); }

platform::HeadlessWindow& PluginInProcess::Window() {
  auto& window = static_cast<platform::HeadlessWindow&>(*View().Wnd());
  // Handles pending paints first, so the pixels read afterwards are current.
  window.Pump();
  return window;
}

const platform::Surface& PluginInProcess::Pixels() { return Window().Pixels(); }

}  // namespace quillon::test
