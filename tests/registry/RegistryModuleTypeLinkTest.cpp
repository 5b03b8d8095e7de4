/*
 * Checks how a module type read from an archive is matched by id to the factory's registered type,
 * through a link the fixture installs before each test and clears afterwards.
 */
#include <gtest/gtest.h>

#include "document/docob/ModuleTypeLink.h"
#include "document/docob/RegistryModuleTypeLink.h"
#include "platform/archive/CArchive.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info3.h"
#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

class RegistryModuleTypeLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallRegistryModuleTypeLink(); }
  // The link is global state, so leaving it installed would carry it into tests that run later in
  // the same process.
  void TearDown() override { SetModuleTypeLink(nullptr); }
};

// A document's stored type resolves to the registered type of the same id.
TEST_F(RegistryModuleTypeLinkTest, StoredTypeResolvesToTheRegisteredOne) {
  ArchiveModel model;
  auto& stored = model.Make("Module_Info", 1);
  stored.Wstring(u"Oscillator").Int32(0).Int32(0).Int32(0).Wstring(u"").Wstring(u"").Wstring(u"");
  stored.Int32(0).Int32(0).Int32(0);
  const auto bytes = WriteArchive(&stored);
  platform::CArchive ar(bytes);
  Module_Info* read = ReadModuleTypeReference(ar);
  ASSERT_NE(read, nullptr);
  ar.Adopt(nullptr, read);
  std::unique_ptr<Module_Info> owned(read);
  ar.FinishLoad();

  // The stored copy has flags 0 and the registered type 0x1100, so the two checks show that
  // resolving switches to the factory's object instead of returning the one read.
  EXPECT_EQ(ModuleTypeFlags(read).Bits(), 0);
  Module_Info* registered = ResolveModuleType(read);
  EXPECT_EQ(registered, ModuleFactory::Instance().FindInfo(u"Oscillator"));
  EXPECT_EQ(ModuleTypeFlags(registered).Bits(), 0x1100);
}

TEST_F(RegistryModuleTypeLinkTest, UnknownIdsAndOtherObjectsAreNoTypes) {
  Module_Info unknown(u"QN Voice Mute");
  EXPECT_EQ(ResolveModuleType(&unknown), nullptr);
  EXPECT_EQ(ResolveModuleType(nullptr), nullptr);
  // A class derived from Module_Info still counts as a module type and comes back as the same
  // object, while a pin gives null.
  Module_Info3_internal derived(u"Derived");
  EXPECT_EQ(RegistryModuleTypeLink().AsModuleInfo(derived), &derived);
  InterfaceObject pin(PinDescription(u"In", kDirIn, kDtFloat));
  EXPECT_EQ(RegistryModuleTypeLink().AsModuleInfo(pin), nullptr);
  EXPECT_EQ(GetModuleTypeLink(), &RegistryModuleTypeLink());
}

}  // namespace
}  // namespace quillon::test
