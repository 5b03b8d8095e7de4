/*
 * Checks the order ModuleSkipList keeps and the levels it gives its nodes. The links sit in the
 * nodes themselves, so the tests read order by walking the list and levels by looking at a node's
 * next array. Insert reports the predecessor, or null for a node that becomes the first. Seeds are
 * fixed throughout, which makes a failing run repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "engine/events/ModuleSkipList.h"

namespace quillon::test {
namespace {

// The id tells nodes of equal sort order apart, which the order checks depend on.
struct Node : EventProcessor {
  explicit Node(std::int32_t order, int id_) : id(id_) { SetSortOrder(order); }
  int id;
};

std::vector<int> Walk(const ModuleSkipList& list) {
  std::vector<int> ids;
  for (EventProcessor* n = list.First(); n; n = list.Next(n))
    ids.push_back(static_cast<Node*>(n)->id);
  return ids;
}

TEST(ModuleSkipList, EqualSortOrdersKeepInsertionOrderAndTheFirstHasNoPredecessor) {
  ModuleSkipList list(12345);
  Node a(5, 1), b(5, 2), c(9, 3), d(5, 4);
  EXPECT_EQ(list.Insert(&a), nullptr);
  EXPECT_EQ(list.Insert(&b), &a);
  EXPECT_EQ(list.Insert(&c), nullptr);  // highest sort order goes first
  EXPECT_EQ(list.Insert(&d), &b);
  EXPECT_EQ(Walk(list), (std::vector<int>{3, 1, 2, 4}));
  list.Remove(&b);
  EXPECT_FALSE(b.IsInRunList());
  EXPECT_EQ(b.next[0], &d);  // a walk standing on b goes on
  EXPECT_EQ(Walk(list), (std::vector<int>{3, 1, 4}));
}

std::vector<int> Ids(const std::vector<Node*>& nodes) {
  std::vector<int> ids;
  for (Node* x : nodes) ids.push_back(x->id);
  return ids;
}

// Many inserts and removes, checked against a reference kept sorted by descending order with
// ties in insertion order; ascending, descending and random orders exercise the finger.
TEST(ModuleSkipList, MatchesAStableSortedReferenceUnderRandomInsertsAndRemoves) {
  std::mt19937 rng(7);
  for (int pattern = 0; pattern < 3; ++pattern) {
    ModuleSkipList list(rng());
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<Node*> reference;
    for (int step = 0; step < 2000; ++step) {
      if (!reference.empty() && rng() % 4 == 0) {
        const auto victim =
            reference.begin() + static_cast<std::ptrdiff_t>(rng() % reference.size());
        // Goes before the erase, which invalidates the iterator.
        list.Remove(*victim);
        reference.erase(victim);
        continue;
      }
      // Removed nodes stay in this vector, so its size is an id not used before.
      const int n = static_cast<int>(nodes.size());
      // Pattern 0 climbs from 0 to 49 and starts over, pattern 1 falls from 1000 to 951, pattern 2
      // draws from 20 values and so has many ties.
      const std::int32_t order = pattern == 0   ? n % 50
                                 : pattern == 1 ? 1000 - n % 50
                                                : static_cast<std::int32_t>(rng() % 20);
      nodes.push_back(std::make_unique<Node>(order, n));
      Node* node = nodes.back().get();
      list.Insert(node);
      // The first entry with a lower order is the place behind all ties: a new 5 in 9, 5, 5, 3
      // goes before the 3.
      const auto at = std::find_if(reference.begin(), reference.end(),
                                   [&](Node* x) { return x->SortOrder() < order; });
      reference.insert(at, node);
      if (step % 97 == 0) {
        ASSERT_EQ(Walk(list), Ids(reference)) << "pattern " << pattern;
      }
    }
    EXPECT_EQ(Walk(list), Ids(reference)) << "pattern " << pattern;
  }
}

// Counts links up to the first null, so a node near the tail can show fewer levels than it was
// given; the last node shows 0.
int LevelsOf(const Node& node) {
  int levels = 0;
  while (levels < SkipListNode::kLevels && node.next[levels]) ++levels;
  return levels;
}

// Voices of 64 clones inserted one voice after the other: every clone position must get varied
// levels across voices, or the clones of one sort order form a flat run that each insert walks.
TEST(ModuleSkipList, ClonesAtOnePositionOfEveryVoiceGetVariedLevels) {
  constexpr int kModules = 64, kVoices = 32;
  ModuleSkipList list(2024);
  std::vector<std::unique_ptr<Node>> nodes;
  for (int v = 0; v < kVoices; ++v)
    for (int m = 0; m < kModules; ++m) {
      nodes.push_back(std::make_unique<Node>(kModules - m, v * kModules + m));
      list.Insert(nodes.back().get());
    }
  int flatPositions = 0;
  // One voice that differs from voice 0 is enough to make a position varied. Clone m of voice v is
  // node v * 64 + m.
  for (int m = 0; m < kModules; ++m) {
    bool varied = false;
    for (int v = 1; v < kVoices && !varied; ++v)
      varied = LevelsOf(*nodes[v * kModules + m]) != LevelsOf(*nodes[m]);
    if (!varied) ++flatPositions;
  }
  EXPECT_EQ(flatPositions, 0);
}

TEST(ModuleSkipList, AFixedSeedSequenceGivesTheSameLevelsOnEveryRun) {
  auto build = [] {
    // Must come before the list, which is constructed without a seed of its own.
    SetSeedSequence(77);
    ModuleSkipList list;
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<int> levels;
    for (int i = 0; i < 200; ++i) {
      nodes.push_back(std::make_unique<Node>(i, i));
      list.Insert(nodes.back().get());
      // Read right after the insert: the rising order puts each node at the front, with the
      // earlier ones behind it to link to.
      levels.push_back(LevelsOf(*nodes.back()));
    }
    return levels;
  };
  EXPECT_EQ(build(), build());
}

}  // namespace
}  // namespace quillon::test
