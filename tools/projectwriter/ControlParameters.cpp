/*
 * Describes one record that lists the stored controls as float parameters, then optionally the
 * polyphony as an integer parameter. The fields go out in exactly the order of these calls. Each
 * parameter takes the next value of the caller's `handle`, which is left at the first unused one.
 */
#include "tools/projectwriter/ControlParameters.h"

namespace quillon::projectwriter {

ArchiveObject& ControlParameters(ArchiveModel& model, const std::vector<StoredControl>& controls,
                                 std::int32_t& handle, const StoredPolyphony& polyphony) {
  constexpr std::int32_t kFloatParameter = 6, kIntParameter = 8, kPrograms = 128, kFloatSize = 4,
                         kIntSize = 4, kPolyphonyControl = 21, kDefaultPolyphony = 6;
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
    // The count is fixed at 128, each value preceded by its size. A list of three programs is
    // padded with 0.0 from the fourth on, and entries past 128 are dropped.
    for (std::int32_t p = 0; p < kPrograms; ++p)
      o.Int32(kFloatSize)
          .Float(p < static_cast<std::int32_t>(c.programs.size()) ? c.programs[p] : 0.0f);
    o.Float(c.minimum).Float(c.maximum);
  }
  // Without a structure no parameter is written and no handle is used up.
  if (polyphony.structure != nullptr) {
    const std::int32_t id = handle++;
    o.Int32(kIntParameter).Int32(id).Null().Wstring(u"Polyphony").Bool(false).Int32(-1);
    o.Wstring(u"").Bool(true).Byte(0).Int32(kPolyphonyControl).Int32(-1).Bool(true);
    o.Wstring(u"Polyphony").Int32(id).Ref(polyphony.structure).Int32(0).Bool(false).Bool(false);
    o.Int32(1).Int32(kPrograms);
    for (std::int32_t p = 0; p < kPrograms; ++p)
      o.Int32(kIntSize).Int32(p < static_cast<std::int32_t>(polyphony.programs.size())
                                  ? polyphony.programs[p]
                                  : kDefaultPolyphony);
    o.Int32(1).Int32(128);
  }
  // Stands where the kind of another parameter (6 or 8) would, and so ends the list, which has no
  // count in front.
  o.Int32(-1);
  return o;
}

}  // namespace quillon::projectwriter
