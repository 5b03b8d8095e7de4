/*
 * Registers three retired modules and rebuilds their pin lists; apart from the notice that
 * ug_obsolete::Open posts, the classes carry no behaviour. The pins are bound to no member, so
 * whatever a wire or a stored value delivers has nothing to act on. The three classes differ in
 * their pins alone and share the one Open.
 */
#include "modules/control/ug_obsolete.h"

namespace quillon {
namespace {

constexpr ModuleFlags kObsoleteFlags = ModuleFlag::onStructure | ModuleFlag::carried8;
constexpr std::int32_t kPlainBox = 0;
constexpr const char16_t* kChoices = u"1,2,3,4";

}  // namespace

QUILLON_REGISTER_MODULE(ug_obs_USwitch_v1, u"Switch_obs", 0, 32829, kObsoleteFlags);
QUILLON_REGISTER_MODULE(ug_obs_USwitch2_v1, u"Switch2_obs", 0, 32829, kObsoleteFlags);
QUILLON_REGISTER_MODULE(ug_obs_UPushButton, u"Button", 0, 32829, kObsoleteFlags);

// The base opens first and its result is dropped, so the notice goes out and 0 is returned
// whatever the base reported.
std::int32_t ug_obsolete::Open() {
  ug_base::Open();
  MessageBoxToGui(u" This patch contains an obsolete module, it will be disabled", kPlainBox);
  return 0;
}

// Pins count in the order they are added. One inserted or removed in the middle would shift those
// after it, and the wires of stored projects with them.
void ug_obs_USwitch_v1::ListInterface(PinList& pins) {
  pins.EnumIn(u"Choice").Default(u"0").List(kChoices).Flags(PinFlag::audioInputMark);
  pins.AudioIn(u"Input").Linear();
  pins.AudioOut(u"Output 1");
  pins.AudioOut(u"Output 2");
  pins.AudioOut(u"Output 3");
  pins.AudioOut(u"Output 4");
}

void ug_obs_USwitch2_v1::ListInterface(PinList& pins) {
  pins.EnumIn(u"Choice").Default(u"0").List(kChoices).Flags(PinFlag::audioInputMark);
  pins.AudioIn(u"Input 1").Linear();
  pins.AudioIn(u"Input 2").Linear();
  pins.AudioIn(u"Input 3").Linear();
  pins.AudioIn(u"Input 4").Linear();
  pins.AudioOut(u"Output");
}

// The notes are display text only: this class neither reads nor sends MIDI, and both outputs stay
// silent.
void ug_obs_UPushButton::ListInterface(PinList& pins) {
  pins.EnumIn(u"Channel")
      .Default(u"-1")
      .List(u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange)
      .Notes(u"MIDI Channel");
  pins.MidiIn(u"MIDI In")
      .Default(u"0")
      .Notes(u"Use this to automate the control from a MIDI sequence");
  pins.MidiOut(u"MIDI Out").Notes(u"Sends MIDI controller messages when control is changed");
  pins.EnumIn(u"MIDI Controller ID")
      .Default(u"11")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Sets which MIDI controller this sends/responds to");
  pins.BoolIn(u"Ignore Program Change")
      .Default(u"0")
      .Notes(u"Prevents this control responding to patch changes from 'Patch Select' module");
  pins.EnumIn(u"MIDI NRPN")
      .Default(u"0")
      .List(u"range 0,16255")
      .Notes(u"Used with Controller 99 and 101 to provide user definable controllers");
  pins.AudioOut(u"Signal Out");
  pins.AudioOut(u"Inverse Out");
  pins.AudioIn(u"Lo Value").Default(u"0");
  pins.AudioIn(u"Hi Value").Default(u"10");
  pins.BoolIn(u"Toggle").Default(u"0").Notes(u"One click for ON one for OFF");
}

}  // namespace quillon
