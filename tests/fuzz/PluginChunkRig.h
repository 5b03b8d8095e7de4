#pragma once
// The real top structure the chunk fuzz target loads into and its seeds are saved from: the
// project of tests/plugin/support/ParameterProject.h read by the plug-in's document, with a
// message box that answers at once. Test thread only.

#include <memory>
#include <optional>

#include "platform/archive/CArchive.h"
#include "platform/gui/MessageBox.h"
#include "plugin/project/CQuillonDocBase.h"
#include "plugin/project/ContainerProject.h"
#include "plugin/services/Services.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/app/TestApp.h"
#include "tests/plugin/support/ParameterProject.h"

namespace quillon::test {

class SilentMessageBoxes final : public platform::MessageBoxSink {
 public:
  std::optional<int> Show(const platform::MessageBoxRequest&) override { return std::nullopt; }
};

struct PluginChunkRig {
  PluginChunkRig() {
    WireServices();
    SetProjectTreeReader(ReadContainerProject);
    platform::InstallMessageBoxSink(std::make_shared<SilentMessageBoxes>());
    registry.SetProjectInstalled();
    app.UseModuleRegistry(registry);
    ParameterProjectOptions options;
    options.parameters = 6;
    const std::vector<std::uint8_t> project = WriteParameterProject(options);
    platform::CArchive ar(project);
    if (document.Load(ar)) top = document.GetRootContainer();
  }

  ModuleFactory registry;
  TestApp app{"/nonexistent/quillon-fuzz/Chunk.so"};
  CQuillonDocVST document{app};
  HostStructure* top = nullptr;
};

}  // namespace quillon::test
