/*
 * Builds small archives in memory with the project writer and reads them back as CDocOb records,
 * checking the field layout on both sides of file version 110001 and the cause raised for damaged
 * input. The bytes come from an ArchiveModel through Write, and a LoadingFileVersionScope sets the
 * version the reading code sees, so it must be alive before an object is read. Reading a module
 * type also needs the registry link, which a TestModuleRegistry installs for its lifetime.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/docob/CDocOb.h"
#include "document/docob/ModuleTypeLink.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "tests/document/DocumentFakes.h"
#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon {
namespace {

using platform::CArchive;
using platform::CArchiveException;
using projectwriter::ArchiveModel;
using projectwriter::ArchiveObject;
using projectwriter::ArchiveWriter;
using test::TestModuleRegistry;

// The callback runs after the last object, so whatever it writes lies directly behind the records
// in the stream.
std::vector<std::uint8_t> Write(std::initializer_list<const ArchiveObject*> objects,
                                std::function<void(CArchive&)> after = {}) {
  ArchiveWriter writer;
  for (const ArchiveObject* object : objects) writer.WriteObject(object);
  if (after) after(writer.Archive());
  return writer.TakeBytes();
}

TEST(CDocObRecordTest, FromVersion110001ModuleTypeAndHandleAreReadAndTheTypeIsShared) {
  TestModuleRegistry registry;
  ArchiveModel model;
  // A record is a module type reference followed by an int32 handle. The first two refer to one
  // type object, so loading must yield one shared pointer and not two equal copies; the third
  // stores a null reference.
  auto& type = model.Make("TestModuleType").Wstring(u"QN Oscillator").Int32(0x180);
  auto& first = model.Make("CDocOb").Ref(&type).Int32(42);
  auto& second = model.Make("CDocOb").Ref(&type).Int32(43);
  auto& untyped = model.Make("CDocOb").Null().Int32(44);
  const auto bytes = Write({&first, &second, &untyped});

  LoadingFileVersionScope version(110001);
  CArchive ar(bytes);
  auto* a = ar.ReadObjectAs<CDocOb>();
  auto* b = ar.ReadObjectAs<CDocOb>();
  auto* c = ar.ReadObjectAs<CDocOb>();
  const auto loaded = ar.FinishLoad();
  // Nothing left over shows that each record took exactly its own fields; a field too many or too
  // few would also shift the handles after it.
  EXPECT_EQ(ar.Remaining(), 0u);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->GetHandle(), 42);
  EXPECT_EQ(b->GetHandle(), 43);
  EXPECT_EQ(c->GetHandle(), 44);
  ASSERT_NE(a->GetModuleType(), nullptr);
  EXPECT_EQ(a->GetModuleType(), b->GetModuleType());
  EXPECT_EQ(TestModuleRegistry::Clear(a->GetModuleType())->id, u"QN Oscillator");
  EXPECT_EQ(a->GetModuleFlags().Bits(), 0x180);
  EXPECT_EQ(c->GetModuleType(), nullptr);
}

TEST(CDocObRecordTest, BeforeVersion110001NothingIsRead) {
  TestModuleRegistry registry;
  ArchiveModel model;
  auto& object = model.Make("CDocOb");
  // The marker stands where a module type and handle would be in a newer file. If the object read
  // even one byte too many, the value read back would differ.
  constexpr std::int32_t kNextField = 0x5A5A1234;
  const auto bytes = Write({&object}, [](CArchive& ar) { ar << kNextField; });

  // This is the last version number below the limit, so the test pins the comparison itself.
  LoadingFileVersionScope version(110000);
  CArchive ar(bytes);
  auto* read = ar.ReadObjectAs<CDocOb>();
  std::int32_t next = 0;
  ar >> next;
  const auto loaded = ar.FinishLoad();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(next, kNextField);
  EXPECT_EQ(read->GetHandle(), UniqueSnowflake::kUnassigned);
  EXPECT_EQ(read->GetModuleType(), nullptr);
}

// Returns none when the read succeeds, so a case that wrongly loads shows up as a mismatch of
// causes.
CArchiveException::Cause ReadFailure(const std::vector<std::uint8_t>& bytes) {
  try {
    CArchive ar(bytes);
    ar.ReadObjectAs<CDocOb>();
  } catch (const CArchiveException& e) {
    return e.GetCause();
  }
  return CArchiveException::none;
}

TEST(CDocObRecordTest, DamagedRecordsRaiseTheArchiveError) {
  TestModuleRegistry registry;
  LoadingFileVersionScope version(110001);
  ArchiveModel model;
  // This object loads well by itself but has the wrong class for a module type reference, whereas
  // the next one names a class the archive cannot create.
  auto& notAType = model.Make("CDocOb").Null().Int32(1);
  auto& unknownClass = model.Make("Module_Info").Wstring(u"x");
  struct Case {
    const char* what;
    const ArchiveObject& record;
    CArchiveException::Cause cause;
  };
  // The last two cases end too early: two bytes where the handle needs four, then no handle bytes
  // at all. The type reference is null in both, so only the handle can fail.
  const Case cases[] = {
      {"module type of another class", model.Make("CDocOb").Ref(&notAType).Int32(7),
       CArchiveException::badClass},
      {"module type of an unknown class", model.Make("CDocOb").Ref(&unknownClass).Int32(7),
       CArchiveException::badClass},
      {"handle cut short", model.Make("CDocOb").Null().Int16(7), CArchiveException::endOfFile},
      {"no handle", model.Make("CDocOb").Null(), CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadFailure(Write({&c.record})), c.cause);
  }
}

TEST(CDocObRecordTest, WithoutARegistryLinkAModuleTypeCannotBeRead) {
  SetModuleTypeLink(nullptr);  // an earlier test's fixture may have left the registry's
  LoadingFileVersionScope version(110001);
  ArchiveModel model;
  // The type reference is null, and the same layout loads in the first test, so the error comes
  // from the absent link and not from the data.
  auto& record = model.Make("CDocOb").Null().Int32(7);
  EXPECT_EQ(ReadFailure(Write({&record})), CArchiveException::badClass);
}

TEST(CDocObRecordTest, StoringArchiveFailsAtTheFirstField) {
  TestModuleRegistry registry;
  LoadingFileVersionScope version(110001);
  // The object's Serialize only reads, so an archive opened for storing must be refused with
  // writeOnly before a field is touched.
  CArchive ar(CArchive::store);
  CDocOb object;
  try {
    object.Serialize(ar);
    FAIL() << "a storing archive was read";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::writeOnly);
  }
}

}  // namespace
}  // namespace quillon
