// libFuzzer target: a project's document tree through the real document classes and the real
// module registry, as the plug-in loads it: an int32 file version, then the root structure and
// the module-type list. A refusal (an archive error) is an expected outcome; a crash, a
// sanitizer report or a leak is a fault.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "document/docob/IDocument.h"
#include "document/docob/RegistryModuleTypeLink.h"
#include "document/loader/ProjectTree.h"
#include "document/plugs/CPlug4.h"
#include "engine/handles/HandleRegistry.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/PlugDocumentServices.h"

namespace {

class FuzzDocument final : public quillon::IDocument {
 public:
  quillon::HandleRegistry& GetHandleRegistry() override { return registry; }
  void AddIdleClient(quillon::IdleClient*) override {}
  void RemoveIdleClient(quillon::IdleClient*) override {}
  quillon::HandleRegistry registry{1};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  if (size < 4) return 0;
  std::int32_t version = 0;
  std::memcpy(&version, data, 4);
  // The shell refuses other versions before any object is read.
  if (version < 80 || version > kCurrentFileVersion) return 0;
  InstallRegistryModuleTypeLink();
  PlugDocumentServices::Install(&DocumentPlugServices());
  FuzzDocument document;
  LoadingFileVersionScope scope(version);
  try {
    platform::CArchive ar({data + 4, size - 4});
    ProjectTree tree = ProjectTree::Load(ar, document);
  } catch (const platform::CArchiveException&) {
  }
  return 0;
}
