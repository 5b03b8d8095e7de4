/*
 * Builds stored patch managers for tests by appending fields to a new archive object. Each chained
 * call writes the next field, so the order and type of the calls are the record's layout. The
 * caller's model makes the object, and the returned reference is to that same object.
 */
#include "tests/support/PatchManagerRecord.h"

namespace quillon::test {

ArchiveObject& PatchManagerRecord(ArchiveModel& model, const ArchiveObject* owner,
                                  const ArchiveObject* programOwner) {
  constexpr std::int32_t kCutoff = kRecordCutoffHandle;
  ArchiveObject& o = model.Make("CPatchManager");
  o.Int32(1).Int32(-1).Int32(1).Int32(1).Wstring(u"Second");
  o.Int32(6).Int32(kCutoff).Null().Wstring(u"Cutoff").Bool(false).Int32(-1).Wstring(u"");
  o.Bool(false).Byte(0).Int32(-1).Int32(-1).Bool(true).Wstring(u"").Int32(kCutoff).Ref(owner);
  o.Int32(0).Bool(false).Bool(false).Int32(1).Int32(128);
  // Each patch is a byte length, 4 for a float, and its value: program 3 holds 0.75 and program
  // 127 holds 31.75. The loop count matches the 128 written just before.
  for (std::int32_t p = 0; p < 128; ++p) o.Int32(4).Float(0.25f * static_cast<float>(p));
  o.Float(0.0f).Float(100.0f);
  if (programOwner != nullptr) {
    constexpr std::int32_t kProgramClass = 25, kProgramControl = 3, kProgramHandle = 32;
    o.Int32(kProgramClass).Int32(kProgramHandle).Null().Wstring(u"Program").Bool(true).Int32(-1);
    o.Wstring(u"").Bool(false).Byte(0).Int32(kProgramControl).Int32(-1).Bool(false);
    o.Wstring(u"Program").Int32(kProgramHandle).Ref(programOwner);
    o.Int32(-1).Bool(false).Bool(false).Int32(1).Int32(1);
  }
  // Stands where the next parameter's leading number would be, and so ends the list.
  o.Int32(-1);
  return o;
}

ArchiveObject& TextParameterRecord(ArchiveModel& model, const ArchiveObject* owner,
                                   std::int32_t handle, const std::u16string& name,
                                   const std::u16string& text, const std::u16string& extension) {
  constexpr std::int32_t kText = 1;
  ArchiveObject& o = model.Make("CPatchManager");
  o.Int32(0).Int32(-1).Int32(0);  // program 0, every MIDI channel, default program names
  o.Int32(kText).Int32(handle).Null().Wstring(name).Bool(true).Int32(-1).Wstring(u"");
  o.Bool(true).Byte(0).Int32(-1).Int32(-1).Bool(true).Wstring(u"").Int32(handle).Ref(owner);
  o.Int32(0).Bool(false).Bool(false).Int32(1).Int32(1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // The length is in bytes, two for each UTF-16 unit: "abc" writes 6 and then six bytes, with no
  // terminator.
  o.Int32(static_cast<std::int32_t>(text.size() * 2)).Bytes({bytes, bytes + text.size() * 2});
  o.Wstring(extension).Int32(-1);
  return o;
}

}  // namespace quillon::test
