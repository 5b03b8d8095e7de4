/*
 * Module types are written as archive bytes and read back here, first one at a time, then as the
 * list a project carries. An ArchiveModel builds the records, WriteArchive or ArchiveWriter turns
 * them into bytes, and a CArchive reads those. For a project, ReadProjectModuleInfos returns the
 * types as a pending set, FinishLoad ends the load, and CommitProjectModuleInfos then hands the
 * set to the registry. That order matters: until the load has ended the archive still owns what it
 * read, so a failure must leave the registry untouched.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/module/PinDatatype.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/ModuleFactory.h"
#include "tools/projectwriter/ArchiveWriter.h"
#include "tools/projectwriter/ModuleTypeRecords.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

using platform::CArchive;
using platform::CArchiveException;

// Adopt with a null owner takes the type out of the archive's keeping, so FinishLoad does not hand
// it back and the returned pointer is its single owner. If the read throws, no unique_ptr exists
// yet and the archive still holds the object.
std::unique_ptr<Module_Info> LoadType(const std::vector<std::uint8_t>& bytes,
                                      std::int32_t version) {
  // The scope stays open until the function returns, so both the read and FinishLoad run under
  // this version.
  LoadingFileVersionScope scope(version);
  CArchive ar(bytes);
  auto* type = ar.ReadObjectAs<Module_Info>();
  ar.Adopt(nullptr, type);
  ar.FinishLoad();
  return std::unique_ptr<Module_Info>(type);
}

TEST(ModuleInfoArchive, FieldsAreGatedOnTheFileVersion) {
  struct Case {
    std::int32_t version;
    bool names, help, parameterNames;
  };
  // The cases stand in pairs on both sides of a limit: names start at 118000, the help text at
  // 119070 and parameter names at 119082. For instance, 119069 must leave the help text empty and
  // 119070 must fill it.
  const Case cases[] = {{117999, false, false, false}, {118000, true, false, false},
                        {119069, true, false, false},  {119070, true, true, false},
                        {119081, true, true, false},   {119082, true, true, true}};
  for (const Case& c : cases) {
    ArchiveModel model;
    // One version shapes both the record and the read. If they differed, the reader would expect
    // fields that were not written, or miss some that were.
    auto type = LoadType(WriteArchive(&ModuleTypeRecord(model, c.version)), c.version);
    ASSERT_NE(type, nullptr) << c.version;
    EXPECT_EQ(type->Id(), u"Ext");
    // 0x180 is the structure view 0x100 plus the panel view 0x80. A type read from an archive does
    // not gain the built-in bit 0x1000 that the constructor with an id adds.
    EXPECT_EQ(type->GetModuleFlags().Bits(), 0x180);
    EXPECT_FALSE(type->IsRegistered());
    EXPECT_TRUE(type->IsAvailable());
    EXPECT_EQ(type->Name(), c.names ? u"Name" : u"") << c.version;
    EXPECT_EQ(type->Category(), c.names ? u"Category" : u"") << c.version;
    EXPECT_EQ(type->HelpUrl(), c.help ? u"help.htm" : u"") << c.version;
    ASSERT_EQ(type->Plugs().size(), 2u);
    EXPECT_EQ(type->FindPlug(1)->NameRef(), u"B");
    ASSERT_EQ(type->GuiPlugs().size(), 1u);
    EXPECT_EQ(type->FindGuiPlug(0)->NameRef(), u"G");
    ASSERT_EQ(type->Parameters().size(), 2u);
    // The lookup goes by parameter id, not by position: 3 is found although the list has two
    // entries.
    const ParameterDescription* p = type->FindParameter(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->datatype, kDtInt);
    EXPECT_EQ(p->flags.Bits(), 0x20000);
    EXPECT_EQ(p->automation, -1);
    EXPECT_EQ(p->name, c.parameterNames ? u"P3" : u"") << c.version;
  }
}

TEST(ModuleInfoArchive, DamagedCountsAreArchiveErrors) {
  for (std::int32_t count : {-1, 100000}) {
    ArchiveModel model;
    auto& o = model.Make("Module_Info", 1);
    // The pin count follows the id, three numbers and three texts, and the record ends right after
    // it. So -1 is no possible size, and 100000 promises pins that the bytes cannot hold.
    o.Wstring(u"X").Int32(0).Int32(0).Int32(0).Wstring(u"").Wstring(u"").Wstring(u"").Int32(count);
    EXPECT_THROW(LoadType(WriteArchive(&o), kCurrentFileVersion), CArchiveException) << count;
  }
}

// The type keeps the first pin of an index; the second goes back to the loader, which owns it.
TEST(ModuleInfoArchive, SecondPinOfAnIndexStaysWithTheArchive) {
  // LoadType drops the result of FinishLoad, and that result is what matters here, so the steps
  // are written out.
  ArchiveModel model;
  auto& o = model.Make("Module_Info", 1);
  o.Wstring(u"X").Int32(0).Int32(0).Int32(0).Wstring(u"").Wstring(u"").Wstring(u"");
  o.Int32(2).Ref(&PinRecord(model, kCurrentFileVersion, 4, u"First"));
  o.Ref(&PinRecord(model, kCurrentFileVersion, 4, u"Second"));
  // These zeros are the counts of the two lists after the pins, which leaves both empty.
  o.Int32(0).Int32(0);
  const auto bytes = WriteArchive(&o);
  CArchive ar(bytes);
  auto* type = ar.ReadObjectAs<Module_Info>();
  ar.Adopt(nullptr, type);
  // Ownership is taken before FinishLoad and the assertions, since either can leave the function
  // early and would otherwise leak the type.
  std::unique_ptr<Module_Info> owned(type);
  const auto handedBack = ar.FinishLoad();
  ASSERT_EQ(handedBack.size(), 1u);
  // The cast is unchecked. It holds because the size was asserted first and the one object left
  // over is a pin record.
  EXPECT_EQ(static_cast<InterfaceObject*>(handedBack[0].get())->NameRef(), u"Second");
  ASSERT_EQ(type->Plugs().size(), 1u);
  EXPECT_EQ(type->FindPlug(4)->NameRef(), u"First");
}

TEST(ModuleInfoArchive, TypesAreNeverStored) {
  Module_Info type(u"X");
  CArchive ar(CArchive::store);
  // EXPECT_THROW could not look at the cause, so the exception is caught by hand; FAIL covers the
  // case where Serialize returns normally.
  try {
    type.Serialize(ar);
    FAIL() << "no error";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::writeOnly);
  }
}

// The project's list of types: a new id becomes the registered type, a taken one waits for the
// pruning, which drops it since no library of it is loaded.
TEST(ProjectModuleInfos, NewIdsAreRegisteredTakenOnesPrunedAfterTheLoad) {
  ModuleFactory registry;
  // The pointer is kept to show later that the object itself survived, not just some type with the
  // same id.
  Module_Info* builtin = registry.FindOrCreateInfo(u"Taken");
  ArchiveModel model;
  ArchiveWriter writer;
  writer.WriteObject(&ModuleTypeRecord(model, kCurrentFileVersion, u"Fresh"));
  writer.WriteObject(&ModuleTypeRecord(model, kCurrentFileVersion, u"Taken"));
  // A null object marks the end of the list.
  writer.WriteObject(nullptr);
  const auto bytes = writer.TakeBytes();

  CArchive ar(bytes);
  // The read is static and knows no registry; the types exist just in the pending set until the
  // commit.
  auto pending = ModuleFactory::ReadProjectModuleInfos(ar);
  EXPECT_EQ(registry.FindInfo(u"Fresh"), nullptr);  // nothing registered before the load ends
  // An empty result means each object read has found an owner.
  EXPECT_TRUE(ar.FinishLoad().empty());
  registry.CommitProjectModuleInfos(std::move(pending));
  Module_Info* fresh = registry.FindInfo(u"Fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->IsRegistered());
  EXPECT_EQ(fresh->Plugs().size(), 2u);
  EXPECT_EQ(registry.FindInfo(u"Taken"), builtin);
  ASSERT_EQ(registry.ProjectTypes().size(), 1u);
  // The type with the taken id is kept aside, unregistered, so lookups by id still give the
  // built-in one.
  EXPECT_FALSE(registry.ProjectTypes()[0]->IsRegistered());

  registry.PruneProjectModuleInfos();
  EXPECT_TRUE(registry.ProjectTypes().empty());
  EXPECT_EQ(registry.FindInfo(u"Fresh"), fresh);
}

// What the registry holds, by id and object, to compare before and after a load.
std::vector<std::pair<std::u16string, const Module_Info*>> Snapshot(const ModuleFactory& registry) {
  std::vector<std::pair<std::u16string, const Module_Info*>> out;
  for (const auto& [id, type] : registry.Types()) out.emplace_back(id, type.get());
  // The prefix keeps a type set aside distinct from a registered one of the same id. Addresses are
  // compared too, so a replaced object shows up even if its id is unchanged.
  for (const auto& type : registry.ProjectTypes())
    out.emplace_back(u"(aside) " + type->Id(), type.get());
  return out;
}

// A project load that fails anywhere, inside the type list or after it, registers nothing: the
// archive frees what it read, so a registered type would be a dangling pointer shared by every
// plug-in instance of the process.
TEST(ProjectModuleInfos, AFailedLoadLeavesTheRegistryAsItWas) {
  struct Case {
    const char* name;
    std::function<void(ArchiveModel&, ArchiveWriter&)> write;
  };
  // Both records are complete, one with a new id and one with a taken id, so each failure strikes
  // after types of both sorts were read. No null is written, which is why this alone serves as the
  // case of the unfinished list.
  auto two = [](ArchiveModel& m, ArchiveWriter& w) {
    w.WriteObject(&ModuleTypeRecord(m, kCurrentFileVersion, u"First"));
    w.WriteObject(&ModuleTypeRecord(m, kCurrentFileVersion, u"Taken"));
  };
  const Case cases[] = {
      {"back-reference to a class record",
       [&](ArchiveModel& m, ArchiveWriter& w) {
         two(m, w);
         w.WriteTag(0x0001);  // "01 00": id 1 names the class record of Module_Info
       }},
      {"truncated third record",
       [&](ArchiveModel& m, ArchiveWriter& w) {
         two(m, w);
         // The record stops after the id and one number, so the reader runs out of bytes in the
         // middle of a type.
         w.WriteObject(&m.Make("Module_Info").Wstring(u"Third").Int32(0));
       }},
      {"a pin where a type belongs",
       [&](ArchiveModel& m, ArchiveWriter& w) {
         two(m, w);
         w.WriteObject(&PinRecord(m, kCurrentFileVersion, 0, u"P"));
       }},
      {"damaged pin count",
       [&](ArchiveModel& m, ArchiveWriter& w) {
         two(m, w);
         w.WriteObject(&m.Make("Module_Info")
                            .Wstring(u"X")
                            .Int32(0)
                            .Int32(0)
                            .Int32(0)
                            .Wstring(u"")
                            .Wstring(u"")
                            .Wstring(u"")
                            .Int32(-5));
       }},
      {"list ends without its null", two},
  };
  for (const Case& c : cases) {
    ModuleFactory registry;
    registry.FindOrCreateInfo(u"Taken");
    // A type that no record mentions, to show that the failure leaves unrelated entries alone as
    // well.
    registry.FindOrCreateInfo(u"Other");
    const auto before = Snapshot(registry);
    ArchiveModel model;
    ArchiveWriter writer;
    c.write(model, writer);
    const auto bytes = writer.TakeBytes();
    {
      // The inner block destroys the archive before the registry is compared, so a type wrongly
      // registered would already be freed by then.
      CArchive ar(bytes);
      // The read is the argument of the commit, so its exception leaves before the commit is
      // entered.
      EXPECT_THROW(registry.CommitProjectModuleInfos(ModuleFactory::ReadProjectModuleInfos(ar)),
                   CArchiveException)
          << c.name;
    }
    EXPECT_EQ(Snapshot(registry), before) << c.name;
    EXPECT_NE(registry.FindInfo(u"Taken"), nullptr);  // still readable after the archive went
  }
}

// The list itself reads cleanly but a later part of the project is damaged: the caller never
// commits, and the archive frees the types it read.
TEST(ProjectModuleInfos, TypesReadBeforeALaterFailureAreNeverCommitted) {
  ModuleFactory registry;
  const auto before = Snapshot(registry);
  ArchiveModel model;
  ArchiveWriter writer;
  writer.WriteObject(&ModuleTypeRecord(model, kCurrentFileVersion, u"Fresh"));
  writer.WriteObject(nullptr);
  writer.WriteTag(0x0001);  // the project's next object: a class id
  const auto bytes = writer.TakeBytes();
  try {
    CArchive ar(bytes);
    auto pending = ModuleFactory::ReadProjectModuleInfos(ar);
    EXPECT_EQ(pending.types.size(), 1u);
    // The class id is no valid object, so this read throws and the two calls after it are not
    // reached. Unwinding destroys the pending set and the archive before the comparison below.
    ar.ReadObject();
    ar.FinishLoad();
    registry.CommitProjectModuleInfos(std::move(pending));
    FAIL() << "no error";
  } catch (const CArchiveException&) {
  }
  EXPECT_EQ(Snapshot(registry), before);
}

}  // namespace
}  // namespace quillon::test
