/*
 * Checks two iterators over a document tree: one stays on the children of a single structure, the
 * other walks the whole tree and gives a structure before its children. Most trees are written as
 * nested Nodes, which Build turns into fake structures and leaves; Visit then runs First, IsDone
 * and Next and joins the titles into a string to compare. The circular and the very deep tree are
 * linked by hand with ListAlso.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/iterators/it_doc_ob.h"
#include "platform/text/TextCodec.h"
#include "tests/document/DocumentFakes.h"

namespace quillon {
namespace {

using test::FakeLeaf;
using test::FakeStructure;

// A tree in test notation: a name, and children when it is a structure.
struct Node {
  std::u16string name;
  // Needed besides children, which cannot tell an empty structure from a leaf.
  bool structure = false;
  std::vector<Node> children;
};
Node Leaf(std::u16string name) { return {std::move(name), false, {}}; }
Node Sub(std::u16string name, std::vector<Node> children) {
  return {std::move(name), true, std::move(children)};
}

void Build(FakeStructure& into, const std::vector<Node>& children) {
  for (const Node& child : children) {
    if (!child.structure) {
      into.Add(std::make_unique<FakeLeaf>(child.name));
      continue;
    }
    // Add hands back the structure that into now owns, so the recursion fills it in place.
    Build(*into.Add(std::make_unique<FakeStructure>(child.name)), child.children);
  }
}

// Takes temporaries and named iterators alike. A named one is not copied and is left at its end,
// which the one-level test uses to check Current and Next there.
template <class It>
std::string Visit(It&& it) {
  std::string order;
  for (it.First(); !it.IsDone(); it.Next())
    order += platform::Utf16ToUtf8(it.Current()->GetTitle()) + " ";
  return order;
}

TEST(ItDocObTest, RecursiveWalkVisitsStructuresBeforeTheirChildren) {
  struct Case {
    const char* what;
    std::vector<Node> tree;
    std::string order;
  };
  const std::vector<Case> cases = {
      {"empty root", {}, ""},
      {"empty sub-structure then the next child",
       {Leaf(u"A"), Sub(u"Sub", {}), Leaf(u"B")},
       "A Sub B "},
      {"nested",
       {Sub(u"S1", {Leaf(u"a"), Sub(u"S2", {Leaf(u"b")}), Leaf(u"c")}), Leaf(u"d")},
       "S1 a S2 b c d "},
      {"empty structures nested to the end",
       {Sub(u"S1", {Sub(u"S2", {Sub(u"S3", {})})})},
       "S1 S2 S3 "},
      {"ends inside a structure", {Leaf(u"a"), Sub(u"S", {Leaf(u"x"), Leaf(u"y")})}, "a S x y "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStructure root(u"root");
    Build(root, c.tree);
    EXPECT_EQ(Visit(it_doc_ob_recursive(root)), c.order);
  }
}

TEST(ItDocObTest, ChildWalkStaysOnOneLevel) {
  FakeStructure root(u"root");
  Build(root, {Leaf(u"A"), Sub(u"S", {Leaf(u"x")}), Leaf(u"B")});
  it_doc_ob it(root);
  EXPECT_EQ(Visit(it), "A S B ");
  EXPECT_EQ(it.Current(), nullptr);
  it.Next();  // past the end stays done
  EXPECT_TRUE(it.IsDone());
}

TEST(ItDocObTest, AStructureListedInsideItselfIsVisitedButNotEnteredAgain) {
  FakeStructure root(u"root");
  auto* s = root.Add(std::make_unique<FakeStructure>(u"S"));
  s->ListAlso(s);
  s->ListAlso(&root);
  s->Add(std::make_unique<FakeLeaf>(u"a"));
  // S is entered from root and lists itself, root and a. The inner S and root are shown but not
  // entered again, which gives S S root a and lets the walk end.
  EXPECT_EQ(Visit(it_doc_ob_recursive(root)), "S S root a ");
}

TEST(ItDocObTest, DeepNestingIsWalkedWithoutRecursion) {
  constexpr int kDepth = 100000;
  // Owned here, not by their parents, so that tearing the chain down does not recurse either.
  std::vector<std::unique_ptr<FakeStructure>> levels;
  FakeStructure root(u"root");
  FakeStructure* level = &root;
  for (int i = 0; i < kDepth; ++i) {
    levels.push_back(std::make_unique<FakeStructure>(u"s"));
    // Links the level without owning it; levels keeps it alive.
    level->ListAlso(levels.back().get());
    level = levels.back().get();
  }
  level->Add(std::make_unique<FakeLeaf>(u"bottom"));
  int visited = 0;
  CDocOb* last = nullptr;
  it_doc_ob_recursive it(root);
  for (it.First(); !it.IsDone(); it.Next(), ++visited) last = it.Current();
  // The 100000 structures plus the leaf; root itself is not visited.
  EXPECT_EQ(visited, kDepth + 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetTitle(), u"bottom");
}

}  // namespace
}  // namespace quillon
