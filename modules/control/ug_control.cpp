/*
 * Lists the pins that panel controls have in common, as one block before and one block after a
 * control's own pins. The three tail overloads differ only in the datatype of the patchValue pair;
 * a shared template lists the pins around it, which keeps the order equal for all three.
 * Controller ID, program change and NRPN are bound to members of the base, while patchValue is
 * bound to the variable the caller passes.
 */
#include "modules/control/ug_control.h"

namespace quillon {
namespace {

constexpr PinFlags kPatchValueIn = PinFlag::parameter | PinFlag::isPrivate;
constexpr PinFlags kPatchValueOut = PinFlag::parameter | PinFlag::gui | PinFlag::isPrivate;

// The tail around the two patchValue pins that `addPatchValue` lists.
template <typename AddPatchValue>
void ListTail(PinList& pins, AddPatchValue addPatchValue) {
  pins.BoolIn(u"Show Title On Panel")
      .Default(u"1")
      .Flags(PinFlag::minimised)
      .Notes(u"Leaves control's title blank on Control Panel");
  // Runs between the title and hint pins, so the value pair keeps its place: counted from the
  // start of the tail, title is 0, patchValue in 1, patchValue out 2 and Hint 3.
  addPatchValue();
  pins.TextOut(u"Hint").Flags(PinFlag::minimised | PinFlag::gui);
}

}  // namespace

void ug_control::ListControlHead(PinList& pins) {
  pins.EnumIn(u"Channel")
      .Default(u"-1")
      .List(u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange | PinFlag::isPrivate)
      .Notes(u"MIDI Channel");
  pins.MidiIn(u"MIDI In").Default(u"0").Flags(PinFlag::isPrivate);
  pins.MidiOut(u"MIDI Out").Flags(PinFlag::isPrivate);
  pins.EnumIn(u"MIDI Controller ID", &midiControllerId_)
      .Default(u"-1")
      .Flags(PinFlag::audioInputMark | PinFlag::isPrivate);
  pins.BoolIn(u"Ignore Program Change", &ignoreProgramChange_)
      .Default(u"0")
      .Flags(PinFlag::isPrivate);
  pins.EnumIn(u"MIDI NRPN", &midiNrpn_)
      .Default(u"0")
      .Range(u"range 0,16255")
      .Flags(PinFlag::isPrivate);
}

void ug_control::ListControlTail(PinList& pins, std::int16_t* patchValue) {
  ListTail(pins, [&] {
    pins.EnumIn(u"patchValue", patchValue).Default(u"0").Flags(kPatchValueIn);
    pins.EnumOut(u"patchValue").Flags(kPatchValueOut);
  });
}

void ug_control::ListControlTail(PinList& pins, float* patchValue) {
  ListTail(pins, [&] {
    pins.FloatIn(u"patchValue", patchValue).Default(u"0").Flags(kPatchValueIn);
    pins.FloatOut(u"patchValue").Flags(kPatchValueOut);
  });
}

void ug_control::ListControlTail(PinList& pins, std::u16string* patchValue) {
  ListTail(pins, [&] {
    pins.TextIn(u"patchValue", patchValue).Default(u"0").Flags(kPatchValueIn);
    pins.TextOut(u"patchValue").Flags(kPatchValueOut);
  });
}

}  // namespace quillon
