// A hand-written tree: a wire whose driven plug belongs to a module stored later in the file.
#include <gtest/gtest.h>

#include "document/wires/CLine2.h"
#include "tests/document/loader/ProjectFixture.h"
#include "tests/support/HexBytes.h"

namespace quillon::test {
namespace {

TEST(GoldenProject, AWireToALaterModuleJoinsThePlugThatModuleOwns) {
  ProjectFixture f;
  f.Load(ReadHexFile(QUILLON_DOCUMENT_GOLDEN "/wire-to-later-module-95321.hex"), 95321);
  const DocObList& children = f.Root().GetChildren();
  ASSERT_EQ(children.size(), 3u);  // each object once
  auto it = children.begin();
  auto* b = dynamic_cast<CUG*>(*it++);
  auto* a = dynamic_cast<CUG*>(*it++);
  auto* wire = dynamic_cast<CLine2*>(*it);
  ASSERT_TRUE(a && b && wire);
  EXPECT_EQ(a->GetTitle(), u"A");
  EXPECT_EQ(b->GetTitle(), u"B");
  ASSERT_EQ(b->Plugs().size(), 1u);
  EXPECT_EQ(wire->GetFrom(), a->Plugs()[0]);
  EXPECT_EQ(wire->GetTo(), b->Plugs()[0]);
  EXPECT_EQ(b->Plugs()[0]->GetOwner(), b);
  EXPECT_EQ(b->Plugs()[0]->GetName(), u"In");
  EXPECT_EQ(wire->RoutingMode(), 1);  // no bend points before 118900
  EXPECT_EQ(f.Root().GetPanelClientRect(), (platform::RECT{0, 0, 482, 282}));
}

}  // namespace
}  // namespace quillon::test
