// Bytes read as the project inside the plug-in (already unscrambled): the header with its
// version gates and embedded files, then the document tree through the real loader, as the
// plug-in's document reads it. A damaged project must be refused with an archive error or a
// message, never crash; a project that loads is walked the way the plug-in object uses it.

#include <cstddef>
#include <cstdint>

#include "platform/archive/CArchive.h"
#include "plugin/project/CQuillonDocBase.h"
#include "registry/ModuleFactory.h"
#include "tests/fuzz/ProjectFuzzing.h"
#include "tests/plugin/app/TestApp.h"

namespace {

void Walk(quillon::HostStructure& top) {
  using quillon::PlugDirection;
  volatile std::size_t sum = top.Title().size();
  for (PlugDirection d : {PlugDirection::input, PlugDirection::output}) {
    const std::int32_t count = top.CountAudioPlugs(d);
    for (std::int32_t i = 0; i < count; ++i)
      sum = sum + top.AudioPlugName(d, i).value_or(u"").size();
  }
  for (quillon::HostParameterSource* parameter : top.CollectHostParameters())
    sum = sum + parameter->GetName().size() + parameter->ValueText().size();
  sum = sum + top.SavePatchMemory(false).size() + top.GetProgramName(0).size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  fuzz::SetUpProjectReading();
  // Installed already: embedded files stay in memory, nothing is written to disk.
  ModuleFactory registry;
  registry.SetProjectInstalled();
  test::TestApp app("/nonexistent/quillon-fuzz/Fuzz.so");
  app.UseModuleRegistry(registry);
  CQuillonDocVST document(app);
  try {
    platform::CArchive ar({data, size});
    if (document.Load(ar) && document.GetRootContainer() != nullptr)
      Walk(*document.GetRootContainer());
  } catch (const platform::CArchiveException&) {
  }
  return 0;
}
