/*
 * Assembles a whole document from records: types, then structures and modules, then plugs and
 * wires, and last the header with its skin. The probe's level leaves by two wires, one to the
 * outer audio output and one to the image's position. Handles are given out by hand and must stay
 * distinct across modules, wires and the parameter. ImageGuiPins is shared with other projects
 * that store an image.
 */
#include "tests/plugin/support/KnobProject.h"

#include "platform/archive/LoadingFileVersion.h"
#include "tests/support/ImageFiles.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

using namespace quillon::projectwriter;
using projectwriter::ProjectHeader;  // the written header, not the one the plug-in reads into

namespace {
namespace knob_project {

// kIn and kOut are directions and the others datatypes, so kOut and kText may both be 1.
constexpr std::uint16_t kIn = 0, kOut = 1, kText = 1, kBool = 4, kAudio = 5, kFloat = 6, kInt = 8;
constexpr std::int32_t kLevelHandle = 40, kPrograms = 128, kFloatParameter = 6;

// The patch manager: program 0, every channel, default names; one float parameter "Level" of
// range 0..1 owned by the probe.
ArchiveObject& LevelParameter(ArchiveModel& model, const ArchiveObject* owner) {
  // The fields are written by position, without names, so the order and width of each call are the
  // format itself.
  ArchiveObject& o = model.Make("CPatchManager");
  o.Int32(0).Int32(-1).Int32(0);
  o.Int32(kFloatParameter).Int32(kLevelHandle).Null().Wstring(u"Level").Bool(false).Int32(-1);
  o.Wstring(u"").Bool(false).Byte(0).Int32(-1).Int32(-1).Bool(true).Wstring(u"");
  // The handle repeats the one in the parameter's own fields above. The program count at the end
  // of this line must equal the number of values the loop writes.
  o.Int32(kLevelHandle).Ref(owner).Int32(0).Bool(false).Bool(false).Int32(1).Int32(kPrograms);
  // Each value follows its size, 4 bytes for a float. The remainder keeps it within the range
  // written next: program 3 holds 0.75, program 4 holds 1.0 and program 5 is back at 0.
  for (std::int32_t p = 0; p < kPrograms; ++p) o.Int32(4).Float(0.25f * static_cast<float>(p % 5));
  o.Float(0.0f).Float(1.0f).Int32(-1);
  return o;
}

}  // namespace knob_project
}  // namespace

// Callers wire and store by position in this list: the knob uses plug 0 and the patch menu plugs
// 1, 3 and 4, so entries must not be reordered.
std::vector<PinLayout> ImageGuiPins(const std::u16string& filename) {
  using namespace knob_project;
  constexpr std::uint32_t kGui = 0x400, kPrivate = 0x100, kFileName = 0x10;
  return {{u"Animation Position", kIn, kFloat, kGui},
          {u"Filename", kIn, kText, kGui | kFileName, filename},
          {u"Hint", kIn, kText, kGui},
          {u"Menu Items", kIn, kText, kGui},
          {u"Menu Selection", kIn, kInt, kGui},
          {u"Mouse Down", kOut, kBool, kGui | kPrivate},
          {u"Mouse Down", kIn, kBool, kGui},
          {u"Frame Count", kIn, kInt, kGui | kPrivate},
          {u"Frame Count", kOut, kInt, kGui}};
}

std::vector<std::uint8_t> WriteKnobProject() {
  using namespace knob_project;
  DocumentRecords r(kCurrentFileVersion);
  auto& ioType = r.Type(u"IO Mod", 0x1106, {{u"Spare", 0, kAudio, 0x8004D, u"0"}});
  auto& probeType = r.Type(u"Knob Probe", 0x1100,
                           {{u"Level", kIn, kFloat, 0x10000, u"0"},
                            {u"Level Out", kOut, kAudio, 0, u""},
                            {u"Level", kOut, kFloat, 0x10500, u""}});
  // The default image must be the name of the skin's strip below, since no "Filename" is stored on
  // the knob.
  auto& imageType = r.Type(u"Image2", 0x180, {}, ImageGuiPins(u"knob_sm"));
  auto& root = r.Structure(u"Main", 1);
  auto& top = r.Structure(u"Knob", 2);
  auto& io = r.Module(ioType, u"IO", 3);
  auto& probe = r.Module(probeType, u"Probe", 4);
  auto& knob = r.Module(imageType, u"Knob", 5);
  auto& automator = r.Module(r.PatchAutomatorType(), u"Automator", 6, "CUG2");
  top.patchManager = &LevelParameter(r.Model(), probe.record);
  for (auto* m : {&io, &probe, &knob, &automator}) r.AddChild(top, m->record);
  // The structure's output has two faces, an output plug on the outside and an input on the IO
  // module inside. Pairing them ties the probe's wire, which ends at the inner one, to the outer
  // output.
  auto& outer = r.AddIoPlug(top, kOut, kAudio);
  auto& inner = r.AddIoPlug(io, kIn, kAudio);
  DocumentRecords::Pair(outer, inner);
  r.AddChild(top, r.Wire(*probe.plugs[kKnobProbeLevelOut], inner, 10));
  r.AddChild(top, r.Wire(*probe.plugs[kKnobProbeGui], *knob.plugs[0], 11));
  r.AddChild(root, top.record);

  ProjectHeader header;
  header.uniqueId = u"QnKb";
  header.programCount = 4;
  header.productText = u"Knob";
  header.editorWidth = kKnobEditorSide;
  header.editorHeight = kKnobEditorSide;
  header.skinFlag = 1;
  header.skins = {
      {u"Default",
       {&MakeSkinImage(r.Model(), kCurrentFileVersion, u"knob_sm", kKnobSide,
                       kKnobSide * kKnobFrames, 0,
                       EncodePng(FilmStrip(kKnobSide, kKnobFrames, KnobFrameColour)),
                       {5, 0, 50, 0, 0, 0, 10, 10, kKnobSide, kKnobSide, kKnobFrames - 1, 1}, {})},
       {}}};
  return r.Write(root, header);
}

}  // namespace quillon::test
