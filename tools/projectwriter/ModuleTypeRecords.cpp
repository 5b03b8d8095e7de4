/*
 * Makes type and pin records whose fields are appended at once, not in a later fill, so a caller
 * can add a derived kind's fields to the returned record straight away.
 */
#include "tools/projectwriter/ModuleTypeRecords.h"

#include "engine/module/PinDatatype.h"

namespace quillon::projectwriter {

ArchiveObject& PinRecord(ArchiveModel& model, std::int32_t version, std::int32_t index,
                         std::u16string name) {
  auto& o = model.Make("InterfaceObject", 1);
  o.Int32(kDirIn).Wstring(std::move(name)).Wstring(u"0").Wstring(u"").UInt32(0);
  o.Int32(kDtFloat).Int32(index).Int32(-1).Int32(0);
  if (version >= 120260)
    o.Int32(-1);
  else
    o.Wstring(u"");
  return o;
}

ArchiveObject& ModuleTypeRecord(ArchiveModel& model, std::int32_t version, std::u16string id,
                                std::string className) {
  auto& o = model.Make(std::move(className), 1);
  o.Wstring(std::move(id)).Int32(0).Int32(0).Int32(0x180);
  if (version >= 118000) o.Wstring(u"Name").Wstring(u"Category");
  if (version >= 119070) o.Wstring(u"help.htm");
  o.Int32(2).Ref(&PinRecord(model, version, 0, u"A")).Ref(&PinRecord(model, version, 1, u"B"));
  o.Int32(1).Ref(&PinRecord(model, version, 0, u"G"));
  o.Int32(2);
  // The ids are out of order and have a gap, so position and id differ: the first parameter is 7.
  // From 119082 each has a name built from its digit, "P7" and "P3", which works for ids 0 to 9
  // only.
  for (std::int32_t parameter : {7, 3}) {
    o.Int32(parameter).Int32(kDtInt).Int32(0x20000);
    if (version >= 119082)
      o.Wstring(u"P" + std::u16string(1, static_cast<char16_t>(u'0' + parameter)));
  }
  return o;
}

}  // namespace quillon::projectwriter
