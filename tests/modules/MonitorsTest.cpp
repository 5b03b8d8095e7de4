// "MIDI Monitor", "Monitor" and the obsolete module types: the texts they send to the panel
// console or the user, and what they do to the signal.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "modules/control/ConsoleText.h"
#include "modules/control/ug_midi_monitor.h"
#include "modules/control/ug_monitor.h"
#include "platform/text/TextCodec.h"
#include "tests/modules/GuiTexts.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace monitors_test {

std::string Narrow(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// The bench hands over what was sent since the previous call, so a test that calls this twice sees
// just the new texts the second time.
std::vector<std::string> Printed(ModuleBench& bench) {
  std::vector<std::string> texts;
  for (const auto& t : TextsOf(bench.GuiMessages(), kMsgPrint)) texts.push_back(Narrow(t));
  return texts;
}

// One message and the text expected for it, used for both formatters: the lines of MIDI Monitor
// end in a newline, those of FormatMonitorMidi do not.
struct MidiCase {
  std::vector<std::uint8_t> bytes;
  const char* line;
};

TEST(MidiMonitor, EachMessageBecomesOneLineWithEveryChannelShown) {
  // Channels and programs are shown from 1: status 0x93 gives C4, program 0 gives 1. A note-on of
  // velocity 0 reads as a note-off. The bend is the 14-bit value less 8192, so 0x7F 0x7F is 16383
  // - 8192 = 8191, and 8191/8192 is 0.999878. Hex data bytes have no leading zero, and a long
  // SysEx shows ten bytes before the dots.
  const MidiCase cases[] = {
      {{0x90, 0x3C, 0x64}, "C1 Note On  (60,100)\n"},
      {{0x93, 0x3C, 0x00}, "C4 Note Off  (60,0)\n"},
      {{0x8F, 0x3C, 0x40}, "C16 Note Off  (60,64)\n"},
      {{0xA2, 0x3C, 0x11}, "C3 Aftertouch  (60,17)\n"},
      {{0xB0, 0x07, 0x05}, "C1 CC7:  5 - Volume\n"},
      {{0xB0, 0x03, 0x40}, "C1 CC3: 64 CC  3\n"},
      {{0xB0, 0x50, 0x7F}, "C1 CC80:127 - General Purpose bu\n"},
      {{0xE0, 0x00, 0x40}, "C1 Bender  (0) 0\n"},
      {{0xE0, 0x7F, 0x7F}, "C1 Bender  (8191) 0.999878\n"},
      {{0xE0, 0x00, 0x00}, "C1 Bender  (-8192) -1\n"},
      {{0xC0, 0x00}, "C1 Prg change  (1)\n"},
      {{0xD5, 0x7F}, "C6 Channel Pressure  (127)\n"},
      {{0xF8}, "F8 - CLOCK\n"},
      {{0xFC}, "FC - CLOCK - Stop\n"},
      {{0xF1, 0x2A}, "F1 2a (MTC QF)\n"},
      {{0xF2, 0x01, 0x0A}, "F2 1a (SPP)\n"},
      {{0xF5, 0x33}, "SYSTEM (33)\n"},
      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0x00, 0xF7},
       "SYSEX f0 41 10 42 12 40 0 7f 0 41...\n"},
      {{0xF0, 0x7E, 0xF7}, "SYSEX f0 7e f7\n"},
  };
  auto bench = std::make_unique<ModuleBench>(MakeModuleWithPlugs(u"MIDI Monitor"));
  std::int64_t t = 10;
  for (const MidiCase& c : cases) bench->SendMidi(0, c.bytes, t += 100);
  bench->Run(t + 96);
  const auto messages = bench->GuiMessages();
  for (const GuiMessage& m : messages) EXPECT_EQ(m.handle, bench->Module().Handle());
  const auto texts = TextsOf(messages, kMsgPrint);
  // One text more than the cases, as Sound ON is printed ahead of the messages. ASSERT, because
  // the lines below index the vector.
  ASSERT_EQ(texts.size(), std::size(cases) + 1);
  EXPECT_EQ(Narrow(texts[0]), "Sound ON");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Narrow(texts[i + 1]), cases[i].line) << i;
  EXPECT_TRUE(bench->IsSleeping());
}

TEST(MidiMonitor, ALineLongerThanFortyCharactersBreaksOnceIntoAnIndentedSecondLine) {
  // Exactly 40 characters stay whole. After 52 more, the break goes in at 40 with an indent of 28
  // blanks, and though the second part is itself longer than 40 it isn't broken again.
  ConsoleText line;
  line << std::string(40, 'a');
  WrapMidiMonitorLine(line);
  EXPECT_EQ(line.Size(), 40);
  line << "bc" << std::string(50, 'd');
  WrapMidiMonitorLine(line);
  // Appended, not chained with +: g++ 12 sees a false out-of-bounds copy in the chain at -O1.
  std::string expected(40, 'a');
  expected.append("\n").append(28, ' ').append("bc").append(50, 'd');
  EXPECT_EQ(Narrow(std::u16string(line.View())), expected);
}

TEST(ConsoleText, NumbersIgnoreTheProcessLocaleAndFollowTheDefaultNotation) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, since a later setlocale call may overwrite the string the pointer refers to.
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma decimal point, where installed
  ConsoleText text;
  // Six significant digits, so 1234567 becomes 1.23457e+06; Int pads 7 with blanks to a width of
  // 3.
  text.Float(0.5f) << ' ';
  text.Double(1234567.0) << ' ';
  text.Float(-0.000125f) << ' ';
  text.Int(7, 3) << ' ';
  text.Hex(0xF0);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(Narrow(std::u16string(text.View())), "0.5 1.23457e+06 -0.000125   7 f0");
}

// Plug positions of the Monitor module; the gaps are plugs these tests leave alone.
enum MonitorPin : std::int32_t {
  kMidiIn = 0,
  kSignalIn = 2,
  kSignalOut = 3,
  kPrintTime = 4,
  kDispMode = 7,
  kOverload = 9
};

std::unique_ptr<ModuleBench> Monitor(float sampleRate = 48000.0f) {
  return std::make_unique<ModuleBench>(MakeModuleWithPlugs(u"Monitor"),
                                       ModuleBench::Options{.sampleRate = sampleRate});
}

TEST(Monitor, PassesTheSignalThroughUnchangedAndReportsItsStreamState) {
  auto bench = Monitor(44100.0f);
  std::vector<float> sine(4800);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 *
                                                 static_cast<double>(i) / 44100.0));
  bench->SetStreaming(kSignalIn, sine);
  bench->Run(4800);
  EXPECT_EQ(bench->Output(kSignalOut), sine);
  const auto printed = Printed(*bench);
  // The second text is a time stamp, minute: second+ sample, here the very start.
  ASSERT_GE(printed.size(), 3u);
  EXPECT_EQ(printed[0], "Open");
  EXPECT_EQ(printed[1], "0: 0+    0 ");
  EXPECT_EQ(printed[2].rfind("Inp ST_RUN.", 0), 0u) << printed[2];
  EXPECT_EQ(bench->States(kSignalOut).front(), (StateAnnouncement{0, kStateStreaming}));
}

TEST(Monitor, AStaticInputThatChangesUnannouncedIsReported) {
  auto bench = Monitor();
  bench->SetStatic(kSignalIn, 0.1f);
  bench->SetStatic(kSignalIn, 0.2f, 480);  // announced: the sample after it may change
  bench->Run(960);
  // This call also empties the messages of the first 960 samples, so the two texts counted below
  // come from the last block alone.
  for (const auto& text : Printed(*bench))
    EXPECT_EQ(text.find("Static-ERR"), std::string::npos) << text;
  // A change no stream event announced.
  float* block = bench->Module().Plug(kSignalIn)->GetSamplePtr();
  // Writing into the plug's buffer goes round the event queue, so the module isn't told. The whole
  // block is filled, because a static input holds one value all through it.
  std::fill_n(block, bench->Engine().BlockSize(), 0.3f);
  bench->Run(96);
  const auto printed = Printed(*bench);
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0], "0: 0+  960 ");
  EXPECT_EQ(printed[1], "Static-ERR. In 2 V -> 3 V");
}

TEST(Monitor, PrintsTheVoltageOrTheDenormalCountEachPrintTimeWhenItChanged) {
  auto voltage = Monitor();
  voltage->SetValueText(kPrintTime, "0.5");
  voltage->SetStatic(kSignalIn, 0.1f);
  // At 0.5 s a print falls due each 24000 samples. The value changes at 50000, so the prints due
  // at 48000 and 96000 have nothing new and are left out.
  voltage->SetStatic(kSignalIn, 0.2f, 50000);
  voltage->Run(100032);
  std::vector<std::string> lines;
  for (const auto& text : Printed(*voltage))
    if (text.find("Volts") != std::string::npos) lines.push_back(text);
  EXPECT_EQ(lines, (std::vector<std::string>{"1 Volts\n", "2 Volts\n"}));  // at 24000 and 72000

  auto denormals = Monitor();
  denormals->SetValueText(kPrintTime, "0.5");
  denormals->SetValueText(kDispMode, "3");
  std::vector<float> in(60000, 0.0f);
  // 1e-40 is below the smallest normal float, about 1.18e-38. The count runs on: one by sample
  // 24000, three by 48000, and no change at 72000.
  in[100] = in[30000] = in[30001] = 1e-40f;
  denormals->SetStreaming(kSignalIn, in);
  denormals->Run(80064);
  lines.clear();
  for (const auto& text : Printed(*denormals))
    if (text.find("Denormals") != std::string::npos) lines.push_back(text);
  EXPECT_EQ(lines, (std::vector<std::string>{"1 Denormals\n", "3 Denormals\n"}));
}

TEST(Monitor, EachMidiMessageGetsATimeStampedLine) {
  auto bench = Monitor();
  bench->SendMidi(kMidiIn, {0x90, 0x3C, 0x64}, 96000);
  // 61 seconds and 5 samples, printed as minute 1, second 1, sample 5.
  bench->SendMidi(kMidiIn, {0xB1, 0x07, 0x1F}, 48000 * 61 + 5);
  bench->Run(48000 * 62);
  std::vector<std::string> lines;
  for (const auto& text : Printed(*bench))
    if (!text.empty() && text.back() == '\n') lines.push_back(text);
  EXPECT_EQ(lines, (std::vector<std::string>{"0: 2+    0 Note On  (60,100)\n",
                                             "1: 1+    5 Control (7 - Volume 0x1f )\n"}));
}

TEST(Monitor, MessageTexts) {
  // Here the channel isn't shown and the program is not raised by one. Poly pressure and bend
  // print the first data byte, so 0xE0 0x11 0x40 gives 17.
  const MidiCase cases[] = {
      {{0x93, 0x3C, 0x00}, "Note Off  (60,0)"},
      {{0xA0, 0x05, 0x01}, "Pattern  (5)"},
      {{0xB0, 0x03, 0x40}, "Control (CC  3 0x40 )"},
      {{0xC0, 0x00}, "Prg change  (0)"},
      {{0xE0, 0x11, 0x40}, "Bender  (17)"},
      {{0xF8}, "CLOCK"},
      {{0xFA}, "CLOCK - Start"},
      {{0xF5}, "SYSTEM  (f5)"},
      {{0x00}, "Zeros bytes!"},
  };
  for (const MidiCase& c : cases) {
    ConsoleText text;
    FormatMonitorMidi(c.bytes, text);
    EXPECT_EQ(Narrow(std::u16string(text.View())), c.line);
  }
}

// The stall is the feature: a user asks to see the engine overloaded.
TEST(Monitor, EngineOverloadTestStallsTheAudioThreadForThreeHundredMilliseconds) {
  auto bench = Monitor();
  bench->Run(96);
  // Set after a first block, at sample 192, so that the stall falls inside the timed run.
  bench->SetValueText(kOverload, "1", 192);
  const auto start = std::chrono::steady_clock::now();
  bench->Run(288);
  // Just a lower bound, since a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(ug_monitor::kOverloadMilliseconds));
}

TEST(ObsoleteModules, EveryOpenTellsTheUserAndTheOutputsStaySilent) {
  struct Case {
    const char16_t* id;
    std::int32_t in, firstOut, outs;
  };
  for (const Case c :
       {Case{u"Switch_obs", 1, 2, 4}, Case{u"Switch2_obs", 1, 5, 1}, Case{u"Button", 8, 6, 2}}) {
    const std::string id = Narrow(c.id);
    auto bench = std::make_unique<ModuleBench>(MakeModuleWithPlugs(c.id));
    // A constant 5 V goes in, so zeros at the outputs show that the module blocks it and aren't
    // merely a silent input.
    bench->SetStreaming(c.in, std::vector<float>(960, 0.5f));
    bench->Run(960);
    const auto messages = bench->GuiMessages();
    const auto boxes = TextsOf(messages, kMsgMessageBox);
    ASSERT_EQ(boxes.size(), 1u) << id;
    EXPECT_EQ(Narrow(boxes[0]),
              id + " :  This patch contains an obsolete module, it will be disabled");
    for (const GuiMessage& m : messages) {
      if (m.id == kMsgMessageBox) {
        EXPECT_EQ(m.handle, -4);
        // Starts at -1, so that the 0 has to come from the payload. The flags are its last four
        // bytes, copied out since they needn't be aligned.
        std::int32_t flags = -1;
        std::memcpy(&flags, m.payload.data() + m.payload.size() - 4, 4);
        EXPECT_EQ(flags, 0);
      }
    }
    for (std::int32_t k = 0; k < c.outs; ++k)
      EXPECT_EQ(bench->Output(c.firstOut + k), std::vector<float>(960, 0.0f))
          << id << " output " << k;
  }
}

}  // namespace monitors_test
}  // namespace
}  // namespace quillon::test
