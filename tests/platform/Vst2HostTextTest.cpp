#include "platform/vst2/HostText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quillon::vst2 {
namespace {

TEST(Vst2HostTextTest, CopiesCutToCapacityWithoutSplittingACharacter) {
  struct Case {
    std::string text;
    std::size_t capacity;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 8, "abc"},
      {"abcdefg", 8, "abcdefg"},  // exactly fits with its zero
      {"abcdefgh", 8, "abcdefg"},
      {"", 8, ""},
      {"abcde\xC3\xA9z", 8, "abcde\xC3\xA9"},  // the cut falls after a whole character
      {"abcdef\xC3\xA9", 8, "abcdef"},         // the cut would split the two-byte character
      {"ab\xE2\x82\xAC", 4, "ab"},             // and a three-byte one
      {"\xF0\x9F\x8E\xB9", 4, ""},             // a four-byte one that cannot fit at all
      {"abc", 1, ""},
  };
  for (const Case& c : cases) {
    std::array<char, 16> buffer;
    buffer.fill('#');
    copyHostText(buffer.data(), c.text, c.capacity);
    EXPECT_EQ(std::string(buffer.data()), c.expected) << c.text << " in " << c.capacity;
    EXPECT_EQ(buffer[c.capacity], '#') << "wrote past the capacity";
  }
}

TEST(Vst2HostTextTest, ZeroCapacityWritesNothing) {
  char buffer[2] = {'#', '#'};
  copyHostText(buffer, "abc", 0);
  EXPECT_EQ(buffer[0], '#');
}

TEST(Vst2HostTextTest, ReadsHostTextBoundedAndTerminated) {
  std::array<char, kTextScratchSize> scratch;
  EXPECT_STREQ(readHostText(nullptr, scratch), "");
  EXPECT_STREQ(readHostText("receiveVstMidiEvent", scratch), "receiveVstMidiEvent");
  const std::string unterminated(kTextScratchSize + 10, 'x');  // no zero inside the bound
  EXPECT_EQ(std::string(readHostText(unterminated.data(), scratch)),
            std::string(kTextScratchSize - 1, 'x'));
}

}  // namespace
}  // namespace quillon::vst2
