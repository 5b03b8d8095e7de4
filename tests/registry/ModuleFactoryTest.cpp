/*
 * Checks how module types are registered, found by id and turned into DSP objects. Builtin makes a
 * type record that passes into a registry's ownership, and look-ups return raw pointers that are
 * good only while that registry lives. The DspFactoryHook tests cover both orders in which a type
 * and its DSP class can arrive. Those tests and the process registry test leave entries in
 * process-wide state, so an id used there must not be used again elsewhere.
 */
#include <gtest/gtest.h>

#include "engine/module/DspFactory.h"
#include "engine/module/ModuleTypes.h"
#include "registry/ModuleFactory.h"
#include "tests/registry/ProbeModules.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {

// A null dsp does not rule out a DSP class: the constructor also looks up the id among the
// registered factories, so the id must be a fresh one where no class is wanted.
std::unique_ptr<Module_Info> Builtin(std::u16string id, DspFactory dsp = nullptr,
                                     ModuleFlags flags = ModuleFlag::onStructure) {
  return std::make_unique<Module_Info>(std::move(id), 0, 0, nullptr, dsp, flags);
}

TEST(ModuleFactory, EmptyIdIsRefusedSilently) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  EXPECT_FALSE(registry.RegisterModule(std::make_unique<Module_Info>()));
  EXPECT_TRUE(registry.Types().empty());
  EXPECT_EQ(boxes->Count(), 0u);
}

// The registry keeps the first record; the second registration is reported and answered false.
TEST(ModuleFactory, DuplicateIdShowsErrorBoxKeepsFirstAndAnswersFalse) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  auto first = Builtin(u"Osc", nullptr, ModuleFlags::FromBits(0x100));
  // Taken before the move empties first. The record itself does not move, so the address can be
  // compared later.
  Module_Info* kept = first.get();
  EXPECT_TRUE(registry.RegisterModule(std::move(first)));
  EXPECT_FALSE(registry.RegisterModule(Builtin(u"Osc", nullptr, ModuleFlags::FromBits(0x180))));
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text, u"RegisterModule Error. Module found twice. Osc");
  EXPECT_EQ(boxes->Boxes()[0].type & platform::MB_ICONMASK, platform::MB_ICONERROR);
  EXPECT_EQ(registry.FindInfo(u"Osc"), kept);
  // 0x1000 comes on top of the 0x100 passed in. The 0x80 of the refused record (0x180) is absent,
  // so the two were not merged.
  EXPECT_EQ(kept->GetModuleFlags().Bits(), 0x1100);
}

TEST(ModuleFactory, LookUpIsExactAndCaseSensitive) {
  ModuleFactory registry;
  registry.RegisterModule(Builtin(u"Oscillator"));
  EXPECT_NE(registry.FindInfo(u"Oscillator"), nullptr);
  EXPECT_EQ(registry.FindInfo(u"oscillator"), nullptr);
  // A trailing space is enough to miss, as nothing is trimmed.
  EXPECT_EQ(registry.FindInfo(u"Oscillator "), nullptr);
  EXPECT_EQ(registry.FindInfo(u""), nullptr);
}

TEST(ModuleFactory, FindOrCreateMakesOneRegisteredRecordPerId) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Module_Info* made = registry.FindOrCreateInfo(u"New");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(registry.FindOrCreateInfo(u"New"), made);
  EXPECT_EQ(made->Id(), u"New");
  EXPECT_TRUE(made->IsRegistered());
  EXPECT_TRUE(made->IsAvailable());
  // Such a record lacks even the 0x1000 that built-in ones carry, yet it counts as registered and
  // available.
  EXPECT_EQ(made->GetModuleFlags().Bits(), 0);
  EXPECT_EQ(boxes->Count(), 0u);
}

// A project naming a type no library provides gets null answers, never a crash.
TEST(ModuleFactory, UnknownIdCreatesNothing) {
  ModuleFactory registry;
  EXPECT_EQ(registry.FindInfo(u"QN Voice Mute"), nullptr);
  EXPECT_EQ(registry.CreateDspObject(u"QN Voice Mute"), nullptr);
  EXPECT_EQ(registry.CreateDocumentObject(u"QN Voice Mute"), nullptr);
  EXPECT_EQ(registry.CreateSdkInstance(0, u"QN Voice Mute"), nullptr);
  // This call asks the process registry and not the local one, so the unknown id is tried on both.
  EXPECT_EQ(CreateDspModuleById(u"QN Voice Mute"), nullptr);
}

TEST(ModuleFactory, CreatesDspObjectsWithTheirModuleType) {
  ModuleFactory registry;
  registry.RegisterModule(Builtin(u"Probe", &CreateDsp<TwoPinProbe>));
  // The caller owns the new object, so it goes straight into a unique_ptr.
  std::unique_ptr<ug_base> module(registry.CreateDspObject(u"Probe"));
  ASSERT_NE(module, nullptr);
  EXPECT_NE(dynamic_cast<TwoPinProbe*>(module.get()), nullptr);
  EXPECT_EQ(module->ModuleInfo(), registry.FindInfo(u"Probe"));
}

TEST(ModuleFactory, TypeWithoutDspClassMakesNoDspObject) {
  ModuleFactory registry;
  registry.RegisterModule(Builtin(u"No DSP"));
  Module_Info* type = registry.FindInfo(u"No DSP");
  EXPECT_EQ(registry.CreateDspObject(u"No DSP"), nullptr);
  EXPECT_TRUE(type->Plugs().empty());
  // True even though no object could be made, so this answer does not tell whether CreateDspObject
  // will succeed.
  EXPECT_TRUE(type->HasDspPart());
}

// Objects handed over at exit go with the registry, after its types.
TEST(ModuleFactory, AdoptedObjectsAreDeletedWithTheRegistry) {
  // Counted has no base class, so the registry has to remember how to delete an object of its
  // type. The counter lives outside the inner block to be readable once the registry is gone, and
  // two objects must give exactly 2.
  struct Counted {
    explicit Counted(int* deleted) : deleted(deleted) {}
    ~Counted() { ++*deleted; }
    int* deleted;
  };
  int deleted = 0;
  {
    ModuleFactory registry;
    registry.AdoptForCleanup(std::make_unique<Counted>(&deleted));
    registry.AdoptForCleanup(std::make_unique<Counted>(&deleted));
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 2);
}

// The process registry, as the DSP containers use it: service modules by id.
TEST(ModuleFactory, ProcessRegistryCreatesRegisteredStandInsById) {
  ModuleFactory& registry = ModuleFactory::Instance();
  // The entry stays for the rest of the process, so a second run of this test in the same process
  // would be refused here.
  ASSERT_TRUE(registry.RegisterModule(
      Builtin(u"Test Stand-in", &CreateDsp<TwoPinProbe>, ModuleFlags::FromBits(0x8))));
  std::unique_ptr<ug_base> module(CreateDspModuleById(u"Test Stand-in"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->ModuleInfo(), registry.FindInfo(u"Test Stand-in"));
  // The 0x8 passed in plus the 0x1000 of built-in types.
  EXPECT_EQ(module->ModuleInfo()->GetModuleFlags().Bits(), 0x1008);
}

// A DSP class registering after its type: the type takes the factory and learns its pins then.
TEST(DspFactoryHook, LateFactoryIsBoundToTheRegisteredTypeWithItsPins) {
  ModuleFactory& registry = ModuleFactory::Instance();
  ASSERT_TRUE(registry.RegisterModule(Builtin(u"Test Late Class")));
  Module_Info* type = registry.FindInfo(u"Test Late Class");
  EXPECT_EQ(CreateDspModuleById(u"Test Late Class"), nullptr);
  EXPECT_TRUE(type->Plugs().empty());

  // Registering the class changes the type that is already there, so the pointer fetched earlier
  // sees the factory and both pins.
  ASSERT_TRUE(RegisterDspFactory(u"Test Late Class", &CreateDsp<TwoPinProbe>));
  EXPECT_EQ(type->GetDspFactory(), &CreateDsp<TwoPinProbe>);
  ASSERT_EQ(type->Plugs().size(), 2u);
  EXPECT_EQ(type->FindPlug(1)->NameRef(), u"Out");
  std::unique_ptr<ug_base> module(CreateDspModuleById(u"Test Late Class"));
  EXPECT_NE(module, nullptr);
  // The one probe alive is the module held above, so the object made to learn the pins has already
  // been deleted.
  EXPECT_EQ(gProbesAlive, 1);
}

// A DSP class registering before its type: the type's built-in constructor finds it.
TEST(DspFactoryHook, EarlyFactoryIsFoundByTheBuiltinConstructor) {
  // Must run before Builtin below, because the type record looks for its factory while it is being
  // constructed.
  ASSERT_TRUE(RegisterDspFactory(u"Test Early Class", &CreateDsp<TwoPinProbe>));
  ModuleFactory registry;
  registry.RegisterModule(Builtin(u"Test Early Class"));
  Module_Info* type = registry.FindInfo(u"Test Early Class");
  EXPECT_EQ(type->GetDspFactory(), &CreateDsp<TwoPinProbe>);
  EXPECT_EQ(type->Plugs().size(), 2u);
  EXPECT_EQ(gProbesAlive, 0);  // the scanned object is gone
}

TEST(DspFactoryHook, SecondFactoryForAnIdIsRefusedAndTheFirstStays) {
  ASSERT_TRUE(RegisterDspFactory(u"Test Twice", &CreateDsp<TwoPinProbe>));
  // A different class is offered, so the look-up below can tell which of the two stayed.
  EXPECT_FALSE(RegisterDspFactory(u"Test Twice", &CreateDsp<ProbeModule>));
  EXPECT_FALSE(RegisterDspFactory(u"Test Null", nullptr));
  EXPECT_EQ(DspFactoryTable::Find(u"Test Twice"), &CreateDsp<TwoPinProbe>);
  EXPECT_EQ(DspFactoryTable::Find(u"Test Null"), nullptr);
}

}  // namespace
}  // namespace quillon::test
