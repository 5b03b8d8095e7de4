#include "tools/projectwriter/ControlParameters.h"

namespace quillon::projectwriter {

ArchiveObject& ControlParameters(ArchiveModel& model, const std::vector<StoredControl>& controls,
                                 std::int32_t& handle) {
  constexpr std::int32_t kFloatParameter = 6, kPrograms = 128, kFloatSize = 4;
  ArchiveObject& o = model.Make("CPatchManager");
  o.Int32(0).Int32(-1).Int32(0);  // program 0, every MIDI channel, no program names
  for (const StoredControl& c : controls) {
    const std::int32_t id = handle++;
    o.Int32(kFloatParameter)
        .Int32(id)
        .Null()
        .Wstring(c.owner->title)
        .Bool(false)
        .Int32(c.automation);
    o.Wstring(u"").Bool(false).Byte(0).Int32(-1).Int32(-1).Bool(true).Wstring(u"");
    o.Int32(id).Ref(c.owner->record).Int32(0).Bool(false).Bool(false).Int32(1).Int32(kPrograms);
    for (std::int32_t p = 0; p < kPrograms; ++p)
      o.Int32(kFloatSize)
          .Float(p < static_cast<std::int32_t>(c.programs.size()) ? c.programs[p] : 0.0f);
    o.Float(c.minimum).Float(c.maximum);
  }
  o.Int32(-1);
  return o;
}

}  // namespace quillon::projectwriter
