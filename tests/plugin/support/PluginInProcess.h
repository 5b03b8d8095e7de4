#pragma once
// The plug-in object built in the test's process from a bundled library (its appended project
// read as quillon.so reads it), driven as a host drives it, with its editor open on a headless
// window of the host's: so that a test plays audio and MIDI through the real plug-in and then
// reaches the editor's objects and pixels. Test thread only, as the host's GUI and audio thread;
// one at a time. The test thread holds the document's lock throughout, as a host call would while
// it reaches the document: the plug-in's own timer never ticks the instance in between.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "hosting/vst2host/HostEventList.h"
#include "plugin/project/HostStructure.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/vst2/AEffect.h"
#include "plugin/app/DocumentLock.h"

namespace quillon {
class CWndOb;
class QnVst;
class qn_vst_editor;
}  // namespace quillon

namespace quillon::test {

class PluginInProcess {
 public:
  // `host` answers the plug-in's host calls; null: a host that tells its version (2400), 44100 Hz
  // and the block size, and records every automation notice (Automations()).
  PluginInProcess(const std::filesystem::path& library, std::int32_t editorWidth,
                  std::int32_t editorHeight, vst2::audioMasterCallback host = nullptr);
  ~PluginInProcess();
  PluginInProcess(const PluginInProcess&) = delete;
  PluginInProcess& operator=(const PluginInProcess&) = delete;

  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         float option = 0.0f, void* pointer = nullptr);
  // Opens and resumes at 44100 Hz with blocks of `blockSize`.
  void Start(std::int32_t blockSize);
  // One block: `input` on every input channel, the MIDI handed over first; answers output
  // channel 0.
  std::vector<float> Run(float input, const std::vector<hosting::MidiEvent>& midi = {});
  // Output channel 1 of the last block.
  const std::vector<float>& LastRight() const { return right_; }

  qn_vst_editor* Editor();
  bool OpenEditor();
  CWndOb& View();
  // The editor's window, painted.
  platform::HeadlessWindow& Window();
  // What the editor shows, after pending paints.
  const platform::Surface& Pixels();
  QnVst& Plugin() { return *plugin_; }
  // (index, value) of every automation notice the default host heard.
  static std::vector<std::pair<std::int32_t, float>>& Automations();
  bool loaded = false;

 private:
  ProjectTreeReader previousReader_;
  platform::WindowHandler nobody_;
  platform::HeadlessWindow hostWindow_;
  std::unique_ptr<QnVst> plugin_;
  std::unique_lock<DocumentLock> documentHeld_;
  hosting::HostEventList events_;  // kept by the plug-in until its next block
  std::int32_t blockSize_ = 0;
  std::vector<float> right_;
};

}  // namespace quillon::test
