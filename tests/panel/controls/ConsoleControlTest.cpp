// The panel console: "prnt" texts split into lines, the last seven kept, "<CLS>" clearing and
// other commands dropped; damaged payloads and floods of text leave it bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/queue/QueMessages.h"
#include "panel/controls/text/Ctl_tty.h"
#include "platform/text/TextCodec.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {
namespace console_control_test {

// A "prnt" payload: the int32 count (the text's own unless given), then the UTF-16 units.
Bytes Print(const std::u16string& text, std::optional<std::int32_t> given = std::nullopt) {
  const std::int32_t count = given.value_or(static_cast<std::int32_t>(text.size()));
  Bytes out(4 + 2 * text.size());
  std::memcpy(out.data(), &count, 4);
  if (!text.empty()) std::memcpy(out.data() + 4, text.data(), 2 * text.size());
  return out;
}

void Send(Ctl_tty& tty, const std::u16string& text) {
  PayloadIn in(Print(text));
  tty.OnQueMessage(kMsgPrint, in);
}

using Lines = std::deque<std::u16string>;

TEST(ConsoleControl, PrintedTextsSplitAtLineFeedsAndCommandsRun) {
  struct Case {
    std::vector<std::u16string> sent;
    Lines shown;
  } const cases[] = {
      {{u"a\nb\n"}, {u"a", u"b"}},
      {{u"a\nb"}, {u"a", u"b"}},
      {{u"\n"}, {u""}},
      {{u""}, {}},
      {{u"x\n\ny"}, {u"x", u"", u"y"}},
      {{u"a\nb", u"<CLS>\nc"}, {u"c"}},
      {{u"a", u"<cls>", u"<other>", u"<"}, {u"a"}},
      {{u"1\n2\n3\n4\n5\n6\n7\n8\n"}, {u"2", u"3", u"4", u"5", u"6", u"7", u"8"}},
      {{u"1\n2\n3\n4\n5\n6\n7\n8\n9", u"<CLS>", u"10"}, {u"10"}},
  };
  for (const Case& c : cases) {
    Ctl_tty tty;
    for (const std::u16string& text : c.sent) Send(tty, text);
    EXPECT_EQ(tty.Lines(), c.shown) << platform::Utf16ToUtf8(c.sent.front());
  }
}

TEST(ConsoleControl, DamagedPayloadsAndFloodsStayBounded) {
  Ctl_tty tty;
  Send(tty, u"kept");
  // Counts that the payload cannot hold read as an empty text.
  for (const std::int32_t count : {-1 - 0x7FFFFFFF, -5, 3, 0x7FFFFFFF}) {
    PayloadIn in(Print(u"ab", count));
    tty.OnQueMessage(kMsgPrint, in);
  }
  PayloadIn empty(Bytes{});
  tty.OnQueMessage(kMsgPrint, empty);
  EXPECT_EQ(tty.Lines(), Lines{u"kept"});

  // Four megabytes: one endless line, then a storm of short ones.
  Send(tty, std::u16string(1 << 20, u'x'));
  ASSERT_EQ(tty.Lines().size(), 2u);
  EXPECT_EQ(tty.Lines().back(), std::u16string(Ctl_tty::kMaxLineLength, u'x'));
  std::u16string storm;
  for (int i = 0; i < 200000; ++i) storm += u"line " + std::u16string(1, u'0' + i % 10) + u"\n";
  Send(tty, storm);
  EXPECT_EQ(tty.Lines().size(), Ctl_tty::kMaxLines);
  EXPECT_EQ(tty.Lines().back(), u"line 9");
}

}  // namespace console_control_test
}  // namespace
}  // namespace quillon::test
