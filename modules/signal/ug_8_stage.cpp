/*
 * Sets up an eight-segment envelope and leaves the rendering to the envelope classes it derives
 * from. The constructor chooses the sustain and end segments, the pin list offers a rate and a
 * level per segment, and Open stores pointers to those pins by segment number before the base Open
 * makes the end segment current. The order of the pin list must match the Pin enum, because Open
 * finds the pins by position.
 */
#include "modules/signal/ug_8_stage.h"

#include <string>

namespace quillon {
namespace {

constexpr char16_t kRateNotes[] = u"Segment rate ( 0 - fastest, 10 - slowest )";
constexpr char16_t kLevelNotes[] = u"End level    (0 - 10V)";
// Rate and level defaults of segments 0 to 7 (volts).
constexpr const char16_t* kRateDefaults[] = {u"2", u"5", u"6", u"3", u"6", u"6", u"6", u"6"};
constexpr const char16_t* kLevelDefaults[] = {u"10", u"6", u"8", u"2", u"0", u"0", u"0", u"0"};

// The digit is a single character, so i must lie in 0 to 9.
std::u16string Numbered(const char16_t* name, std::int32_t i) {
  return name + std::u16string(1, static_cast<char16_t>(u'0' + i));
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_8_stage, u"8 Stage Env", 450, 32829, ModuleFlag::onStructure);

// Until the list pins send their values, the pins' defaults.
ug_8_stage::ug_8_stage() {
  sustainSegment_ = 2;
  endSegment_ = 4;
}

void ug_8_stage::ListInterface(PinList& pins) {
  pins.AudioIn(u"Gate", &gate_)
      .Default(u"1")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Triggers the Attack phase when greater then 0 V ");
  for (std::int32_t i = 0; i < kSegments; ++i) {
    pins.AudioIn(Numbered(u"Rate ", i))
        .Default(kRateDefaults[i])
        .Flags(PinFlag::audioInputMark)
        .Notes(kRateNotes);
    pins.AudioIn(Numbered(u"Level ", i))
        .Default(kLevelDefaults[i])
        .Flags(PinFlag::audioInputMark)
        .Notes(kLevelNotes);
  }
  pins.AudioIn(u"Overall Level", &overallIn_)
      .Default(u"10")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Controls the overall output level.  Handy for adding Velocity sensitivity");
  pins.AudioOut(u"Signal Out", &out_).Default(u"0");
  pins.EnumIn(u"Sus Seg", &sustainSegment_)
      .Default(u"2")
      .List(u"None=10,0=0,1,2,3,4,5,6,7")
      .Notes(u"Which segment to 'hold' at until key is released");
  pins.EnumIn(u"End Seg", &endSegment_)
      .Default(u"4")
      .Range(u"range 0,7")
      .Notes(u"Which segment to stop at, subsequent segments are ignored.");
}

std::int32_t ug_8_stage::Open() {
  segmentCount_ = kSegments;
  // Rate and level pins alternate: segment 3 has its rate at 1 + 6 = 7 and its level at 2 + 6 = 8.
  // Segment 7's level, at 16, comes just before the overall level at 17.
  for (std::int32_t i = 0; i < kSegments; ++i) {
    ratePlugs_[i] = Plug(kRate0 + 2 * i);
    levelPlugs_[i] = Plug(kLevel0 + 2 * i);
  }
  return ug_envelope_base::Open();
}

}  // namespace quillon
