/*
 * Copies a registered module type's pins and flags into a project's records and builds panel
 * controls on them; AddControl gets its type through RegisteredType, which looks it up in the
 * shared ModuleFactory.
 */
#include "tests/plugin/support/RegisteredTypes.h"

#include <gtest/gtest.h>

#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"

namespace quillon::test {

TypeRecord& RegisteredType(DocumentRecords& r, const std::u16string& id) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(id);
  // An unknown id fails the test but goes on: the record gets no pins and flags 0.
  EXPECT_NE(type, nullptr) << platform::Utf16ToUtf8(id);
  std::vector<PinLayout> pins;
  if (type)
    for (const auto& [index, pin] : type->Plugs())
      pins.push_back({pin->NameRef(), pin->GetDirection(), pin->GetDatatype(),
                      pin->GetFlags().Bits(), pin->DefaultRef()});
  return r.Type(id, type ? static_cast<std::int32_t>(type->GetModuleFlags().Bits()) : 0, pins);
}

ModuleRecord& AddControl(PlayThroughParts& p, const std::u16string& id,
                         const std::string& className, const platform::RECT& at) {
  ModuleRecord& m = p.r.Module(RegisteredType(p.r, id), id, p.handle++, className);
  // `at` is captured by value, so the caller's rectangle need not outlive this call.
  m.classFields = [at](ArchiveObject& o) { o.Rect(at.left, at.top, at.right, at.bottom); };
  p.r.AddChild(p.top, m.record);
  return m;
}

}  // namespace quillon::test
