#pragma once
// The plug-in object built in this process from a bundled library (its project read as a host's
// load reads it), its editor open on a headless window of the host's: the host's calls, sound and
// automation notices without loading the library. The host answers 44100 Hz and the block size
// given, and records every automation notice. Test thread only; one at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/HeadlessWindow.h"
#include "plugin/editor/qn_vst_editor.h"
#include "plugin/project/HostStructure.h"
#include "plugin/vst/QnVst.h"

namespace quillon::test {

class PluginInProcess {
 public:
  PluginInProcess(const std::filesystem::path& library, std::int32_t width, std::int32_t height,
                  std::int32_t blockSize);
  // Closes the editor, then the plug-in object (as hosts do: it deletes itself).
  ~PluginInProcess();

  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         float option = 0.0f);
  // Open, rate, block size, resume.
  void Start();
  // One block of silence in; every output channel out.
  std::vector<std::vector<float>> Run();
  qn_vst_editor* Editor();
  bool OpenEditor();
  CWndOb& View() { return Editor()->View(); }
  // The editor's window, painted.
  platform::HeadlessWindow& Window();
  QnVst& Plugin() { return *plugin_; }
  // (index, value) of every automation notice so far.
  static std::vector<std::pair<std::int32_t, float>>& Automations();

  bool loaded = false;

 private:
  ProjectTreeReader previousReader_;
  std::int32_t blockSize_;
  platform::WindowHandler nobody_;
  platform::HeadlessWindow hostWindow_;
  std::unique_ptr<QnVst> plugin_;
};

}  // namespace quillon::test
