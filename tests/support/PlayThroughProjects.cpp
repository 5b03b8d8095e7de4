/*
 * Writes a whole test project from document records: it lays out a fixed structure with boundary
 * plugs, two modules and their wires, lets the caller extend it, and serialises the result.
 * Callers extend it through PlayThroughParts, whose methods draw handles from one shared counter
 * and attach new modules and wires to the same structure. Additions run before that structure
 * joins the root.
 */
#include "tests/support/PlayThroughProjects.h"

#include "tests/support/BoundaryPlug.h"
#include "tests/support/ImageFiles.h"

#include "platform/archive/LoadingFileVersion.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kAudio = 5, kMidi = 2;

}  // namespace

ModuleRecord& PlayThroughParts::Add(const std::u16string& id, std::vector<PinLayout> pins,
                                    const std::u16string& title) {
  ModuleRecord& module = r.Module(r.Type(id, 0x1100, std::move(pins)), title, handle++);
  r.AddChild(top, module.record);
  return module;
}

void PlayThroughParts::Wire(PlugRecord& from, PlugRecord& to) {
  r.AddChild(top, r.Wire(from, to, handle++));
}

void PlayThroughParts::Store(PlugRecord& plug, const std::u16string& value) {
  r.Decorate(plug, "Plug_decorator_default").Wstring(value);
}

PngPicture SkinKnobImage() {
  PngPicture knob;
  knob.width = 2, knob.height = 4, knob.colourType = 6, knob.bitDepth = 8;
  // Eight pixels of red, green, blue and alpha; red rises from 0 to 70 in steps of 10, so the
  // pixels differ.
  for (std::uint16_t i = 0; i < 8; ++i)
    knob.samples.insert(knob.samples.end(), {static_cast<std::uint16_t>(10 * i), 20, 30, 255});
  knob.samples[3] = 0;  // the first pixel is invisible
  return knob;
}

std::vector<std::uint8_t> WritePlayThroughProject(const PlayThroughOptions& options) {
  DocumentRecords r(kCurrentFileVersion);
  auto& ioType = r.Type(u"IO Mod", 0x1106, {{u"Spare", 0, kAudio, 0x8004D, u"0"}});
  auto& cleaner = r.Type(u"Denormal Cleaner", 0x1100,
                         {{u"Signal in", 0, kAudio, 0, u"0"}, {u"Signal Out", 1, kAudio, 0, u""}});
  auto& root = r.Structure(u"Main", 1);
  auto& top = r.Structure(options.title, 2);
  auto& io = r.Module(ioType, u"IO", 3);
  r.AddChild(top, io.record);
  auto& audioIn = BoundaryPlug(r, top, io, 0, kAudio);
  auto& left = BoundaryPlug(r, top, io, 1, kAudio);
  auto& right = BoundaryPlug(r, top, io, 1, kAudio);
  auto& midiIn = BoundaryPlug(r, top, io, 0, kMidi);
  auto& thru = r.Module(cleaner, u"Thru", 10);
  auto& after = r.Module(cleaner, u"After", 11);
  // The counter starts at 20, clear of the fixed handles 1 to 11 used above. The three wires below
  // take 20 to 22, so an addition's first handle is 23.
  PlayThroughParts parts{r, top, audioIn, midiIn, thru, after, 20};
  // Made after the other four boundary plugs, so their order is the same with or without it.
  if (options.midiOut) parts.midiOut = &BoundaryPlug(r, top, io, 1, kMidi);
  r.AddChild(top, thru.record);
  r.AddChild(top, after.record);
  parts.Wire(audioIn, *thru.plugs[0]);
  parts.Wire(*thru.plugs[1], left);
  parts.Wire(*after.plugs[1], right);
  if (options.addition) options.addition(parts);
  r.AddChild(root, top.record);

  ProjectHeader header;
  header.uniqueId = u"QnPl";
  header.productText = options.title;
  if (options.skin) {
    const std::int32_t v = kCurrentFileVersion;
    header.skinFlag = 1;
    header.skins = {{u"Default",
                     {&MakeSkinImage(r.Model(), v, u"knob", 2, 4, 0, EncodePng(SkinKnobImage()),
                                     {5, 3, 50, 0, 0, 0, 10, 10, 2, 2, 1, 1}, {})},
                     {&MakeTextStyle(r.Model(), v, u"normal", u"Arial", 12, 0xFFFFFF, -1, 1),
                      &MakeTextStyle(r.Model(), v, u"Control_Label", u"monospace", 10, 0x0000FF,
                                     0x00FF00, 0x8)}}};
  }
  // Runs after the title and skin are filled in, so a test can replace them as well as add to
  // them.
  if (options.header) options.header(r.Model(), header);
  return r.Write(root, header);
}

}  // namespace quillon::test
