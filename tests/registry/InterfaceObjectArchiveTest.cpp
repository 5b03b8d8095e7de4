/*
 * Checks how a pin description is read from an archive, by writing hand-built records and loading
 * them back under a chosen file version. Record lays out the fields in stored order, Load reads
 * one object and passes its ownership to the caller, and the test asks the pin for its values
 * through a FakePlug. Record and Load must be given the same version, since it decides the form of
 * the host control field.
 */
#include <gtest/gtest.h>

#include "engine/module/PinDatatype.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/InterfaceObject.h"
#include "tests/registry/FakePlug.h"
#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

using platform::CArchive;
using platform::CArchiveException;

// An audio input record with flags 0, the host control as the version stores it.
ArchiveObject& Record(ArchiveModel& model, std::int32_t version) {
  auto& o = model.Make("InterfaceObject", 1);
  o.Int32(kDirIn).Wstring(u"Bend").Wstring(u"0").Wstring(u"10,-10,10,-10").UInt32(0);
  // After the datatype these come back as pin index 4, parameter id 7 and parameter field 2.
  o.Int32(kDtAudio).Int32(4).Int32(7).Int32(2);
  if (version >= 120260)
    o.Int32(15);
  else
    o.Wstring(u"Bender");
  return o;
}

// The owner deletes the object that pin points to, so a Loaded must stay alive while its pin is in
// use.
struct Loaded {
  std::unique_ptr<platform::CObject> owner;
  InterfaceObject* pin = nullptr;
};

Loaded Load(const std::vector<std::uint8_t>& bytes, std::int32_t version) {
  // Has to be in force before the object is read, since the reader needs the version to tell a
  // stored name from an id.
  LoadingFileVersionScope scope(version);
  CArchive ar(bytes);
  Loaded loaded;
  loaded.pin = ar.ReadObjectAs<InterfaceObject>();
  ar.Adopt(nullptr, loaded.pin);
  loaded.owner.reset(loaded.pin);
  ar.FinishLoad();
  return loaded;
}

TEST(InterfaceObjectArchive, HostControlIsStoredByNameBefore120260AndByIdFrom) {
  // 120259 and 120260 are the two sides of the change: the name Bender and the number 15 must both
  // come back as 15.
  for (std::int32_t version : {120259, 120260, kCurrentFileVersion}) {
    ArchiveModel model;
    const auto bytes = WriteArchive(&Record(model, version));
    Loaded loaded = Load(bytes, version);
    ASSERT_NE(loaded.pin, nullptr);
    FakePlug plug(*loaded.pin);
    EXPECT_EQ(plug.GetHostControlId(), 15) << version;
    EXPECT_EQ(plug.GetName(), u"Bend");
    EXPECT_EQ(plug.GetDefault(), u"0");
    EXPECT_EQ(plug.GetRange(), (PinRange{10, -10, 10, -10}));
    EXPECT_EQ(plug.GetPinIndex(), 4);
    EXPECT_EQ(plug.GetParameterId(), 7);
    EXPECT_EQ(plug.GetParameterField(), 2);
    EXPECT_EQ(loaded.pin->GetFlags().Bits(), 0u);  // no audio-input rule on load
    EXPECT_EQ(loaded.pin->GetBinding(), nullptr);
    EXPECT_EQ(plug.GetNotes(), u"");
    EXPECT_EQ(loaded.pin->AsObject(), static_cast<platform::CObject*>(loaded.pin));
  }
}

TEST(InterfaceObjectArchive, ATruncatedRecordIsAnEndOfFileError) {
  ArchiveModel model;
  auto bytes = WriteArchive(&Record(model, 120260));
  // A record of this version ends with a 32-bit id, so losing two bytes cuts through a value.
  bytes.resize(bytes.size() - 2);
  try {
    Load(bytes, 120260);
    FAIL() << "no error";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::endOfFile);
  }
}

TEST(InterfaceObjectArchive, DescriptionsAreNeverStored) {
  InterfaceObject pin(PinDescription(u"In", kDirIn, kDtFloat));
  CArchive ar(CArchive::store);
  try {
    pin.Serialize(ar);
    FAIL() << "no error";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::writeOnly);
  }
}

}  // namespace
}  // namespace quillon::test
