// Damaged projects are refused whole with a clear message: nothing of them stays in the module
// registry, the document's handle registry or memory (the sanitizer build checks the last), and
// the file version is current again.
#include <gtest/gtest.h>

#include "platform/archive/CArchiveException.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/ModuleFactory.h"
#include "tests/document/loader/ProjectFixture.h"
#include "tests/support/DamagedProjects.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kV = kCurrentFileVersion;

TEST(DamagedProject, IsRefusedWholeAndLeavesNothingBehind) {
  for (const DamagedProject& damage : DamagedProjects()) {
    SCOPED_TRACE(damage.name);
    const std::vector<std::uint8_t> bytes = damage.write();
    ProjectFixture f;
    // The factory is shared by the whole process and may hold types from elsewhere, so sizes are
    // compared with those before the load and not with zero.
    const std::size_t types = ModuleFactory::Instance().Types().size();
    const std::size_t keptAside = ModuleFactory::Instance().ProjectTypes().size();
    // Caught by hand because the message matters too: what() has to contain the text given for
    // this kind of damage, which EXPECT_THROW would not check.
    try {
      f.Load(bytes, kV);
      ADD_FAILURE() << "loaded";
    } catch (const platform::CArchiveException& e) {
      EXPECT_NE(std::string(e.what()).find(damage.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(f.tree.Root(), nullptr);
    EXPECT_EQ(ModuleFactory::Instance().Types().size(), types);
    EXPECT_EQ(ModuleFactory::Instance().ProjectTypes().size(), keptAside);
    EXPECT_EQ(f.document.registry.Size(), 0u);
    // The version in force during a load is shared state, so a load that ends in an exception has
    // to put it back as well.
    EXPECT_EQ(LoadingFileVersion(), kCurrentFileVersion);
  }
}

TEST(DamagedProject, AProjectTypeOfANewIdIsRegisteredOnlyWithASoundProject) {
  // The two projects use different type names. With one name, the type registered by the sound
  // project would still be found after the damaged one was refused.
  auto project = [](bool damaged) {
    DocumentRecords r(kV);
    auto& fresh = r.Type(damaged ? u"Fresh Type Damaged" : u"Fresh Type", 0x100, SourcePins());
    auto& root = r.Structure(u"Main", 1);
    auto& m = r.Module(fresh, u"F", 2);
    // Apart from the type name, this count is the sole difference between the two projects, so it
    // alone makes the second load throw.
    if (damaged) m.plugCount = 50;
    r.AddChild(root, m.record);
    return r.WriteTree(root);
  };
  ProjectFixture good;
  good.Load(project(false), kV);
  EXPECT_NE(ModuleFactory::Instance().FindInfo(u"Fresh Type"), nullptr);
  // Compares pointers: the loaded module has to use the registered entry itself, not a copy of it.
  EXPECT_EQ(good.Find(u"F")->GetModuleType(), ModuleFactory::Instance().FindInfo(u"Fresh Type"));
  ProjectFixture bad;
  EXPECT_THROW(bad.Load(project(true), kV), platform::CArchiveException);
  EXPECT_EQ(ModuleFactory::Instance().FindInfo(u"Fresh Type Damaged"), nullptr);
}

}  // namespace
}  // namespace quillon::test
