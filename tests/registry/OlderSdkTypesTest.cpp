// Older-SDK module types: what the registry learns from libraries of both generations, the
// export and module refusals, the second generation's callback and the archive's record.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/oldsdk/OlderSdkCallbacks.h"
#include "engine/oldsdk/ug_plugin2.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info_Plugin.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/ArchiveWriter.h"
#include "tools/projectwriter/ModuleTypeRecords.h"

namespace quillon::test {
namespace {
namespace older_sdk_types_test {

using namespace quillon::projectwriter;

std::u16string Wide(const char* path) { return platform::Utf8ToUtf16(path); }

void Load(ModuleFactory& registry, const char* path) {
  const std::u16string full = Wide(path);
  registry.LoadModuleFile(u"Older", full.substr(full.find_last_of(u'/') + 1), full);
}

Module_Info_Plugin* Find(ModuleFactory& registry, const std::u16string& id) {
  return dynamic_cast<Module_Info_Plugin*>(registry.FindInfo(id));
}

// Each module of the second-generation library, as the registry describes it.
TEST(OlderSdkTypes, SecondGenerationModulesAreDescribedFromRecordAndDispatcher) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Load(registry, QUILLON_TEST_OLDER2);
  struct Expected {
    const char16_t* id;
    std::u16string name;
    std::u16string info;
    std::int32_t moduleFlags, dspFlags;
    std::size_t pins;
  };
  const Expected expected[] = {
      // Non-zero module flags replace the type's, keeping the built-in bit.
      {u"QN Older2 Gain", u"Older Gain 2", u"second generation", 0x1180, 0x2, 6},
      // The record's name stands; an empty id sends the host to opcode 9 (flags 0 change nothing).
      {u"QN Older2 Props9", u"Named By Record", u"via opcode 9", 0x1100, 0x2, 1},
      // Opcode 5 filled the whole buffer: the name ends at byte 255.
      {u"QN Older2 Named", std::u16string(255, u'N'), u"QN Older2 Named", 0x1100, 0, 0},
      // A listing that never answers 0 is cut.
      {u"QN Older2 Endless", u"", u"", 0x1100, 0, ug_plugin::kMaxPins},
  };
  for (const Expected& e : expected) {
    Module_Info_Plugin* type = Find(registry, e.id);
    ASSERT_NE(type, nullptr) << platform::Utf16ToUtf8(e.id);
    EXPECT_EQ(type->Name(), e.name) << platform::Utf16ToUtf8(e.id);
    EXPECT_EQ(type->GetFilePath(), e.info) << platform::Utf16ToUtf8(e.id);
    EXPECT_EQ(type->GetModuleFlags().Bits(), e.moduleFlags) << platform::Utf16ToUtf8(e.id);
    EXPECT_EQ(type->DspFlags(), e.dspFlags) << platform::Utf16ToUtf8(e.id);
    EXPECT_EQ(type->Plugs().size(), e.pins) << platform::Utf16ToUtf8(e.id);
    EXPECT_TRUE(type->IsAvailable());
  }
  Module_Info_Plugin* gain = Find(registry, u"QN Older2 Gain");
  EXPECT_EQ(gain->SdkVersionOfModule(), 2);
  EXPECT_EQ(Find(registry, u"QN Older2 Props9")->SdkVersionOfModule(), 3);  // opcode 11
  struct Pin {
    const char16_t* name;
    std::int32_t direction, datatype;
    const char16_t* defaultText;
  };
  const Pin pins[] = {{u"Signal In", 0, 5, u"0"}, {u"Gain", 0, 6, u"1"},
                      {u"Signal Out", 1, 5, u""}, {u"MIDI In", 0, 2, u""},
                      {u"MIDI Out", 1, 2, u""},   {u"Label", 0, 1, u"hello"}};
  for (std::int32_t i = 0; i < 6; ++i) {
    const InterfaceObject* pin = gain->FindPlug(i);
    ASSERT_NE(pin, nullptr) << i;
    EXPECT_EQ(pin->NameRef(), pins[i].name);
    EXPECT_EQ(pin->GetDirection(), pins[i].direction) << i;
    EXPECT_EQ(pin->GetDatatype(), pins[i].datatype) << i;
    EXPECT_EQ(pin->DefaultRef(), pins[i].defaultText) << i;
  }
  EXPECT_TRUE(gain->FindPlug(0)->GetFlags().Has(PinFlag::audioInputMark));
  // The second generation's documents are CPlugin2; the module makes its wrapper.
  const std::unique_ptr<ug_base> wrapper(gain->CreateDspObject());
  ASSERT_NE(dynamic_cast<ug_plugin2*>(wrapper.get()), nullptr);
  EXPECT_TRUE(wrapper->Flags().Has(DspFlag::noVoiceMutes));
  EXPECT_EQ(wrapper->ModuleInfo(), gain);
}

// A pin of no known datatype refuses the module type (the project keeps the module, silent);
// a descriptor without the magic and an index past the module table give no object, quietly.
TEST(OlderSdkTypes, ModulesTheHostCannotRunAreRefused) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Load(registry, QUILLON_TEST_OLDER2);
  Module_Info_Plugin* odd = Find(registry, u"QN Older2 BadType");
  ASSERT_NE(odd, nullptr);
  EXPECT_FALSE(odd->IsAvailable());
  EXPECT_EQ(odd->CreateDspObject(), nullptr);
  ASSERT_EQ(boxes->Count(), 1u);  // when listed, not again for each instance
  EXPECT_EQ(boxes->Boxes()[0].text,
            u"Can't load Module. (its pin 0 has the unknown datatype 77). (" +
                Wide(QUILLON_TEST_OLDER2) + u").");
  // Indices 5 and 6 keep the file's name as their id; the second is the same module again.
  Module_Info_Plugin* refused = Find(registry, u"quillon_test_older2");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->ModuleIndex(), 5);
  EXPECT_EQ(refused->CreateDspObject(), nullptr);
  EXPECT_EQ(registry.Types().size(), 7u);
  EXPECT_EQ(boxes->Count(), 1u);
}

TEST(OlderSdkTypes, FirstGenerationModuleIsDescribedByOpcode9) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Load(registry, QUILLON_TEST_OLDER1);
  ASSERT_EQ(registry.Types().size(), 1u);
  Module_Info_Plugin* type = Find(registry, u"QN Older1 Gain");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Name(), u"Older Gain 1");
  EXPECT_EQ(type->GetModuleFlags().Bits(), 0x1100);
  EXPECT_EQ(type->Plugs().size(), 6u);
  const std::unique_ptr<ug_base> wrapper(type->CreateDspObject());
  ASSERT_NE(dynamic_cast<ug_plugin*>(wrapper.get()), nullptr);
  EXPECT_EQ(dynamic_cast<ug_plugin2*>(wrapper.get()), nullptr);
  EXPECT_EQ(boxes->Count(), 0u);
}

// Each missing export gives its own box and no object.
TEST(OlderSdkTypes, MissingExportsAreReportedWithThePath) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Load(registry, QUILLON_TEST_PLAIN_OLDER);
  Load(registry, QUILLON_TEST_OLDER1);
  auto* plain = Find(registry, u"quillon_test_plain_older");
  ASSERT_NE(plain, nullptr);
  boxes->Clear();
  EXPECT_EQ(plain->CreateDspObject(), nullptr);
  int host = 0;
  EXPECT_EQ(Find(registry, u"QN Older1 Gain")->LoadGuiModule(&host, &oldsdk::HostCallback2),
            nullptr);
  ASSERT_EQ(boxes->Count(), 2u);
  EXPECT_EQ(boxes->Boxes()[0].text,
            u"Can't load Module. (doesn't export 'makeModule()' or 'MP_GetFactory()' function). (" +
                Wide(QUILLON_TEST_PLAIN_OLDER) + u").");
  EXPECT_EQ(boxes->Boxes()[1].text,
            u"Can't load Module. (doesn't export 'makeModule()' function). (" +
                Wide(QUILLON_TEST_OLDER1) + u").");
}

// A library that went away after it was registered: every instance of the engine build asks
// for an object, and the user hears of it once until a load succeeds again.
TEST(OlderSdkTypes, ALibraryThatNoLongerLoadsIsReportedOnce) {
  TempFolder folder;
  const std::filesystem::path copy = folder / "Gone.qnp";
  std::filesystem::copy_file(QUILLON_TEST_OLDER1, copy);
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Load(registry, copy.c_str());
  Module_Info_Plugin* type = Find(registry, u"QN Older1 Gain");
  ASSERT_NE(type, nullptr);
  std::filesystem::remove(copy);
  boxes->Clear();
  for (int instance = 0; instance < 3; ++instance) EXPECT_EQ(type->CreateDspObject(), nullptr);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_TRUE(boxes->Boxes()[0].text.starts_with(u"Can't load Module:"));
  EXPECT_FALSE(type->IsAvailable());
  std::filesystem::copy_file(QUILLON_TEST_OLDER1, copy);
  const std::unique_ptr<ug_base> back(type->CreateDspObject());
  EXPECT_NE(back, nullptr);
  EXPECT_TRUE(type->IsAvailable());
}

// The callback of the second generation serves a wrapper only for its own descriptor; the host
// version is answered to anyone.
TEST(OlderSdkTypes, SecondGenerationCallbackRefusesForeignDescriptors) {
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
  Load(registry, QUILLON_TEST_OLDER2);
  const std::unique_ptr<ug_base> made(Find(registry, u"QN Older2 Gain")->CreateDspObject());
  auto* wrapper = dynamic_cast<ug_plugin2*>(made.get());
  ASSERT_NE(wrapper, nullptr);
  auto* own = static_cast<oldsdk::DspDescriptor2*>(wrapper->Descriptor());
  oldsdk::DspDescriptor2 foreign = *own;  // names the same wrapper as its host
  EXPECT_EQ(oldsdk::HostCallback2(own, oldsdk::kHostVersion, 0, 0, nullptr, 0), 121310);
  EXPECT_EQ(oldsdk::HostCallback2(own, oldsdk::kHostHandle, 0, 0, nullptr, 0), wrapper->Handle());
  EXPECT_EQ(oldsdk::HostCallback2(&foreign, oldsdk::kHostHandle, 0, 0, nullptr, 0), -1);
  EXPECT_EQ(oldsdk::HostCallback2(&foreign, oldsdk::kHostPinCount, 0, 0, nullptr, 0), -1);
  EXPECT_EQ(oldsdk::HostCallback2(&foreign, oldsdk::kHostVersion, 0, 0, nullptr, 0), 121310);
  EXPECT_EQ(oldsdk::HostCallback2(nullptr, oldsdk::kHostVersion, 0, 0, nullptr, 0), 121310);
}

// The archive's record: Module_Info's fields, then index, SDK version, DSP flags and path.
TEST(OlderSdkTypes, ArchiveRecordCarriesIndexVersionFlagsAndPath) {
  ArchiveModel model;
  ArchiveObject& record =
      ModuleTypeRecord(model, kCurrentFileVersion, u"QN Older2 Gain", "Module_Info_Plugin");
  record.Int32(3).Int32(2).Int32(0x40).Wstring(u"C:\\Modules\\gain.qnp");
  const std::vector<std::uint8_t> bytes = WriteArchive(&record);
  LoadingFileVersionScope scope(kCurrentFileVersion);
  platform::CArchive ar(bytes);
  std::unique_ptr<Module_Info_Plugin> type(ar.ReadObjectAs<Module_Info_Plugin>());
  ar.Adopt(nullptr, type.get());
  ar.FinishLoad();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Id(), u"QN Older2 Gain");
  EXPECT_EQ(type->ModuleIndex(), 3);
  EXPECT_EQ(type->SdkVersionOfModule(), 2);
  EXPECT_EQ(type->DspFlags(), 0x40);
  EXPECT_EQ(type->LibraryPath(), u"C:\\Modules\\gain.qnp");
  EXPECT_EQ(type->Plugs().size(), 2u);
}

// A type the project's archive describes names its library by a path of the project's own:
// nothing is loaded from it, whatever file is there; the type stays unavailable, told once.
TEST(OlderSdkTypes, ArchiveTypeLoadsNothingFromThePathItNames) {
  TempFolder folder;
  const std::filesystem::path copy = folder / "Named.qnp";
  std::filesystem::copy_file(QUILLON_TEST_OLDER2, copy);
  ArchiveModel model;
  ArchiveObject& record =
      ModuleTypeRecord(model, kCurrentFileVersion, u"QN Older2 Gain", "Module_Info_Plugin");
  record.Int32(0).Int32(2).Int32(0).Wstring(platform::Utf8ToUtf16(copy.string()));
  const std::vector<std::uint8_t> bytes = WriteArchive(&record);
  LoadingFileVersionScope scope(kCurrentFileVersion);
  platform::CArchive ar(bytes);
  std::unique_ptr<Module_Info_Plugin> type(ar.ReadObjectAs<Module_Info_Plugin>());
  ar.Adopt(nullptr, type.get());
  ar.FinishLoad();
  ASSERT_NE(type, nullptr);
  ScopedMessageBoxRecorder boxes;
  EXPECT_EQ(type->CreateDspObject(), nullptr);
  EXPECT_FALSE(type->CanCreate());
  EXPECT_FALSE(type->IsAvailable());
  EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text,
            u"Can't load Module:the project does not carry this module library. File: " +
                platform::Utf8ToUtf16(copy.string()) + u".");
}

}  // namespace older_sdk_types_test
}  // namespace
}  // namespace quillon::test
