/*
 * Checks one registered module type against its expected table, the flags first, then each pin by
 * index, then that no pin follows the last, and ends early only where the type or a pin is
 * missing, since the code after that dereferences the pointer.
 */
#include "tests/modules/PinTables.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/module/PinDescription.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info.h"

namespace quillon::test {

void ExpectPinTable(const Table& t) {
  const std::string id = platform::Utf16ToUtf8(t.id);
  Module_Info* type = ModuleFactory::Instance().FindInfo(t.id);
  // ASSERT leaves only this function, so a caller's loop goes on to its next table.
  ASSERT_NE(type, nullptr) << id;
  EXPECT_EQ(type->GetModuleFlags().Bits(), t.flags) << id;
  for (std::size_t i = 0; i < t.pins.size(); ++i) {
    const Pin& want = t.pins[i];
    const PinDescription* pin = type->PinAt(i);
    ASSERT_NE(pin, nullptr) << id << " pin " << i;
    EXPECT_EQ(pin->NameRef(), want.name) << id << " pin " << i;
    EXPECT_EQ(pin->GetDirection(), want.direction) << id << " pin " << i;
    EXPECT_EQ(pin->GetDatatype(), want.datatype) << id << " pin " << i;
    EXPECT_EQ(pin->DefaultRef(), want.defaultText) << id << " pin " << i;
    EXPECT_EQ(pin->MetadataRef(), want.metadata) << id << " pin " << i;
    EXPECT_EQ(pin->GetFlags().Bits(), want.flags) << id << " pin " << i;
    if (want.notes) {
      EXPECT_EQ(pin->NotesRef(), want.notes) << id << " pin " << i;
    }
  }
  // Indices start at 0, so a table of 4 pins expects null at index 4.
  EXPECT_EQ(type->PinAt(t.pins.size()), nullptr) << id << " has more pins";
}

}  // namespace quillon::test
