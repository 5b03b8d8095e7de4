#include <gtest/gtest.h>

#include <algorithm>

#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "tests/support/ArchiveToyClasses.h"

namespace quillon::test {
namespace {

using platform::CArchive;
using platform::CRuntimeClass;

class ArchiveRoundTrip : public ::testing::TestWithParam<TagForm> {};

// A tree with every kind of reference: owned children at two levels, a subclass, a versionable
// class, a port whose partner is itself, links to an ancestor still being read, to a later
// sibling's child and to a node first met inside a port's list.
TEST_P(ArchiveRoundTrip, TreeComesBackWithItsSharingAndCycles) {
  ArchiveModel m;
  auto& root = m.Make("ToyNode");
  auto& leaf = WriteToyNodeFields(m.Make("ToyLeaf"), {.value = 2, .name = u"leaf", .link = &root});
  leaf.Float(-1.25f).Bool(true).Int16(300).ByteText("bytes").Point(-7, 8).Int32(99);
  auto& listed = MakeToyNode(m, {.value = 5, .name = u"listed"});
  auto& port = m.Make("ToyPort");
  port.UInt16(0xBEEF).Ref(&port).Count(1).Ref(&listed);
  auto& versioned = WriteToyNodeFields(m.Make("ToyVersioned", 95),
                                       {.value = 3, .children = {&leaf}, .link = &listed});
  auto& shared = MakeToyNode(m, {.value = 4, .link = &port});
  WriteToyNodeFields(
      root, {.value = 1, .name = u"root", .children = {&versioned, &shared}, .link = &leaf});

  const auto loaded =
      LoadToyArchive(WriteToyArchive(kCurrentFileVersion, &root, {&port, &leaf}, GetParam()));

  auto* r = dynamic_cast<ToyNode*>(loaded.root.get());
  ASSERT_TRUE(r && r->children.size() == 2);
  auto* v = dynamic_cast<ToyVersioned*>(r->children[0]);
  ASSERT_TRUE(v && v->children.size() == 1);
  auto* l = dynamic_cast<ToyLeaf*>(v->children[0]);
  ASSERT_NE(l, nullptr);
  ToyNode* s = r->children[1];
  auto* p = dynamic_cast<ToyPort*>(s->link);
  ASSERT_TRUE(p && p->nodes.size() == 1);

  EXPECT_EQ(r->name, u"root");
  EXPECT_EQ(r->link, l);
  EXPECT_EQ(v->storedSchema, 95);
  EXPECT_EQ(v->value, 3);
  EXPECT_EQ(v->link, p->nodes[0]);
  EXPECT_EQ(l->link, r);
  EXPECT_EQ(l->name, u"leaf");
  EXPECT_EQ(l->gain, -1.25f);
  EXPECT_TRUE(l->on);
  EXPECT_EQ(l->small, 300);
  EXPECT_EQ(l->text, "bytes");
  EXPECT_EQ(l->point[0], -7);
  EXPECT_EQ(l->point[1], 8);
  EXPECT_EQ(l->extra, 99);
  EXPECT_EQ(s->value, 4);
  EXPECT_EQ(p->id, 0xBEEF);
  EXPECT_EQ(p->partner, p);
  EXPECT_EQ(p->nodes[0]->name, u"listed");
  EXPECT_EQ(loaded.extras, (std::vector<platform::CObject*>{p, l}));
  // The port belongs to nobody in the tree: it comes back as unowned, and only it.
  ASSERT_EQ(loaded.unowned.size(), 1u);
  EXPECT_EQ(loaded.unowned[0].get(), p);
}

INSTANTIATE_TEST_SUITE_P(BothTagForms, ArchiveRoundTrip,
                         ::testing::Values(TagForm::shortest, TagForm::big), [](const auto& info) {
                           return info.param == TagForm::big ? "Big" : "Shortest";
                         });

// Ids from 0x7FFF on only fit the big tag forms: 0x7FFF children push the counter past it, so
// the first leaf's class record gets id 0x8002 and later references to it and to late objects
// must use FF 7F.
TEST(ArchiveRoundTrip, IdsBeyond7FFEUseTheBigTags) {
  constexpr std::uint32_t kChildren = 0x7FFF;
  ArchiveModel m;
  std::vector<const ArchiveObject*> children;
  for (std::uint32_t i = 0; i < kChildren; ++i)
    children.push_back(&MakeToyNode(m, {.value = static_cast<std::int32_t>(i)}));
  auto leaf = [&m](const ArchiveObject* link) -> ArchiveObject& {
    auto& l = WriteToyNodeFields(m.Make("ToyLeaf"), {.link = link});
    l.Float(0).Bool(false).Int16(0).ByteText("").Point(0, 0).Int32(0);
    return l;
  };
  auto& first = leaf(children.back());
  auto& second = leaf(&first);
  children.push_back(&first);
  children.push_back(&second);
  auto& root = MakeToyNode(m, {.children = children});

  const auto bytes = WriteToyArchive(kCurrentFileVersion, &root);
  // Ids: class ToyNode 1, root 2, children 3 .. 0x8001, class ToyLeaf 0x8002, leaves 0x8003, 0x8004.
  const std::vector<std::uint8_t> classBackReference = {0xFF, 0x7F, 0x02, 0x80, 0x00, 0x80};
  const std::vector<std::uint8_t> linkToFirstLeaf = {0xFF, 0x7F, 0x03, 0x80, 0x00, 0x00};
  EXPECT_NE(
      std::search(bytes.begin(), bytes.end(), classBackReference.begin(), classBackReference.end()),
      bytes.end());
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), linkToFirstLeaf.begin(), linkToFirstLeaf.end()),
            bytes.end());

  const auto loaded = LoadToyArchive(bytes);
  const auto& got = static_cast<ToyNode*>(loaded.root.get())->children;
  ASSERT_EQ(got.size(), kChildren + 2);
  EXPECT_EQ(got[kChildren - 1]->value, static_cast<std::int32_t>(kChildren - 1));
  EXPECT_EQ(got[kChildren]->link, got[kChildren - 1]);
  EXPECT_EQ(got[kChildren + 1]->GetRuntimeClass(), &ToyLeaf::RuntimeClass());
  EXPECT_EQ(got[kChildren + 1]->link, got[kChildren]);
}

TEST(RuntimeClass, LooksUpExactNamesAndTestsDerivation) {
  EXPECT_EQ(CRuntimeClass::FromName("ToyLeaf"), &ToyLeaf::RuntimeClass());
  EXPECT_EQ(CRuntimeClass::FromName("toyleaf"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CObject"), nullptr);  // not readable
  EXPECT_TRUE(ToyLeaf::RuntimeClass().IsDerivedFrom(&ToyNode::RuntimeClass()));
  EXPECT_TRUE(ToyLeaf::RuntimeClass().IsDerivedFrom(&platform::CObject::RuntimeClass()));
  EXPECT_FALSE(ToyNode::RuntimeClass().IsDerivedFrom(&ToyLeaf::RuntimeClass()));
  EXPECT_FALSE(ToyPort::RuntimeClass().IsDerivedFrom(&ToyNode::RuntimeClass()));
  ToyLeaf leaf;
  EXPECT_TRUE(leaf.IsKindOf(&ToyNode::RuntimeClass()));
}

TEST(RuntimeClass, ASecondClassUnderATakenNameIsRefused) {
  static const CRuntimeClass impostor{"ToyNode", 1, &platform::CObject::RuntimeClass(),
                                      []() -> platform::CObject* { return new ToyLeaf; }};
  EXPECT_FALSE(platform::RegisterRuntimeClass(impostor));
  EXPECT_EQ(CRuntimeClass::FromName("ToyNode"), &ToyNode::RuntimeClass());
}

}  // namespace
}  // namespace quillon::test
