#include "tests/plugin/support/SliderProject.h"

#include <gtest/gtest.h>

#include <tuple>

#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tools/projectwriter/ControlParameters.h"
#include "tools/projectwriter/ProjectWriter.h"

namespace quillon::test {

namespace {
namespace slider_project {

constexpr std::int32_t kFrame = kKnobMedFrame, kFrames = kKnobMedFrames;
constexpr std::int32_t kSignalOut = 6, kAppearance = 9, kShowReadout = 10;
constexpr std::int32_t kChoice = 6, kListAppearance = 7;

// "knob_med": ten opaque 24 x 24 frames, one above the other, each a shade lighter; a knob
// turned by vertical drags.
PngPicture KnobImage() {
  PngPicture knob;
  knob.width = kFrame, knob.height = kFrame * kFrames, knob.colourType = 2, knob.bitDepth = 8;
  for (std::int32_t y = 0; y < knob.height; ++y)
    for (std::int32_t x = 0; x < knob.width; ++x) {
      const auto shade = static_cast<std::uint16_t>(40 + 20 * (y / kFrame));
      knob.samples.insert(knob.samples.end(), {shade, shade, 200});
    }
  return knob;
}

// The type record of a built-in type with the pins its class lists.
TypeRecord& TypeOf(DocumentRecords& r, const std::u16string& id, std::int32_t flags) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(id);
  EXPECT_NE(type, nullptr);
  std::vector<PinLayout> pins;
  for (const auto& [index, pin] : type->Plugs())
    pins.push_back({pin->NameRef(), pin->GetDirection(), pin->GetDatatype(), pin->GetFlags().Bits(),
                    pin->DefaultRef()});
  return r.Type(id, flags, pins);
}

std::size_t PinNamed(const ModuleRecord& m, const std::u16string& name, std::int32_t direction) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(m.type->id);
  std::size_t at = 0;
  for (const auto& [index, pin] : type->Plugs()) {
    if (pin->NameRef() == name && pin->GetDirection() == direction) return at;
    ++at;
  }
  ADD_FAILURE() << "no pin " << platform::Utf16ToUtf8(name);
  return 0;
}

// "Level", a track bar, and "Tone", a knob, summed on the right output (with read-outs or
// without); "Wave", a drop-down list choosing the left output's waveform; "Empty", a list that
// nothing feeds. With `stored`, the project's patch memory holds the sliders' values.
std::vector<std::uint8_t> Write(bool readouts, const StoredSliderPrograms& stored) {
  PlayThroughOptions options;
  options.addition = [readouts, stored](PlayThroughParts& p) {
    std::vector<const ModuleRecord*> sliders;
    TypeRecord& slider = TypeOf(p.r, u"Slider", 0x1180);
    auto control = [&](TypeRecord& type, const std::u16string& title, const platform::RECT& at,
                       const char* className) -> ModuleRecord& {
      ModuleRecord& m = p.r.Module(type, title, p.handle++, className);
      m.classFields = [at](ArchiveObject& o) { o.Rect(at.left, at.top, at.right, at.bottom); };
      p.r.AddChild(p.top, m.record);
      return m;
    };
    for (const auto& [title, rect, look] :
         {std::tuple{u"Level", kLevelRect, u"0"}, {u"Tone", kToneRect, u"3"}}) {
      ModuleRecord& m = control(slider, title, rect, "Ctl_Slider");
      sliders.push_back(&m);
      p.Store(*m.plugs[kAppearance], look);
      if (!readouts) p.Store(*m.plugs[kShowReadout], u"0");
      p.Wire(*m.plugs[kSignalOut], *p.after.plugs[0]);
    }
    TypeRecord& list = TypeOf(p.r, u"List Entry", 0x1180);
    ModuleRecord& wave = control(list, u"Wave", kWaveRect, "Ctl_Combo");
    p.Store(*wave.plugs[kListAppearance], u"0");
    ModuleRecord& osc = p.r.Module(TypeOf(p.r, u"Oscillator", 0x1100), u"Osc", p.handle++);
    p.r.AddChild(p.top, osc.record);
    p.Wire(*wave.plugs[kChoice], *osc.plugs[PinNamed(osc, u"Waveform", 0)]);
    p.Wire(*osc.plugs[PinNamed(osc, u"Audio Out", 1)], *p.thru.plugs[0]);
    control(list, u"Empty", kEmptyRect, "Ctl_Combo");
    if (stored.empty()) return;
    std::vector<StoredControl> values(sliders.size());
    for (std::size_t i = 0; i < sliders.size(); ++i) {
      values[i].owner = sliders[i];
      for (const StoredSliderLevels& v : stored)
        values[i].programs.push_back(i == 0 ? v.level : v.tone);
    }
    p.top.patchManager = &ControlParameters(p.r.Model(), values, p.handle);
  };
  options.header = [](ArchiveModel& model, projectwriter::ProjectHeader& header) {
    const std::int32_t v = kCurrentFileVersion;
    header.skinFlag = 1;
    header.skins = {
        {u"Default",
         {&MakeSkinImage(model, v, u"knob_med", kFrame, kFrame * kFrames, 0, EncodePng(KnobImage()),
                         {5, 0, 50, 0, 0, 0, 10, 10, kFrame, kFrame, kFrames - 1, 1}, {})},
         {&MakeTextStyle(model, v, u"control_edit", u"DejaVu Sans Mono", 13,
                         static_cast<std::int32_t>(kSliderEditColour), -1, 1),
          // Module titles in yellow, so that the screenshot shows them.
          &MakeTextStyle(model, v, u"control_label", u"Quillon Test Fixed", 10, 0x00FFFF, 0, 0)}}};
  };
  return WritePlayThroughProject(options);
}

// The centre of the knob's first frame (its colour) in what the screen shows; (-1, -1) when it
// is not there.
platform::POINT Centre(const platform::Surface& screen) {
  for (std::int32_t y = 0; y < screen.Height(); ++y)
    for (std::int32_t x = 0; x < screen.Width(); ++x)
      if ((screen.Pixel(x, y) & 0xFFFFFF) == 0x2828C8) return {x + kFrame / 2, y + kFrame / 2};
  return {-1, -1};
}

// The right output (the knob's signal) once its ramp has settled.
float Settled(InProcessHost& host) {
  AudioBlock block = host.makeBlock(512);
  for (int i = 0; i < 8; ++i) host.run(block);
  return block.outputs[1].back();
}

}  // namespace slider_project
}  // namespace

std::vector<std::uint8_t> SliderProject(bool readouts, const StoredSliderPrograms& stored) {
  return slider_project::Write(readouts, stored);
}

platform::POINT KnobCentre(const platform::Surface& screen) {
  return slider_project::Centre(screen);
}

float SettledSound(InProcessHost& host) { return slider_project::Settled(host); }

}  // namespace quillon::test
