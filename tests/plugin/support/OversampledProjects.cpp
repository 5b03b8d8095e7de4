/*
 * Writes a structure that wraps a given module behind an IO module, and the patch parameters that
 * make it oversample. AddOversampledStructure builds the structure, wires the audio through it and
 * stores the settings in the top structure's patch manager. WithOversampledStructure packages this
 * as an addition to a play-through project, supplies the inner module and connects the outer plugs
 * to the host's input and to "After".
 */
#include "tests/plugin/support/OversampledProjects.h"

#include <vector>

namespace quillon::test {

namespace {

constexpr std::int32_t kAudio = 5;

// The settings as the editor makes them: persistent enum parameters with one value for every
// program, private unless asked, named after the host control ("Oversampling Filter Poles" for
// the filter), with the controls' lists.
ArchiveObject& OversamplingSettings(ArchiveModel& model, const ArchiveObject* structure,
                                    std::int32_t rate, std::int32_t filter, bool publicRate) {
  constexpr std::int32_t kEnumParameter = 0, kFirstHandle = 90;
  struct Setting {
    std::int32_t hostControl;
    const char16_t *name, *hostName, *list;
    std::int32_t value;
  };
  ArchiveObject& o = model.Make("CPatchManager");
  o.Int32(0).Int32(-1).Int32(0);
  // The rate is always written; the filter record is left out altogether for kNoFilterSetting, not
  // written with a value of 0.
  std::vector<Setting> settings{{23, u"Oversampling/Rate", u"Oversampling/Rate",
                                 u"Off=0,2x=2,3x=3,4x=4,8x=8,16x=16,32x=32", rate}};
  if (filter != kNoFilterSetting)
    settings.push_back(
        {24, u"Oversampling Filter Poles", u"Oversampling/Filter", u"3=3,5=5,7=7,9=9", filter});
  std::int32_t id = 0;
  // Each setting takes its handle and its id from the same counter: the rate gets handle 90 and id
  // 0, the filter handle 91 and id 1. The id advances only when it is written, after the handle
  // was computed. The order of the calls is the stored field order, so none may be moved.
  for (const Setting& s : settings) {
    const std::int32_t handle = kFirstHandle + id;
    o.Int32(kEnumParameter).Int32(handle).Null().Wstring(s.name).Bool(true).Int32(-1).Wstring(u"");
    // This private flag is false only for the rate, and only with `publicRate`; the filter stays
    // private in either case.
    o.Bool(!(publicRate && s.hostControl == 23))
        .Byte(0)
        .Int32(s.hostControl)
        .Int32(-1)
        .Bool(true)
        .Wstring(s.hostName);
    o.Int32(handle).Ref(structure).Int32(id++).Bool(false).Bool(false).Int32(1).Int32(1);
    o.Int32(4).Int32(s.value);
    o.Wstring(s.list);
  }
  // The -1 stands where another record's leading kind would, and closes the list.
  o.Int32(-1);
  return o;
}

}  // namespace

std::pair<PlugRecord*, PlugRecord*> AddOversampledStructure(PlayThroughParts& p,
                                                            ModuleRecord& inner,
                                                            std::size_t innerIn,
                                                            std::size_t innerOut, std::int32_t rate,
                                                            std::int32_t filter, bool publicRate) {
  DocumentRecords& r = p.r;
  ModuleRecord& s = r.Structure(u"Oversampled", p.handle++);
  ModuleRecord& io = r.Module(*r.FindType(u"IO Mod"), u"IO", p.handle++);
  r.AddChild(s, io.record);
  r.AddChild(s, inner.record);
  // Every outer plug is paired with an IO module plug of the opposite direction: the structure's
  // input (0) continues as an IO output (1) that drives the inner module, and the inner module's
  // result enters an IO input that continues as the structure's output.
  PlugRecord& outerIn = r.AddIoPlug(s, 0, kAudio);
  PlugRecord& ioOut = r.AddIoPlug(io, 1, kAudio);
  DocumentRecords::Pair(outerIn, ioOut);
  PlugRecord& outerOut = r.AddIoPlug(s, 1, kAudio);
  PlugRecord& ioIn = r.AddIoPlug(io, 0, kAudio);
  DocumentRecords::Pair(outerOut, ioIn);
  r.AddChild(s, r.Wire(ioOut, *inner.plugs[innerIn], p.handle++));
  r.AddChild(s, r.Wire(*inner.plugs[innerOut], ioIn, p.handle++));
  r.AddChild(p.top, s.record);
  // This assignment replaces whatever patch manager the top structure had, so a second call on the
  // same parts would drop the first call's settings.
  p.top.patchManager = &OversamplingSettings(r.Model(), s.record, rate, filter, publicRate);
  return {&outerIn, &outerOut};
}

std::function<void(PlayThroughParts&)> WithOversampledStructure(std::int32_t rate,
                                                                std::int32_t filter,
                                                                bool publicRate) {
  // Captures by value, since the returned function runs after this call's arguments are gone.
  return [=](PlayThroughParts& p) {
    ModuleRecord& inner = p.r.Module(*p.thru.type, u"Inner", p.handle++);
    const auto [in, out] = AddOversampledStructure(p, inner, 0, 1, rate, filter, publicRate);
    p.Wire(p.audioIn, *in);
    p.Wire(*out, *p.after.plugs[0]);
  };
}

}  // namespace quillon::test
