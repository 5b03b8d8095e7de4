/*
 * Writes a project whose knob drives the right output, an LED and a meter from one and the same
 * output plug, so a single value can be read from the sound and from the panel. The addition
 * callback makes the modules and the header callback makes the skin images. The colour functions
 * paint the strips here and also give a test the colours to look for. `patchMenu` reaches both
 * callbacks, because the menu needs a module on the panel and an image in the skin.
 */
#include "tests/plugin/support/GainPanelProject.h"

#include <functional>
#include <tuple>

#include "platform/archive/LoadingFileVersion.h"
#include "platform/gfx/RectPoint.h"
#include "registry/Module_Info.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/KnobProject.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PlayThroughProjects.h"

namespace quillon::test {

namespace {
namespace gain_panel_project {

constexpr std::int32_t kSide = 20;
// Indices into a module's plugs, in the order of the registered pins; a pin added before one of
// them shifts it. The LED and the meter both take their signal at index 0.
constexpr std::int32_t kSignalIn = 0, kSliderOut = 6, kSliderLook = 9;

// The frames are stacked downwards, and the picture's size and the stored frame data must agree:
// 11 frames make a picture of 20 x 220 with 10 as the last frame's index.
ArchiveObject& SkinStrip(ArchiveModel& model, const std::u16string& name, std::int32_t frames,
                         const std::function<std::uint32_t(std::int32_t)>& colour) {
  return MakeSkinImage(model, kCurrentFileVersion, name, kSide, kSide * frames, 0,
                       EncodePng(FilmStrip(kSide, frames, colour)),
                       {5, 0, 50, 0, 0, 0, 10, 10, kSide, kSide, frames - 1, 1}, {});
}

// A built-in type as a project stores it: its registered pins and flags.
TypeRecord& RegisteredType(DocumentRecords& r, const std::u16string& id) {
  // An unregistered id yields a type with no flags and no pins, and a caller that then indexes the
  // module's plugs would find none. The types used here must therefore be registered in the test's
  // process.
  const Module_Info* type = ModuleFactory::Instance().FindInfo(id);
  std::vector<PinLayout> pins;
  if (type != nullptr)
    for (const auto& [index, pin] : type->Plugs())
      pins.push_back({pin->NameRef(), pin->GetDirection(), pin->GetDatatype(),
                      pin->GetFlags().Bits(), pin->DefaultRef()});
  return r.Type(id, type ? static_cast<std::int32_t>(type->GetModuleFlags().Bits()) : 0, pins);
}

ModuleRecord& AddControl(PlayThroughParts& p, const std::u16string& id, const char* className,
                         const platform::RECT& at) {
  ModuleRecord& m = p.r.Module(RegisteredType(p.r, id), id, p.handle++, className);
  // `at` is often a temporary of the caller, so the stored callback keeps a copy.
  m.classFields = [at](ArchiveObject& o) { o.Rect(at.left, at.top, at.right, at.bottom); };
  p.r.AddChild(p.top, m.record);
  return m;
}

void AddPanel(PlayThroughParts& p) {
  ModuleRecord& knob = AddControl(p, u"Slider", "Ctl_Slider", {10, 10, 60, 70});
  p.Store(*knob.plugs[kSliderLook], u"3");
  p.Wire(*knob.plugs[kSliderOut], *p.after.plugs[0]);
  // Each indicator is 35 wide: the LED spans x 70 to 105, the meter 110 to 145.
  for (const auto& [id, cls, x] : {std::tuple{u"LED Indicator", "Ctl_LED", 70},
                                   std::tuple{u"Peak Meter", "Ctl_PeakMeter", 110}})
    p.Wire(*knob.plugs[kSliderOut], *AddControl(p, id, cls, {x, 10, x + 35, 50}).plugs[kSignalIn]);
  AddControl(p, u"List Entry", "Ctl_Combo", {10, 80, 150, 104});
}

// The patch commands on an image's menu: its "Menu Selection" is the automator's "File
// Dropdown", which issues the picked command.
void AddPatchMenu(PlayThroughParts& p) {
  constexpr std::size_t kFileDropdown = 12, kFilename = 1, kMenuItems = 3, kMenuSelection = 4;
  // The command pin stored as the host control "PatchCommands", so that it is bound to it.
  constexpr std::size_t kCommand = 14, kShowOnPanel = 16;
  // kCommand indexes the type's GUI pins, while the other constants index the plugs of a module
  // made from a type.
  constexpr std::uint32_t kHostControlled = 0x100 | 0x200000;
  TypeRecord& automatorType = p.r.PatchAutomatorType();
  // The pin is changed on the type before the automator is made from it.
  automatorType.guiPins[kCommand].name = u"PatchCommands";
  automatorType.guiPins[kCommand].flags |= kHostControlled;
  ModuleRecord& automator = p.r.Module(automatorType, u"Automator", p.handle++, "CUG2");
  p.r.AddChild(p.top, automator.record);
  p.Store(*automator.plugs[kShowOnPanel], u"1");
  ModuleRecord& button = p.r.Module(p.r.Type(u"Image2", 0x180, {}, ImageGuiPins(u"patch_menu")),
                                    u"Patch Menu", p.handle++);
  p.r.AddChild(p.top, button.record);
  p.Store(*button.plugs[kFilename], u"patch_menu");
  p.Store(*button.plugs[kMenuItems], u"Copy Patch=1,Load Inst,Save Inst,Load Bank,Save Bank");
  p.Wire(*automator.plugs[kFileDropdown], *button.plugs[kMenuSelection]);
}

}  // namespace gain_panel_project
}  // namespace

// Each frame adds 8 to red and to green: frame 10 is 0x6070A0. The channels stay apart up to frame
// 27; at 28 green would carry into red.
std::uint32_t GainKnobColour(std::int32_t frame) {
  return 0x1020A0u + static_cast<std::uint32_t>(frame) * 0x080800u;
}
// The LED's strip passes its frame number as `lit`, so frame 0 is off and frame 1 lit.
std::uint32_t LedColour(bool lit) { return lit ? 0xF04010u : 0x301008u; }
// Here red and blue rise and green stays: frame 10 is 0x60A070.
std::uint32_t MeterColour(std::int32_t frame) {
  return 0x10A020u + static_cast<std::uint32_t>(frame) * 0x080008u;
}

std::vector<std::uint8_t> WriteGainPanelProject(bool patchMenu) {
  using namespace gain_panel_project;
  PlayThroughOptions options;
  options.title = u"Gain Panel";
  options.addition = [patchMenu](PlayThroughParts& p) {
    AddPanel(p);
    if (patchMenu) AddPatchMenu(p);
  };
  options.header = [patchMenu](ArchiveModel& model, projectwriter::ProjectHeader& header) {
    header.editorWidth = kGainPanelWidth;
    header.editorHeight = kGainPanelHeight;
    header.skinFlag = 1;
    header.skins = {{u"Default",
                     {&SkinStrip(model, u"knob_med", kGainKnobFrames, GainKnobColour),
                      &SkinStrip(model, u"led", 2, [](std::int32_t k) { return LedColour(k); }),
                      &SkinStrip(model, u"bar_graph1", kGainMeterFrames, MeterColour)},
                     {}}};
    if (!patchMenu) return;
    header.programCount = 8;
    // Relies on the skin assigned just above being at index 0. Both frames have the same colour,
    // so the image looks the same whichever one is shown.
    header.skins[0].images.push_back(
        &SkinStrip(model, u"patch_menu", 2, [](std::int32_t) { return kPatchMenuColour; }));
  };
  return WritePlayThroughProject(options);
}

}  // namespace quillon::test
