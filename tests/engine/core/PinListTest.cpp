// The one-line pin declarations: each datatype binds only its own C++ type; one list gives the
// module type its pin table in the registry and the module its plugs, bound to its members; the
// registration line beside the class makes the type.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/module/ModuleClass.h"
#include "engine/module/ModuleTypes.h"
#include "registry/ModuleFactory.h"

namespace quillon::test {
namespace {

// Whether a pin line of PinList binds a T.
template <auto kLine, class T>
concept Binds = requires(PinList pins, T* value) {
  (pins.*kLine)(u"", value);
};

// Checked at compile time. The member is passed by address, and a double* does not convert to a
// float* as a double would to a float, so a member of the wrong type stops the build.
static_assert(Binds<&PinList::FloatIn, float> && !Binds<&PinList::FloatIn, double> &&
              !Binds<&PinList::FloatIn, std::int32_t>);
static_assert(Binds<&PinList::IntOut, std::int32_t> && !Binds<&PinList::IntOut, float> &&
              !Binds<&PinList::IntOut, std::int16_t>);
static_assert(Binds<&PinList::EnumIn, std::int16_t> && !Binds<&PinList::EnumIn, std::int32_t>);
static_assert(Binds<&PinList::BoolIn, bool> && !Binds<&PinList::BoolIn, std::int32_t>);
static_assert(Binds<&PinList::DoubleIn, double> && !Binds<&PinList::DoubleIn, float>);
static_assert(Binds<&PinList::TextIn, std::u16string> && !Binds<&PinList::TextIn, std::string>);
static_assert(Binds<&PinList::BlobOut, MpBlob> && !Binds<&PinList::BlobOut, std::u16string>);
// An audio pin binds a buffer pointer: the member is a float* and the line receives the address of
// that pointer.
static_assert(Binds<&PinList::AudioIn, float*> && !Binds<&PinList::AudioIn, float>);
static_assert(Binds<&PinList::MidiOut, MidiOutputPin> && !Binds<&PinList::MidiOut, float>);

// Lists twelve pins, two of them (MIDI In and Spare) without a member. The members are public so
// that the tests can compare their addresses with what the plugs hold.
class EveryPin : public ug_base {
 public:
  ug_base* Create() override { return new EveryPin; }
  // The order of these lines is the pin order. The tests address pins by number, so a line added
  // in the middle shifts the indices they use.
  void ListInterface(PinList& pins) override {
    pins.AudioIn(u"Audio", &audio).Default(u"5").Linear();
    pins.FloatIn(u"Float", &real).Default(u"2.5").Range(u"10,0,10,0");
    pins.DoubleIn(u"Double", &precise).Default(u"0.25");
    pins.IntIn(u"Int", &whole).Default(u"-7");
    pins.BoolIn(u"Bool", &flag).Default(u"1");
    pins.EnumIn(u"Enum", &choice).List(u"Off,Slow,Fast").Default(u"2");
    pins.TextIn(u"Text", &text).Default(u"Hello").Notes(u"A greeting");
    pins.BlobIn(u"Blob", &blob);
    pins.MidiIn(u"MIDI In");
    pins.AudioIn(u"Spare").AutoDuplicate().Private();
    pins.AudioOut(u"Out", &out);
    pins.MidiOut(u"MIDI Out", &midiOut);
  }

  float* audio = nullptr;
  float real = 0;
  double precise = 0;
  std::int32_t whole = 0;
  bool flag = false;
  std::int16_t choice = 0;
  std::u16string text;
  MpBlob blob;
  float* out = nullptr;
  MidiOutputPin midiOut;
};

QUILLON_REGISTER_MODULE(EveryPin, u"Test Every Pin", 0, 0, ModuleFlag::onStructure);

// One row of the expected pin table. Notes are not part of it and are checked separately.
struct ExpectedPin {
  const char16_t* name;
  std::int32_t direction, datatype;
  const char16_t* defaultText;
  const char16_t* metadata;
  PinFlags flags;
};

TEST(PinList, TheRegistrationLineGivesTheTypeItsFlagsAndThePinTableOfTheList) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(u"Test Every Pin");
  ASSERT_NE(type, nullptr);
  // The registration line names onStructure alone; builtIn is added on the way into the registry.
  EXPECT_EQ(type->GetModuleFlags(), ModuleFlag::onStructure | ModuleFlag::builtIn);
  // Rows are compared by index and must stand in the order of ListInterface. A Range text and an
  // enum List both arrive in the metadata field, unparsed.
  const ExpectedPin expected[] = {
      {u"Audio", kDirIn, kDtAudio, u"5", u"", PinFlag::linearInput},
      {u"Float", kDirIn, kDtFloat, u"2.5", u"10,0,10,0", {}},
      {u"Double", kDirIn, kDtDouble, u"0.25", u"", {}},
      {u"Int", kDirIn, kDtInt, u"-7", u"", {}},
      {u"Bool", kDirIn, kDtBool, u"1", u"", {}},
      {u"Enum", kDirIn, kDtEnum, u"2", u"Off,Slow,Fast", {}},
      {u"Text", kDirIn, kDtText, u"Hello", u"", {}},
      {u"Blob", kDirIn, kDtBlob, u"", u"", {}},
      {u"MIDI In", kDirIn, kDtMidi, u"", u"", {}},
      // An audio input declared neither linear nor marked gets the mark.
      {u"Spare", kDirIn, kDtAudio, u"", u"",
       PinFlag::autoDuplicate | PinFlag::isPrivate | PinFlag::audioInputMark},
      {u"Out", kDirOut, kDtAudio, u"", u"", {}},
      {u"MIDI Out", kDirOut, kDtMidi, u"", u"", {}},
  };
  // Asserted before the loop, so a missing or extra pin ends the test instead of shifting each
  // comparison after it.
  ASSERT_EQ(type->Plugs().size(), std::size(expected));
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(expected)); ++i) {
    const ExpectedPin& e = expected[i];
    const InterfaceObject* pin = type->FindPlug(i);
    ASSERT_NE(pin, nullptr) << i;
    EXPECT_EQ(pin->NameRef(), e.name) << i;
    EXPECT_EQ(pin->GetDirection(), e.direction) << i;
    EXPECT_EQ(pin->GetDatatype(), e.datatype) << i;
    EXPECT_EQ(pin->DefaultRef(), e.defaultText) << i;
    EXPECT_EQ(pin->MetadataRef(), e.metadata) << i;
    EXPECT_EQ(pin->GetFlags(), e.flags) << i;
    // The table outlives the object it was listed from.
    EXPECT_EQ(pin->GetBinding(), nullptr) << i;
    EXPECT_EQ(pin->GetSampleBinding(), nullptr) << i;
  }
  // Pin 6 is Text, the one pin declared with notes.
  EXPECT_EQ(type->FindPlug(6)->NotesRef(), u"A greeting");
}

TEST(PinList, PlugsMadeFromTheListWriteIntoTheModulesMembers) {
  // The result is dropped; the call makes sure the registry exists before a module is asked for by
  // name.
  ModuleFactory::Instance();
  std::unique_ptr<ug_base> made(CreateDspModuleById(u"Test Every Pin"));
  // A view only: made keeps the ownership. The cast succeeds only if the name led to this class.
  auto* module = dynamic_cast<EveryPin*>(made.get());
  ASSERT_NE(module, nullptr);
  ASSERT_NE(module->ModuleInfo(), nullptr);
  module->CreatePlugsFromModuleInfo();
  // Every pin but the auto-duplicating one, which the document makes per wire.
  ASSERT_EQ(module->Plugs().size(), 11u);
  // Plugs behind the left-out Spare move down by one: Out is pin 10 in the type's table but plug 9
  // here, and MIDI Out goes from 11 to 10.
  EXPECT_EQ(module->Plug(0)->bufferVariable, &module->audio);
  EXPECT_EQ(module->Plug(9)->bufferVariable, &module->out);
  EXPECT_EQ(module->Plug(10)->valueHolder, &module->midiOut);

  // Each text is converted by the datatype of its pin and lands in the bound member. 4.5 and 0.125
  // have exact binary forms, so the checks below can compare for equality.
  module->Plug(1)->SetValueFromText("4.5");
  module->Plug(2)->SetValueFromText("0.125");
  module->Plug(3)->SetValueFromText("-12");
  module->Plug(4)->SetValueFromText("1");
  module->Plug(5)->SetValueFromText("2");
  module->Plug(6)->SetValueFromText("Bye");
  EXPECT_EQ(module->real, 4.5f);
  EXPECT_EQ(module->precise, 0.125);
  EXPECT_EQ(module->whole, -12);
  EXPECT_TRUE(module->flag);
  EXPECT_EQ(module->choice, 2);
  EXPECT_EQ(module->text, u"Bye");
  // The blob gets no text here; its binding is checked by address.
  EXPECT_EQ(module->Plug(7)->valueHolder, &module->blob);
}

TEST(PinList, ALineRunAfterTheRegistryIsMadeAddsItsTypeThen) {
  ModuleFactory& registry = ModuleFactory::Instance();
  // Shows that the name is absent although the registry already exists, so the type found later
  // can only come from the Register call below.
  ASSERT_EQ(registry.FindInfo(u"Test Late Type"), nullptr);
  // The same class serves a second name. The row carries the name string id 7, the group string id
  // 8 and the flags, which are read back below.
  ASSERT_TRUE(DspFactoryTable::Register(u"Test Late Type", &CreateDsp<EveryPin>,
                                        ModuleTypeRow{7, 8, ModuleFlag::onPanel}));
  const Module_Info* type = registry.FindInfo(u"Test Late Type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->NameStringId(), 7);
  EXPECT_EQ(type->GroupStringId(), 8);
  EXPECT_EQ(type->GetModuleFlags(), ModuleFlag::onPanel | ModuleFlag::builtIn);
  // The type's table counts the auto-duplicating Spare too, so it has 12 pins where a module made
  // from it starts with 11 plugs.
  EXPECT_EQ(type->Plugs().size(), 12u);
  std::unique_ptr<ug_base> made(CreateDspModuleById(u"Test Late Type"));
  EXPECT_NE(dynamic_cast<EveryPin*>(made.get()), nullptr);
}

}  // namespace
}  // namespace quillon::test
