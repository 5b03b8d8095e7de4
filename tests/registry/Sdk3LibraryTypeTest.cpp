// Newer-SDK module types making their DSP parts: a library built by the tests, asked through
// "MP_GetFactory", and factories compiled in; archived records of both kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/sdk3/ug_plugin3.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/os/DynamicLibrary.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info3Library.h"
#include "tools/projectwriter/ArchiveWriter.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tools/projectwriter/ModuleTypeRecords.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

namespace fs = std::filesystem;

// The path comes from a build definition. Its file name goes into the records and its parent
// folder becomes the registry's library folder, so the two must stay halves of one path.
const fs::path kLibrary = QUILLON_TEST_SDK3;

// The text in more lands inside the Plugin start tag, so it must be attributes. Values sit in
// single quotes, so an id or file name holding an apostrophe would end its attribute early.
std::string Xml(const std::string& id, const std::string& file, const std::string& more = "") {
  return "<PluginList><Plugin id='" + id + "' imbeddedFilename='" + file + "' " + more +
         "><Audio><Pin id='0' name='In' rate='audio' "
         "datatype='float'/></Audio></Plugin></PluginList>";
}

// Objects of the test library that are still referenced.
std::int32_t LiveObjects() {
  // Loading the file again reaches the copy the registry already uses, so the count read here
  // includes objects the registry made.
  platform::DynamicLibrary library;
  EXPECT_TRUE(library.Load(kLibrary));
  return library.SymbolAs<std::int32_t (*)()>("TestSdk3LiveObjects")();
}

class Sdk3LibraryType : public testing::Test {
 protected:
  void SetUp() override { registry.SetLibraryFolder(kLibrary.parent_path()); }
  std::unique_ptr<ug_base> Make(std::u16string_view id) {
    return std::unique_ptr<ug_base>(registry.CreateDspObject(id));
  }

  // Declared before the registry, so it is built first and destroyed last.
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
};

TEST_F(Sdk3LibraryType, TheLibrarysFactoryMakesTheDspPartInAWrapper) {
  registry.RegisterXml(
      Xml("Test SDK3 Gain", kLibrary.filename().string(), "polyphonic='true' cloned='true'"));
  Module_Info* type = registry.FindInfo(u"Test SDK3 Gain");
  ASSERT_NE(type, nullptr);
  // Registering the XML reads only the description; the library is loaded by the first request for
  // a DSP part.
  EXPECT_FALSE(type->IsModuleLoaded());
  {
    // The inner scope destroys the wrapper before the second count of live objects.
    std::unique_ptr<ug_base> made = Make(u"Test SDK3 Gain");
    auto* wrapper = dynamic_cast<ug_plugin3*>(made.get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(wrapper->Module(), nullptr);
    EXPECT_EQ(wrapper->ModuleInfo(), type);
    // Polyphonic alone gives 0x4, as the type "Kind" shows in the last test, so cloned adds
    // 0x100000.
    EXPECT_EQ(wrapper->Flags().Bits(), 0x100004u) << "the type's DSP flags";
    EXPECT_TRUE(type->IsModuleLoaded());
    // The factory counts itself as the part does, so a factory reference still held would make
    // this 2.
    EXPECT_EQ(LiveObjects(), 1) << "the factory is released; the wrapper holds the part";
  }
  EXPECT_EQ(LiveObjects(), 0) << "the wrapper releases the part";
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(Sdk3LibraryType, AnIdTheFactoryRefusesIsReported) {
  // The library loads and its factory is found, but createInstance leaves the object null and
  // answers kMpFail for this id.
  registry.RegisterXml(Xml("Other", kLibrary.filename().string()));
  EXPECT_EQ(Make(u"Other"), nullptr);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text,
            u"Fail to instansiate module audio class (Other). check RegisterPlugin() matches XML "
            u"file module id");
  EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(Sdk3LibraryType, OnlyTheLastComponentOfTheFileNameIsUsed) {
  const std::string name = kLibrary.filename().string();
  std::string upper = name;
  // toupper is undefined for negative values, which a plain char can hold, hence the cast through
  // unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string file;
    bool loads;
  };
  // Both slash kinds count as separators and letter case is ignored. For "sub/.." the last
  // component is "..", which names a folder, so it is refused before any load.
  const Case cases[] = {{"..\\..\\" + name, true},
                        {"/etc/" + name, true},
                        {upper, true},
                        {"sub/..", false},
                        {"..", false}};
  for (const Case& c : cases) {
    boxes->Clear();
    // Each case gets its own registry, so a type already loaded or marked unavailable cannot
    // decide the next case.
    ModuleFactory fresh;
    fresh.SetLibraryFolder(kLibrary.parent_path());
    fresh.RegisterXml(Xml("Test SDK3 Gain", c.file));
    std::unique_ptr<ug_base> made(fresh.CreateDspObject(u"Test SDK3 Gain"));
    EXPECT_EQ(made != nullptr, c.loads) << c.file;
    EXPECT_EQ(fresh.FindInfo(u"Test SDK3 Gain")->IsAvailable(), c.loads) << c.file;
    if (!c.loads) {
      ASSERT_EQ(boxes->Count(), 1u) << c.file;
      EXPECT_NE(boxes->Boxes()[0].text.find(u"does not name a file inside the plug-in data folder"),
                std::u16string::npos);
    }
  }
}

TEST_F(Sdk3LibraryType, AMissingLibraryMakesTheTypeUnavailable) {
  // The name itself is acceptable, so this reaches the load step and fails there, with a different
  // message from the refused names above.
  registry.RegisterXml(Xml("Test SDK3 Gain", "missing.qnm"));
  EXPECT_EQ(Make(u"Test SDK3 Gain"), nullptr);
  ASSERT_EQ(boxes->Count(), 1u);
  const std::u16string text = boxes->Boxes()[0].text;
  EXPECT_TRUE(text.starts_with(u"Can't load Module:")) << std::string(text.begin(), text.end());
  EXPECT_TRUE(
      text.ends_with(u". File: " + (kLibrary.parent_path() / "missing.qnm").u16string() + u"."));
  EXPECT_FALSE(registry.FindInfo(u"Test SDK3 Gain")->IsAvailable());
}

TEST_F(Sdk3LibraryType, WithoutAnAudioListThereIsNoDspPart) {
  registry.RegisterXml("<PluginList><Plugin id='Test SDK3 Gain' imbeddedFilename='" +
                       kLibrary.filename().string() + "'/></PluginList>");
  // A record without an Audio element is a valid description, so the result is null without a
  // message, although the library could make this id.
  EXPECT_EQ(Make(u"Test SDK3 Gain"), nullptr);
  EXPECT_EQ(boxes->Count(), 0u);
  EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(Sdk3LibraryType, ArchivedRecordsOfBothKinds) {
  // The records are written and read under the same version; the scope further down must be set
  // before reading starts.
  constexpr std::int32_t kVersion = 120960;
  ArchiveModel model;
  ArchiveObject& libraryRecord =
      ModuleTypeRecord(model, kVersion, u"Test SDK3 Gain", "Module_Info3");
  // The order is fixed by the reader: SDK flags, graphics API, file name, GUI part, DSP part. The
  // foreign folder in the path is there to be dropped.
  libraryRecord.Int32(0x24)
      .Int32(kGraphicsComposited)
      .Wstring(u"C:\\Modules\\" + kLibrary.filename().u16string())
      .Bool(false)
      .Bool(true);
  ArchiveObject& insideRecord =
      ModuleTypeRecord(model, kVersion, u"Inside", "Module_Info3_internal");
  // The compiled-in kind has the same fields without the file name.
  insideRecord.Int32(0x2).Int32(kGraphicsHwnd).Bool(true).Bool(false);
  std::vector<std::uint8_t> bytes;
  {
    ArchiveWriter writer;
    writer.WriteObject(&libraryRecord);
    writer.WriteObject(&insideRecord);
    // The null object ends the list, as the reader is given no count.
    writer.WriteObject(nullptr);
    bytes = writer.TakeBytes();
  }
  LoadingFileVersionScope version(kVersion);
  platform::CArchive ar(bytes);
  // Reading is static and touches no registry; the types arrive only with the commit, after the
  // archive has been finished.
  ModuleFactory::PendingProjectTypes pending = ModuleFactory::ReadProjectModuleInfos(ar);
  ar.FinishLoad();
  registry.CommitProjectModuleInfos(std::move(pending));

  auto* library = dynamic_cast<Module_Info3*>(registry.FindInfo(u"Test SDK3 Gain"));
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->SdkFlags(), 0x24u);
  EXPECT_EQ(library->GetGraphicsApi(), kGraphicsComposited);
  EXPECT_FALSE(library->HasGuiPart());
  EXPECT_TRUE(library->HasDspPart());
  EXPECT_EQ(library->Plugs().size(), 2u) << "the Module_Info record comes first";
  std::unique_ptr<ug_base> made = Make(u"Test SDK3 Gain");
  ASSERT_NE(made, nullptr) << "found in the registry's folder under its last component";
  EXPECT_EQ(made->Flags().Bits(), 0x24u);

  auto* inside = dynamic_cast<Module_Info3_internal*>(registry.FindInfo(u"Inside"));
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->SdkFlags(), 0x2u);
  EXPECT_EQ(inside->GetGraphicsApi(), kGraphicsHwnd);
  EXPECT_TRUE(inside->HasGuiPart());
  EXPECT_FALSE(inside->HasDspPart());
  EXPECT_EQ(boxes->Count(), 0u);
}

// A DSP part compiled in: counts its references.
class InsidePart final : public qnsdk::IMpPlugin {
 public:
  // Shared by all instances and starting at 0, so the count is right only while one part lives at
  // a time. A new part holds no reference until addRef is called.
  static inline std::int32_t references = 0;
  std::int32_t queryInterface(const qnsdk::MpGuid& iid, void** object) override {
    if (!(iid == qnsdk::kIidMpPlugin)) return qnsdk::kMpNoSupport;
    *object = this;
    addRef();
    return qnsdk::kMpOk;
  }
  std::int32_t addRef() override { return ++references; }
  std::int32_t release() override {
    // The count is static, so returning it after the delete does not read the destroyed object.
    if (--references == 0) delete this;
    return references;
  }
  std::int32_t open() override { return 0; }
  std::int32_t setBuffer(std::int32_t, float*) override { return 0; }
  std::int32_t process(std::int32_t, const qnsdk::MpEvent*) override { return 0; }
  std::int32_t receiveMessageFromGui(std::int32_t, std::int32_t, const void*) override { return 0; }
};

TEST_F(Sdk3LibraryType, CompiledInFactoriesMakeTheDspPart) {
  registry.RegisterXml(
      "<PluginList><Plugin id='Kind' polyphonic='true'><Audio/></Plugin>"
      "<Plugin id='Part'><Audio/></Plugin><Plugin id='Throws'><Audio/></Plugin></PluginList>");
  registry.RegisterSdkFactory(0, u"Kind", []() -> qnsdk::IMpUnknown* { return new InsidePart; });
  // This form receives the host and makes nothing without one, so a part coming back proves that a
  // host was passed.
  registry.RegisterSdkDspFactory(u"Part", [](qnsdk::IMpUnknown* host) -> qnsdk::IMpUnknown* {
    return host ? new InsidePart : nullptr;
  });
  // Throws an int, which a handler for std::exception alone would let through; the request must
  // still end in null.
  registry.RegisterSdkDspFactory(u"Throws",
                                 [](qnsdk::IMpUnknown*) -> qnsdk::IMpUnknown* { throw 1; });
  for (const char16_t* id : {u"Kind", u"Part"}) {
    std::unique_ptr<ug_base> made = Make(id);
    auto* wrapper = dynamic_cast<ug_plugin3*>(made.get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(wrapper->Module(), nullptr);
    EXPECT_EQ(InsidePart::references, 1);
    // Destroying the wrapper must drop the last reference, taking the count from 1 to 0 before the
    // next id is tried.
    made.reset();
    EXPECT_EQ(InsidePart::references, 0);
  }
  EXPECT_EQ(Make(u"Kind")->Flags().Bits(), 0x4u);
  EXPECT_EQ(Make(u"Throws"), nullptr);
}

}  // namespace
}  // namespace quillon::test
