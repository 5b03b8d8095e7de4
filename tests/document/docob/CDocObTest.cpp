/*
 * Exercises CDocOb inside a small tree of a fake document, a structure and leaves: handle
 * registration, selection, deletion, idle requests, notifications and module type lookup. An
 * object reaches its document through its parent, so most tests add leaves to the root first, and
 * a leaf without a parent shows what happens when there is none. Observers write to strings as
 * code and data, so a comparison checks both which notices were sent and their order. Module types
 * go through a process-wide link, which tests must install or clear for themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/docob/CDocOb.h"
#include "document/docob/ModuleTypeLink.h"
#include "tests/document/DocumentFakes.h"

namespace quillon {
namespace {

using test::CodeLog;
using test::FakeDocument;
using test::FakeLeaf;
using test::FakeStructure;
using test::TestModuleRegistry;

// Park-Miller from seed 1: the registry's first random handles.
constexpr std::int32_t kFirstRandom = 48271;
// The generator multiplies by 48271 modulo 2147483647: 48271 * 48271 = 2330089441, less the
// modulus, gives 182605794.
constexpr std::int32_t kSecondRandom = 182605794;

// The document is declared first so that it outlives the root and the children the root owns,
// which reach it through their parent.
struct Tree {
  FakeDocument document;
  FakeStructure root{u"root", &document};
};

// The first to register keeps handle 7. The second finds it taken and moves to the registry's next
// random handle, so neither object is lost from lookup.
TEST(CDocObTest, TwoObjectsWithOneHandleBothRegisterTheSecondUnderAFreshHandle) {
  Tree t;
  auto* a = t.root.Add(std::make_unique<FakeLeaf>(u"a", 7));
  auto* b = t.root.Add(std::make_unique<FakeLeaf>(u"b", 7));
  a->RegisterHandle(false);
  b->RegisterHandle(false);
  EXPECT_EQ(a->GetHandle(), 7);
  EXPECT_EQ(b->GetHandle(), kFirstRandom);
  EXPECT_EQ(t.document.registry.Find(7), a);
  EXPECT_EQ(t.document.registry.Find(kFirstRandom), b);
}

// With true the handle stays as stored and nothing is registered, hence the size of 0. Each call
// with false draws the next random value, even when the object already has a registered handle.
TEST(CDocObTest, ConnectParametersFalseGivesAFreshRegisteredHandleAndTrueNothing) {
  Tree t;
  auto* a = t.root.Add(std::make_unique<FakeLeaf>(u"a", 7));
  a->ConnectParameters(true);
  EXPECT_EQ(a->GetHandle(), 7);
  EXPECT_EQ(t.document.registry.Size(), 0u);
  a->ConnectParameters(false);
  EXPECT_EQ(a->GetHandle(), kFirstRandom);
  EXPECT_EQ(t.document.registry.Find(kFirstRandom), a);
  a->ConnectParameters(false);
  EXPECT_EQ(a->GetHandle(), kSecondRandom);
}

// These calls must return quietly when the parent chain leads to no document; the stored handle 7
// survives even the call that would otherwise replace it.
TEST(CDocObTest, WithoutADocumentHandlesAndIdleAreLeftAlone) {
  FakeLeaf orphan(u"x", 7);
  orphan.RegisterHandle(false);
  orphan.ConnectParameters(false);
  orphan.RequestIdle();
  EXPECT_EQ(orphan.GetHandle(), 7);
  EXPECT_EQ(orphan.GetDocument(), nullptr);
  EXPECT_EQ(orphan.GetPatchManager(), nullptr);
}

TEST(CDocObTest, ExclusiveSelectionClearsSiblingsAndNotifiesOnlyChanges) {
  Tree t;
  std::string logA, logB, logC;
  CodeLog obsA(logA), obsB(logB), obsC(logC);
  auto* a = t.root.Add(std::make_unique<FakeLeaf>(u"a"));
  auto* b = t.root.Add(std::make_unique<FakeLeaf>(u"b"));
  auto* c = t.root.Add(std::make_unique<FakeLeaf>(u"c"));
  // Selected before its observer is attached, so the log holds only the later loss of selection.
  a->SetSelected(true, false);
  a->Attach(&obsA);
  b->Attach(&obsB);
  c->Attach(&obsC);

  // The second argument asks for exclusive selection, which the structure carries out by
  // deselecting its other children. Code 9 carries the new state as data: 0 for the leaf cleared,
  // 1 for the leaf chosen.
  c->SetSelected(true, true);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(c->IsSelected());
  EXPECT_EQ(logA, "9:0 ");
  EXPECT_EQ(logB, "");  // was not selected: no change, no notice
  EXPECT_EQ(logC, "9:1 ");

  // Repeating the selection changes no state and so sends nothing. The next call is not exclusive,
  // which is why both leaves end up selected.
  c->SetSelected(true, true);
  b->SetSelected(true, false);
  EXPECT_EQ(logC, "9:1 ");
  EXPECT_TRUE(b->IsSelected() && c->IsSelected());
}

TEST(CDocObTest, DeleteRemovesDestroysMarksModifiedAndErasesItsHandle) {
  Tree t;
  std::string log;
  CodeLog observer(log);
  auto* kept = t.root.Add(std::make_unique<FakeLeaf>(u"kept", 3));
  auto* doomed = t.root.Add(std::make_unique<FakeLeaf>(u"doomed", 5));
  kept->RegisterHandle(false);
  doomed->RegisterHandle(false);
  doomed->Attach(&observer);

  // The leaf is destroyed here, so the pointer must not be used afterwards. The observer detaches
  // on code 8, while its source still exists.
  doomed->Delete();
  EXPECT_EQ(log, "8:0 ");
  EXPECT_TRUE(t.document.modified);
  ASSERT_EQ(t.root.GetChildren().size(), 1u);
  EXPECT_EQ(t.root.GetChildren().front(), kept);
  EXPECT_EQ(t.document.registry.Find(5), nullptr);
  EXPECT_EQ(t.document.registry.Find(3), kept);
}

TEST(CDocObTest, DeletingAnUnregisteredObjectLeavesTheHolderOfItsHandleRegistered) {
  Tree t;
  auto* holder = t.root.Add(std::make_unique<FakeLeaf>(u"holder", 5));
  holder->RegisterHandle(false);
  // Both leaves carry handle 5 but the registry maps it to the holder. Erasing by number alone
  // would drop the wrong object, so removal has to check who is registered.
  auto* copy = t.root.Add(std::make_unique<FakeLeaf>(u"copy", 5));  // never registered
  copy->Delete();
  EXPECT_EQ(t.document.registry.Find(5), holder);
}

TEST(CDocObTest, DestroyedObjectLeavesTheIdleList) {
  Tree t;
  auto* a = t.root.Add(std::make_unique<FakeLeaf>(u"a"));
  auto* b = t.root.Add(std::make_unique<FakeLeaf>(u"b"));
  a->RequestIdle();
  b->RequestIdle();
  ASSERT_EQ(t.document.idleClients.size(), 2u);
  b->CancelIdle();
  EXPECT_EQ(t.document.idleClients.size(), 1u);
  // Deleting without cancelling first must still take the leaf off the list, or the document would
  // keep a dangling pointer.
  a->Delete();
  EXPECT_TRUE(t.document.idleClients.empty());
}

TEST(CDocObTest, NotifyChangeTellsTheDocumentBeforeTheObservers) {
  std::string log;
  FakeDocument document(&log);
  FakeStructure root(u"root", &document);
  CodeLog observer(log);
  auto* a = root.Add(std::make_unique<FakeLeaf>(u"a"));
  a->Attach(&observer);
  // Document and observer append to the same string, so the expected text fixes their order as
  // well as the values passed on.
  a->NotifyChange(35, 128);
  EXPECT_EQ(log, "doc35:128 35:128 ");
}

TEST(CDocObTest, ModuleTypeResolvesToTheRegisteredTypeOrToNoneWithoutCrashing) {
  TestModuleRegistry registry;
  Module_Info* osc = registry.Register(u"QN Oscillator", 0x180);
  // The project's copy shares the registered type's id but has other flags, so the flags reveal
  // which one is in use: 0x7 before resolving, 0x180 after.
  test::TestModuleType projectCopy(u"QN Oscillator", 0x7);
  test::TestModuleType unknown(u"QN Missing", 0x80);

  FakeLeaf known;
  known.SetModuleType(TestModuleRegistry::Opaque(&projectCopy));
  EXPECT_EQ(known.GetModuleFlags().Bits(), 0x7);
  known.ResolveModuleInfo(false);
  EXPECT_EQ(known.GetModuleType(), osc);
  EXPECT_EQ(known.GetModuleFlags().Bits(), 0x180);

  FakeLeaf missing;
  missing.SetModuleType(TestModuleRegistry::Opaque(&unknown));
  // No registered type has this id, so the pointer is cleared instead of being left on the
  // project's copy, and the flags fall to 0.
  missing.ResolveModuleInfo(false);
  EXPECT_EQ(missing.GetModuleType(), nullptr);
  EXPECT_EQ(missing.GetModuleFlags().Bits(), 0);

  FakeLeaf none;  // an object from a file without module types
  none.ResolveModuleInfo(false);
  EXPECT_EQ(none.GetModuleType(), nullptr);
  EXPECT_EQ(none.GetModuleFlags().Bits(), 0);
}

TEST(CDocObTest, WithoutARegistryLinkModuleTypesResolveToNone) {
  SetModuleTypeLink(nullptr);  // an earlier test's fixture may have left the registry's
  test::TestModuleType type(u"QN Oscillator", 0x180);
  FakeLeaf object;
  object.SetModuleType(TestModuleRegistry::Opaque(&type));
  // The type holds 0x180, but flags are read through the link, so without one they come back as 0.
  EXPECT_EQ(object.GetModuleFlags().Bits(), 0);
  object.ResolveModuleInfo(false);
  EXPECT_EQ(object.GetModuleType(), nullptr);
}

TEST(CDocObTest, LinkParentsSetsTheParentAndTheDocumentFollowsIt) {
  Tree t;
  FakeLeaf child;
  // The leaf stays on the stack and never enters the root's child list: linking sets only the
  // parent pointer and passes no ownership.
  child.LinkParents(&t.root);
  EXPECT_EQ(child.GetParent(), &t.root);
  EXPECT_EQ(child.GetDocument(), &t.document);
  child.LinkParents(nullptr);
  EXPECT_EQ(child.GetDocument(), nullptr);
}

}  // namespace
}  // namespace quillon
