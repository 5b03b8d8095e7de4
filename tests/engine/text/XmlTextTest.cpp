#include "engine/text/XmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

std::string Nested(int depth, const std::string& open = "<a>", const std::string& close = "</a>") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// Expected depths are the element nesting the parser would reach, counted by hand; where a
// construct could hide an element from a careless scan, the case says how.
TEST(XmlText, DepthIsNeverBelowWhatTheParserReaches) {
  struct Case {
    std::string text;
    std::int32_t depth;
  };
  const Case cases[] = {
      {"", 0},
      {"plain text < 3 > 2", 0},
      {"<?xml version=\"1.0\" ?><Parameters><Param id=\"1\" val=\"2\" /></Parameters>", 2},
      {"<a/><b/><c/>", 1},
      {"<a><b/></a><a><b><c/></b></a>", 3},
      {Nested(40), 40},
      {Nested(40, "<a>", ""), 40},      // never closed
      {"<a x=\"/>\"><b x='>'><c>", 3},  // quoted values neither close nor end a tag
      {"<a x=b\"><b><c>", 3},           // a quote inside an unquoted value opens nothing
      {"<!-- <a><b><c> --><d>", 1},
      {"<![CDATA[<a><b><c>]]><d>", 1},
      {"<!DOCTYPE x \"<a>\"><b>", 1},  // the declaration ends at its first '>'
      {"<1 x=\"<a><b>\">", 1},         // not an element: its quotes hide nothing
      {"<a></a></a></a><b>", 1},       // stray closings do not go below zero
      {"<_a><\xC3\xA9><Z>", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlNestingDepth(c.text), c.depth) << c.text;
}

}  // namespace
}  // namespace quillon
