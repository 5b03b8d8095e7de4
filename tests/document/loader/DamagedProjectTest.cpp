// Damaged projects are refused whole with a clear message: nothing of them stays in the module
// registry, the document's handle registry or memory (the sanitizer build checks the last), and
// the file version is current again.
#include <gtest/gtest.h>

#include <functional>

#include "platform/archive/CArchiveException.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/ModuleFactory.h"
#include "tests/document/loader/ProjectFixture.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kV = kCurrentFileVersion;

struct Damage {
  const char* name;
  std::function<void(DocumentRecords&, ModuleRecord& root, ModuleRecord& a, ModuleRecord& b)> apply;
  const char* message;  // a part of the refusal's text
};

// Root: A (source) -> B (thru); each case damages it in one way.
std::vector<std::uint8_t> Project(const Damage& damage) {
  DocumentRecords r(kV);
  auto& source = r.Type(u"Doc Source", 0x1100, SourcePins());
  auto& thru = r.Type(u"Doc Thru", 0x1100, ThruPins());
  auto& root = r.Structure(u"Main", 1);
  auto& a = r.Module(source, u"A", 2);
  auto& b = r.Module(thru, u"B", 3);
  ArchiveObject* wire = r.Wire(*a.plugs[0], *b.plugs[0], 4);
  for (const ArchiveObject* child : {a.record, b.record, wire}) r.AddChild(root, child);
  damage.apply(r, root, a, b);
  return r.WriteTree(root);
}

const Damage kDamages[] = {
    {"plug count beyond the plugs that follow",
     [](DocumentRecords&, ModuleRecord&, ModuleRecord& a, ModuleRecord&) { a.plugCount = 1000; }, "end of file"},
    {"wire count beyond the wires that follow",
     [](DocumentRecords&, ModuleRecord&, ModuleRecord& a, ModuleRecord&) { a.plugs[0]->lineCount = 70000; }, "end of file"},
    {"a wire whose driven plug does not list it",
     [](DocumentRecords&, ModuleRecord&, ModuleRecord&, ModuleRecord& b) { b.plugs[0]->lines.clear(); }, "does not list it"},
    {"a module type no one registered",
     [](DocumentRecords& r, ModuleRecord& root, ModuleRecord&, ModuleRecord&) {
       auto& unknown = r.Type(u"Nobody Registers This", 0x100, SourcePins());
       unknown.listed = false;
       r.AddChild(root, r.Module(unknown, u"U", 9).record);
     },
     "Nobody Registers This"},
    {"a pin its type lacks",
     [](DocumentRecords& r, ModuleRecord& root, ModuleRecord&, ModuleRecord&) {
       auto& longer = r.Type(u"Doc Thru", 0x1100, {{u"In", 0, 5}, {u"Out", 1, 5}, {u"Extra", 1, 5}});
       r.AddChild(root, r.Module(longer, u"L", 9).record);
     },
     "Extra"},
    {"an object of the wrong class where a plug is expected",
     [](DocumentRecords& r, ModuleRecord&, ModuleRecord& a, ModuleRecord&) {
       static PlugRecord notAPlug;
       notAPlug.record = &r.Model().Make("CDocOb").Null().Int32(7);  // a whole CDocOb record
       a.plugs.push_back(&notAPlug);
     },
     "not a plug"},
    {"a structure plug whose partner does not pair back",
     [](DocumentRecords& r, ModuleRecord& root, ModuleRecord&, ModuleRecord&) {
       auto& s = r.Structure(u"S", 9);
       auto& in = r.AddIoPlug(s, 0, 5);
       auto& other = r.AddIoPlug(root, 0, 5);
       in.partner = &other;  // the other names nobody
       r.AddChild(root, s.record);
     },
     "pair back"},
    {"a child that is not a document object",
     [](DocumentRecords&, ModuleRecord& root, ModuleRecord& a, ModuleRecord&) { root.children.push_back(a.plugs[0]->record); },
     "not a document object"},
    {"a child listed twice",
     [](DocumentRecords&, ModuleRecord& root, ModuleRecord& a, ModuleRecord&) { root.children.push_back(a.record); }, ""},
};

TEST(DamagedProject, IsRefusedWholeAndLeavesNothingBehind) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    const std::vector<std::uint8_t> bytes = Project(damage);
    ProjectFixture f;
    const std::size_t types = ModuleFactory::Instance().Types().size();
    const std::size_t keptAside = ModuleFactory::Instance().ProjectTypes().size();
    try {
      f.Load(bytes, kV);
      ADD_FAILURE() << "loaded";
    } catch (const platform::CArchiveException& e) {
      EXPECT_NE(std::string(e.what()).find(damage.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(f.tree.Root(), nullptr);
    EXPECT_EQ(ModuleFactory::Instance().Types().size(), types);
    EXPECT_EQ(ModuleFactory::Instance().ProjectTypes().size(), keptAside);
    EXPECT_EQ(f.document.registry.Size(), 0u);
    EXPECT_EQ(LoadingFileVersion(), kCurrentFileVersion);
  }
}

TEST(DamagedProject, AProjectTypeOfANewIdIsRegisteredOnlyWithASoundProject) {
  auto project = [](bool damaged) {
    DocumentRecords r(kV);
    auto& fresh = r.Type(damaged ? u"Fresh Type Damaged" : u"Fresh Type", 0x100, SourcePins());
    auto& root = r.Structure(u"Main", 1);
    auto& m = r.Module(fresh, u"F", 2);
    if (damaged) m.plugCount = 50;
    r.AddChild(root, m.record);
    return r.WriteTree(root);
  };
  ProjectFixture good;
  good.Load(project(false), kV);
  EXPECT_NE(ModuleFactory::Instance().FindInfo(u"Fresh Type"), nullptr);
  EXPECT_EQ(good.Find(u"F")->GetModuleType(), ModuleFactory::Instance().FindInfo(u"Fresh Type"));
  ProjectFixture bad;
  EXPECT_THROW(bad.Load(project(true), kV), platform::CArchiveException);
  EXPECT_EQ(ModuleFactory::Instance().FindInfo(u"Fresh Type Damaged"), nullptr);
}

}  // namespace
}  // namespace quillon::test
