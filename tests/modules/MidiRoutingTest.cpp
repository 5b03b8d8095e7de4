// "MIDI Filter", "KeyBoard", "MIDI In" and "MIDI Out" on the module bench, each made by its id
// as a project makes it: what reaches the MIDI output, byte for byte, and at which sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/events/TimedEvent.h"
#include "modules/control/MidiPorts.h"
#include "modules/control/ug_midi_keyboard.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace midi_routing_test {

using Bytes = std::vector<std::uint8_t>;

// ---- MIDI Filter ----

constexpr std::int32_t kFilterIn = 0, kFilterOut = 1;
// Lower and upper bounds in pairs. Channel bounds count from 1, so "10" means status nibble 9,
// while the channel pins of the other modules here count from 0.
constexpr std::int32_t kChannelLo = 2, kChannelHi = 3, kNoteLo = 4, kNoteHi = 5, kVelocityLo = 6,
                       kVelocityHi = 7;

// Bounds left out of the map keep the module's defaults.
struct FilterCase {
  const char* what;
  std::map<std::int32_t, std::string> bounds;
  std::vector<std::pair<Bytes, bool>> messages;  // message, passes
};

// The rows show which messages each bound applies to. Channel bounds apply to channel messages,
// and system messages pass whatever they are. Note bounds apply to note-on and note-off, but not
// to controllers or polyphonic pressure. Velocity bounds apply only to a note-on with a velocity
// above 0; an off message must pass them, or a note that was let through could never end.
TEST(MidiFilter, PassesOrDropsEachMessageByItsBoundsInclusively) {
  const Bytes sysex = {0xF0, 0x7E, 0x00, 0x09, 0x01, 0x02, 0x03, 0xF7};
  // Far longer than a channel message, to show that a system exclusive message goes through whole
  // whatever its length.
  Bytes longSysex(5000, 0x33);
  longSysex.front() = 0xF0;
  longSysex.back() = 0xF7;
  const std::vector<FilterCase> cases = {
      {"defaults pass everything",
       {},
       {{{0x90, 0, 1}, true},
        {{0x9F, 127, 127}, true},
        {{0x80, 60, 0}, true},
        {{0xB5, 7, 100}, true},
        {{0xE3, 0, 0x40}, true},
        {{0xC0, 5}, true},
        {{0xF8}, true},
        {sysex, true},
        {longSysex, true},
        {{0xF0}, true},
        {{0x90}, true}}},
      {"channel 10 only",
       {{kChannelLo, "10"}, {kChannelHi, "10"}},
       {{{0x99, 36, 100}, true},
        {{0x98, 36, 100}, false},
        {{0x9A, 36, 100}, false},
        {{0xB9, 1, 2}, true},
        {{0xBA, 1, 2}, false},
        {{0xFA}, true},
        {sysex, true}}},
      {"channels 1 and 16 are the ends of the range",
       {{kChannelLo, "1"}, {kChannelHi, "16"}},
       {{{0x90, 60, 1}, true}, {{0x9F, 60, 1}, true}}},
      {"velocity 64 and up: the note's off messages still pass",
       {{kVelocityLo, "64"}},
       {{{0x90, 60, 63}, false},
        {{0x90, 60, 64}, true},
        {{0x90, 60, 0}, true},
        {{0x80, 60, 0}, true}}},
      {"velocity up to 100",
       {{kVelocityHi, "100"}},
       {{{0x90, 60, 100}, true}, {{0x90, 60, 101}, false}, {{0x80, 60, 127}, true}}},
      {"notes 60 to 72: controllers pass whatever their number",
       {{kNoteLo, "60"}, {kNoteHi, "72"}},
       {{{0x90, 59, 100}, false},
        {{0x80, 59, 0}, false},
        {{0x90, 59, 0}, false},
        {{0x90, 60, 100}, true},
        {{0x90, 72, 100}, true},
        {{0x80, 73, 0}, false},
        {{0xB0, 10, 5}, true},
        {{0xA0, 10, 5}, true}}},
      {"crossed channel bounds drop every channel message, never a system one",
       {{kChannelLo, "12"}, {kChannelHi, "3"}},
       {{{0x90, 60, 100}, false},
        {{0xB0, 1, 1}, false},
        {sysex, true},
        {longSysex, true},
        {{0xF2, 1, 2}, true}}},
      {"bytes without a status byte and empty messages never pass",
       {},
       {{{0x3C, 0x40}, false}, {{}, false}}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new module for each row, so no bounds or messages carry over.
    ModuleBench bench(MakeModule(u"MIDI Filter"), {.fixedInputs = c.bounds});
    bench.Run(96);
    Bytes none;
    std::vector<SentMidi> expected;
    // Times start inside a block and step by 7 samples, so each message has its own time. A
    // message that is delayed, reordered or wrongly dropped then shows in the comparison.
    std::int64_t t = bench.Clock() + 5;
    for (const auto& [message, passes] : c.messages) {
      bench.SendMidi(kFilterIn, message, t);
      if (passes) expected.push_back({t, message});
      t += 7;
    }
    // After the loop t lies past the last message, and one more block lets everything come out.
    bench.Run(t - bench.Clock() + 96);
    std::vector<SentMidi> sent = bench.Midi(kFilterOut);
    EXPECT_EQ(sent, expected);
  }
}

// ---- KeyBoard ----

constexpr std::int32_t kKeyboardChannel = 0, kKeyboardOut = 1;

// A "KeyBoard" module on the given channel. The channel is the stored text of the pin, counted
// from 0.
struct KeyboardBench {
  explicit KeyboardBench(const char* channel)
      : bench(MakeModule(u"KeyBoard"), {.fixedInputs = {{kKeyboardChannel, channel}}}) {
    bench.Run(96);
  }
  // GUI notifications as the panel keyboard sends them, all before the next block.
  std::vector<SentMidi> Notify(std::initializer_list<std::pair<std::int32_t, std::int32_t>> notes) {
    // The bench's list of sent messages keeps growing, so the count beforehand marks where this
    // call's messages begin.
    const std::size_t before = bench.Midi(kKeyboardOut).size();
    ug_base& m = bench.Module();
    // Code 3 is a key press and code 4 a release, with the key as the value. All events are
    // stamped with the current clock, so they fall at the start of the block run next.
    for (const auto& [code, value] : notes)
      m.AddEvent(m.Events().Make(bench.Clock(), UET_UI_NOTIFY, code, value));
    bench.Run(96);
    const std::vector<SentMidi> all = bench.Midi(kKeyboardOut);
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }
  ModuleBench bench;
};

// Presses go out with velocity 0x5A and releases with 0x40. Several keys in one block share its
// first sample and are told apart by order alone.
TEST(KeyBoard, KeysGoOutAsNotesInPressOrderAtTheBlockStart) {
  KeyboardBench k("0");
  const std::int64_t t = k.bench.Clock();
  EXPECT_EQ(k.Notify({{3, 60}}), (std::vector<SentMidi>{{t, {0x90, 60, 0x5A}}}));
  EXPECT_TRUE(k.bench.IsSleeping());
  // One block later, since each Notify runs exactly 96 samples.
  EXPECT_EQ(k.Notify({{4, 60}}), (std::vector<SentMidi>{{t + 96, {0x80, 60, 0x40}}}));
  const std::int64_t chord = k.bench.Clock();
  // 200 is 128 + 72, so the last press leaves as key 72 and its data byte stays within 7 bits.
  EXPECT_EQ(k.Notify({{3, 64}, {3, 67}, {4, 64}, {3, 200}}),
            (std::vector<SentMidi>{{chord, {0x90, 64, 0x5A}},
                                   {chord, {0x90, 67, 0x5A}},
                                   {chord, {0x80, 64, 0x40}},
                                   {chord, {0x90, 72, 0x5A}}}))
      << "key 200 is sent as 200 & 0x7F";
  EXPECT_TRUE(k.Notify({{4, -1}, {1, 0}, {7, 60}}).empty()) << "a negative key up and other codes";
}

TEST(KeyBoard, ChannelPinSetsTheStatusNibbleAndAllSendsOnTheFirst) {
  // Both "-1" and a number beyond the sixteen channels, "99", fall back to the first channel, so
  // the status nibble stays valid.
  for (const auto& [channel, on, off] :
       {std::tuple{"15", 0x9F, 0x8F}, std::tuple{"-1", 0x90, 0x80}, std::tuple{"4", 0x94, 0x84},
        std::tuple{"99", 0x90, 0x80}}) {
    SCOPED_TRACE(channel);
    KeyboardBench k(channel);
    const std::vector<SentMidi> sent = k.Notify({{3, 61}, {4, 61}});
    // Stops here if a message is absent, because the next lines index both.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (Bytes{static_cast<std::uint8_t>(on), 61, 0x5A}));
    EXPECT_EQ(sent[1].bytes, (Bytes{static_cast<std::uint8_t>(off), 61, 0x40}));
  }
}

TEST(KeyBoard, MorePressesThanItsQueueHoldsAreAllSentInOrder) {
  KeyboardBench k("0");
  std::vector<std::pair<std::int32_t, std::int32_t>> presses;
  ug_base& m = k.bench.Module();
  // Twice the queue's length and three more, all waiting before a single block runs, so the queue
  // has to fill more than once.
  const auto n = static_cast<std::int32_t>(ug_midi_keyboard::kQueueLength) * 2 + 3;
  // Even steps press and odd steps release. Because 128 is even, even keys are only pressed and
  // odd keys only released: step 130 presses key 2, step 131 releases key 3. The releases must go
  // out although those keys were never down.
  for (std::int32_t i = 0; i < n; ++i)
    m.AddEvent(m.Events().Make(k.bench.Clock(), UET_UI_NOTIFY, 3 + i % 2, i % 128));
  k.bench.Run(96);
  const std::vector<SentMidi> sent = k.bench.Midi(kKeyboardOut);
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(sent[static_cast<std::size_t>(i)].bytes[0], i % 2 ? 0x80 : 0x90) << i;
    EXPECT_EQ(sent[static_cast<std::size_t>(i)].bytes[1], i % 128) << i;
  }
}

// ---- MIDI In and MIDI Out ----

TEST(MidiIn, QueuedMessagesLeaveInOrderNeverBeforeTheSubBlockOrTheOneBefore) {
  ModuleBench bench(MakeModule(u"MIDI In"));
  // Moves the clock to 384, so that start - 50 is a real time in the past.
  bench.Run(96 * 4);
  auto& in = dynamic_cast<ug_midi_in&>(bench.Module());
  const std::int64_t start = bench.Clock();  // the next sub-block starts here
  const Bytes a = {0x90, 60, 100}, b = {0x80, 60, 0}, c = {0x90, 62, 1}, d = {0xB0, 7, 9};
  const Bytes sysex(300, 0x11);
  // The five times cover each rule. The first is raised to the sub-block's start. The third asks
  // for start + 10 but is held to start + 40, the time of the message before it, so a later
  // message never overtakes an earlier one. The fourth falls on the first sample of the next
  // sub-block and must wait for it.
  ASSERT_TRUE(in.QueueMidi(start - 50, a.data(), 3));  // in the past: at the sub-block start
  ASSERT_TRUE(in.QueueMidi(start + 40, b.data(), 3));
  ASSERT_TRUE(in.QueueMidi(start + 10, c.data(), 3));  // earlier than the one before it
  ASSERT_TRUE(in.QueueMidi(start + 96, d.data(), 3));  // the sub-block's end: the next one
  ASSERT_TRUE(in.QueueMidi(start + 200, sysex.data(), 300));
  // Covers start to start + 95, so only the first three messages may appear.
  bench.Run(96);
  EXPECT_EQ(bench.Midi(0), (std::vector<SentMidi>{{start, a}, {start + 40, b}, {start + 40, c}}));
  bench.Run(96 * 3);
  const std::vector<SentMidi> sent = bench.Midi(0);
  // The list still holds the first three, so the two later messages are at 3 and 4. They keep
  // their own times because nothing earlier pushes them back.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[3], (SentMidi{start + 96, d}));
  EXPECT_EQ(sent[4], (SentMidi{start + 200, sysex}));
  EXPECT_FALSE(bench.IsSleeping()) << "the port never sleeps";
}

// The queue has room for one message of 600 bytes but not for two. The caller learns of a refusal
// from the return value.
TEST(MidiIn, AFullQueueDropsWhatDoesNotFitAndKeepsTheRest) {
  ModuleBench bench(MakeModule(u"MIDI In"));
  bench.Run(96);
  auto& in = dynamic_cast<ug_midi_in&>(bench.Module());
  const Bytes big(600, 0x22);
  EXPECT_TRUE(in.QueueMidi(bench.Clock(), big.data(), 600));
  EXPECT_FALSE(in.QueueMidi(bench.Clock(), big.data(), 600));
  // A negative length is refused as well, without reading any data.
  EXPECT_FALSE(in.QueueMidi(bench.Clock(), big.data(), -1));
  bench.Run(96);
  // Exactly one message, unchanged: the refused ones left no partial bytes behind in the queue.
  ASSERT_EQ(bench.Midi(0).size(), 1u);
  EXPECT_EQ(bench.Midi(0)[0].bytes, big);
}

// Input is consumed without any message to the GUI, and the module stays awake through the idle
// blocks that follow.
TEST(MidiOut, SwallowsEverythingAndNeverSleeps) {
  ModuleBench bench(MakeModule(u"MIDI Out"));
  bench.Run(96);
  bench.SendMidi(0, {0x90, 60, 100}, bench.Clock() + 3);
  // A hundred status bytes in a row are not a well-formed message, and must be taken just as
  // quietly.
  bench.SendMidi(0, Bytes(100, 0xF0), bench.Clock() + 4);
  bench.Run(96 * 3);
  EXPECT_FALSE(bench.IsSleeping());
  EXPECT_TRUE(bench.GuiMessages().empty());
}

}  // namespace midi_routing_test
}  // namespace
}  // namespace quillon::test
