// "MIDI Automator Output" on the module bench: parameter changes to MIDI on "MIDI Out", with the
// parameter's last-sent cell, SysEx patterns and the program change.
#include <gtest/gtest.h>

#include <climits>

#include "modules/control/ug_midi_automator.h"
#include "modules/control/ug_patch_automator_out.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace patch_automator_out_test {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int32_t kMidiOut = 2;

// Trims the result to its first `size` bytes so that tests can compare it with an exact byte list.
// `carried` is passed on by reference, so a caller can check it after the call.
Bytes BuildSysex(const std::u16string& pattern, float value, std::int32_t channel,
                 std::int32_t& carried) {
  const auto message = ug_patch_automator_out::BuildSysex(pattern, value, channel, carried);
  return Bytes(message.bytes.begin(),
               message.bytes.begin() + static_cast<std::ptrdiff_t>(message.size));
}

struct OutBench {
  // Runs 96 samples first, so tests call the module's methods on one that has already been
  // processing.
  OutBench() : bench(std::make_unique<ug_patch_automator_out>()) { bench.Run(96); }
  ug_patch_automator_out& Out() { return static_cast<ug_patch_automator_out&>(bench.Module()); }
  // What one call sent, in order.
  std::vector<Bytes> Send(float value, std::int32_t key, std::int32_t code, std::int32_t* cell,
                          const std::u16string& sysex = u"", bool programResend = false) {
    // The bench keeps the messages of earlier calls, so this count marks where the output of this
    // call begins.
    const std::size_t before = bench.Midi(kMidiOut).size();
    Out().SendControllerForParameter(value, key, code, sysex, programResend ? 1 : 0, cell);
    bench.Run(96);
    std::vector<Bytes> sent;
    const auto all = bench.Midi(kMidiOut);
    for (std::size_t i = before; i < all.size(); ++i) sent.push_back(all[i].bytes);
    return sent;
  }
  ModuleBench bench;
};

TEST(PatchAutomatorOut,
     ControllersSendTheirSevenBitValueOnceAndNrpnSelectsOnlyWhenTheNumberChanges) {
  OutBench b;
  b.Out().SetMidiChannel(2);
  // INT_MAX stands for "nothing sent yet". Passing the same cell again lets the module see that a
  // value is unchanged.
  std::int32_t cell = INT_MAX;
  EXPECT_EQ(b.Send(1.0f, 7, 0x02000007, &cell), (std::vector<Bytes>{{0xB2, 7, 127}}));
  // 0.5 * 127 = 63.5 goes out as 64, and 0.501 * 127 = 63.6 rounds to 64 as well, so the next call
  // has nothing new to send.
  EXPECT_EQ(b.Send(0.5f, 7, 0x02000007, &cell), (std::vector<Bytes>{{0xB2, 7, 64}}));
  EXPECT_TRUE(b.Send(0.501f, 7, 0x02000007, &cell).empty()) << "the same 7-bit value";
  std::int32_t nrpn = INT_MAX, other = INT_MAX;
  const std::int32_t code = 0x04000000 + 300;  // 300 = 2 * 128 + 44
  // Controllers 99 and 98 carry the high and low seven bits of the number, then 6 and 38 those of
  // the value: full scale is 16383 = 127 * 128 + 127.
  EXPECT_EQ(b.Send(1.0f, 0, code, &nrpn),
            (std::vector<Bytes>{{0xB2, 99, 2}, {0xB2, 98, 44}, {0xB2, 6, 127}, {0xB2, 38, 127}}));
  // Number 300 is still selected, so the two data messages are enough.
  EXPECT_EQ(b.Send(0.0f, 0, code, &nrpn), (std::vector<Bytes>{{0xB2, 6, 0}, {0xB2, 38, 0}}));
  EXPECT_EQ(b.Send(0.0f, 0, 0x04000005, &other).size(), 4u) << "another number selects again";
}

TEST(PatchAutomatorOut, GatesUseTheKeyTablesAndBadKeysSendNothing) {
  OutBench b;
  b.Out().SetMidiChannel(-1);  // all channels send on the first
  std::int32_t cell = INT_MAX;
  EXPECT_EQ(b.Send(1.0f, 60, 0x14000000 + 60, &cell), (std::vector<Bytes>{{0x90, 60, 64}}));
  // Both gate edges carry a velocity of 64; the status byte tells on (0x90) from off (0x80).
  EXPECT_EQ(b.Send(0.0f, 60, 0x14000000 + 60, &cell), (std::vector<Bytes>{{0x80, 60, 64}}));
  // The result is ignored because this call just sets up voice 5, whose gate must then stay
  // silent.
  b.Send(2.0f, 5, 0x13000000 + 5, &cell);  // a pitch above 1 has no note
  EXPECT_TRUE(b.Send(1.0f, 5, 0x14000000 + 5, &cell).empty());
  EXPECT_TRUE(b.Send(1.0f, 200, 0x14000000, &cell).empty()) << "a voice index past the tables";
  // A full bend is the 14-bit value 16383, sent as two bytes of 0x7F.
  EXPECT_EQ(b.Send(1.0f, 0, 0x06000000, &cell), (std::vector<Bytes>{{0xE0, 0x7F, 0x7F}}));
}

TEST(PatchAutomatorOut, SysexPatternBuildsItsBytesWithTheChecksum) {
  std::int32_t carried = 0;
  // `vv` becomes the value, 127. `SS` covers the bytes after 0x12: 0x40 + 0x00 + 0x7F + 0x7F =
  // 318, which is 62 modulo 128, and 128 - 62 = 66 = 0x42.
  const Bytes built = BuildSysex(u"F0 41 10 42 12 40 00 7F vv SS F7", 1.0f, 0, carried);
  EXPECT_EQ(built, (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x7F, 0x42, 0xF7}));
  EXPECT_EQ(carried, 127);
  // `m` takes the channel, 9. With no value in the pattern, `carried` goes back to INT_MAX.
  EXPECT_EQ(BuildSysex(u"F0 7F 0m F7", 0.0f, 9, carried), (Bytes{0xF0, 0x7F, 0x09, 0xF7}));
  EXPECT_EQ(carried, INT_MAX);
  // 300 hex digits would make 150 bytes; the result must stay within 64.
  EXPECT_LE(BuildSysex(std::u16string(300, u'A'), 0.0f, 0, carried).size(), 64u);
  OutBench b;
  std::int32_t cell = INT_MAX;
  EXPECT_EQ(b.Send(1.0f, 0, 0x05000000, &cell, u"F0 41 vv F7").size(), 1u);
  EXPECT_TRUE(b.Send(1.0f, 0, 0x05000000, &cell, u"F0 41 vv F7").empty()) << "the same value";
}

TEST(PatchAutomatorOut, ProgramChangeGoesOnTheFirstChannelAndResendsWaitForSendAll) {
  OutBench b;
  b.Out().SetMidiChannel(5);
  b.Out().SendProgramChange(9);
  b.bench.Run(96);
  ASSERT_FALSE(b.bench.Midi(kMidiOut).empty());
  // The status is 0xC0 although the channel was set to 5.
  EXPECT_EQ(b.bench.Midi(kMidiOut).back().bytes, (Bytes{0xC0, 9, 0}));
  std::int32_t cell = INT_MAX;
  // The first test sends with these same arguments and a fresh cell, so the silence here comes
  // from the resend flag.
  EXPECT_TRUE(b.Send(1.0f, 7, 0x02000007, &cell, u"", true).empty()) << "send-all is off";
}

TEST(MidiAutomator, IgnoresItsMidiAndSleeps) {
  ModuleBench bench(std::make_unique<ug_midi_automator>());
  bench.SendMidi(1, {0xB0, 7, 100}, 10);
  bench.Run(192);
  EXPECT_TRUE(bench.Midi(2).empty());
  EXPECT_TRUE(bench.Midi(3).empty());
  EXPECT_TRUE(bench.IsSleeping());
}

}  // namespace patch_automator_out_test
}  // namespace
}  // namespace quillon::test
