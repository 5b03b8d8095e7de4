/*
 * Writes a project whose top structure holds a patch automator and one owner module per float
 * parameter. The loop creates each owner and then appends its parameter record to a single patch
 * manager, so modules and parameters share one order. The patch manager is closed and attached to
 * the top structure before the whole is written out.
 */
#include "tests/plugin/support/ParameterProject.h"

#include "platform/archive/LoadingFileVersion.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

using namespace quillon::projectwriter;
using projectwriter::ProjectHeader;  // the written header, not the one the plug-in reads into

namespace {

constexpr std::int32_t kFloatParameter = 6, kFirstHandle = 100, kPrograms = 128;

// Appends one parameter, field by field in stored order. It always holds 128 program values,
// whatever program count the header names; parameter 3 stores 8 for program 5. The two closing
// floats are the range.
void KnobRecord(ArchiveObject& o, std::int32_t index, const std::u16string& name,
                const ArchiveObject* owner) {
  const std::int32_t handle = kFirstHandle + index;
  o.Int32(kFloatParameter).Int32(handle).Null().Wstring(name).Bool(false).Int32(-1).Wstring(u"");
  o.Bool(false).Byte(0).Int32(-1).Int32(-1).Bool(true).Wstring(u"").Int32(handle).Ref(owner);
  o.Int32(0).Bool(false).Bool(false).Int32(1).Int32(kPrograms);
  for (std::int32_t p = 0; p < kPrograms; ++p) o.Int32(4).Float(StoredKnobValue(index, p));
  o.Float(0.0f).Float(100.0f);
}

}  // namespace

std::vector<std::uint8_t> WriteParameterProject(const ParameterProjectOptions& options) {
  DocumentRecords r(kCurrentFileVersion);
  auto& cleaner = r.Type(u"Denormal Cleaner", 0x1100,
                         {{u"Signal in", 0, 5, 0, u"0"}, {u"Signal Out", 1, 5, 0, u""}});
  auto& root = r.Structure(u"Main", 1);
  auto& top = r.Structure(u"Knobs", 2);
  auto& automator = r.Module(r.PatchAutomatorType(), u"Automator", 3, "CUG2");
  r.AddChild(top, automator.record);
  ArchiveObject& patches = r.Model().Make("CPatchManager");
  patches.Int32(0).Int32(-1).Int32(0);  // program 0, every MIDI channel, default program names
  for (std::int32_t i = 0; i < options.parameters; ++i) {
    // Names count from 1 while indices count from 0. The digits are plain ASCII, so widening them
    // one by one gives valid UTF-16.
    const std::u16string number = [&] {
      const std::string digits = std::to_string(i + 1);
      return std::u16string(digits.begin(), digits.end());
    }();
    // Owner handles start at 10, clear of the handles 1 to 3 used above.
    auto& owner = r.Module(cleaner, u"Owner " + number, 10 + i);
    r.AddChild(top, owner.record);
    KnobRecord(patches, i, options.likeNamed ? u"Level" : u"Knob " + number, owner.record);
  }
  // Ends the parameter list, so it must follow the last record.
  patches.Int32(-1);
  top.patchManager = &patches;
  r.AddChild(root, top.record);
  ProjectHeader header;
  header.uniqueId = options.uniqueId;
  header.programCount = options.programCount;
  header.productText = u"Knobs";
  return r.Write(root, header);
}

}  // namespace quillon::test
