/*
 * Drives single patch parameters through a test rig and checks every route a value takes. Values
 * come in as GUI messages, host or MIDI changes, or reports from a watcher; they are stored by
 * voice and program, sent to bound pins where they apply, and queued for the GUI. Post delivers a
 * GUI message, while ToGui runs the service that writes pending changes and returns what was sent,
 * so each call also empties what the next one would see. Expected payloads are spelt out as
 * little-endian bytes. The later tests cover gates, settings of the structure, MIDI output and pin
 * binding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/patch/dsp_patch_parameter.h"
#include "tests/engine/patch/PatchRig.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kHandle = 10;

// "ppc" from the GUI: flag, program, [voice], [count], value.
Bytes GuiValue(std::int32_t program, const Bytes& value, std::int32_t voice = -1,
               bool variableSize = false, std::uint8_t noAutomation = 0) {
  // The voice and count fields appear only for parameters that have them. A negative voice leaves
  // the field out, so a payload that really carries voice -1 has to be written as hex.
  ByteSink out;
  out << noAutomation << program;
  if (voice >= 0) out << voice;
  if (variableSize) out << static_cast<std::int32_t>(value.size());
  out.Write(value.data(), static_cast<std::int32_t>(value.size()));
  return out.bytes;
}

// The defaulted comparison lets whole lists of entries be checked with one EXPECT_EQ.
struct Entry {
  std::int32_t voice, program;
  Bytes value;
  bool operator==(const Entry&) const = default;
};
// terminated is true only if the -1 end mark is the very last thing in the payload, so trailing
// bytes count as a fault.
struct ValuesBlock {
  std::uint8_t flag = 0;
  std::vector<Entry> entries;
  bool terminated = false;
};

// Reads a DSP-to-GUI values block as the layout gives it.
ValuesBlock ReadValues(const Bytes& payload, std::int32_t fixedSize) {
  // A fixedSize of 0 means that each entry carries its own byte count, as texts do; otherwise no
  // count is read.
  ValuesBlock block;
  std::size_t at = 0;
  auto int32 = [&] {
    std::int32_t v;
    // Copied rather than cast, because after a flag byte the integers are not aligned.
    std::memcpy(&v, payload.data() + at, 4);
    at += 4;
    return v;
  };
  block.flag = payload.at(at++);
  while (at + 4 <= payload.size()) {
    const std::int32_t voice = int32();
    if (voice == -1) {
      // int32 has already stepped over the mark, so at equals the size only if nothing follows.
      block.terminated = at == payload.size();
      break;
    }
    const std::int32_t program = int32();
    const std::int32_t size = fixedSize ? fixedSize : int32();
    block.entries.push_back(
        {voice, program, Bytes(payload.begin() + at, payload.begin() + at + size)});
    at += static_cast<std::size_t>(size);
  }
  return block;
}

// Copies two bytes per character in memory order, without a terminating zero; the count field
// gives the length instead.
Bytes Utf16(const std::u16string& text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  return Bytes(p, p + 2 * text.size());
}

TEST(DspParameterChanges, GuiValueReachesEveryBoundModuleAtTheSubBlockEndWithoutEcho) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterFloat>(22, kHandle);
  ProbeModule* modules[] = {&rig.BoundModule(p, kDtFloat, 0), &rig.BoundModule(p, kDtFloat, 1),
                            &rig.BoundModule(p, kDtFloat, 2)};
  rig.fx.engine.Process(96);
  // The expected time is the engine's 96 samples plus this shift, 99, which shows that the value
  // is stamped in the clock of the modules' structure.
  rig.structure.timeShift = 3;  // the clock of the modules' structure
  rig.Post(kHandle, kMsgPatchValue, GuiValue(0, RawOf(7.5f)));
  for (ProbeModule* m : modules)
    EXPECT_EQ(PatchRig::Values(*m), (std::vector<PinValue>{{96 + 3, 0, RawOf(7.5f)}}));
  EXPECT_TRUE(rig.ToGui().empty()) << "a GUI value is not echoed";
}

TEST(DspParameterChanges, PerVoiceGuiValueReachesOnlyTheVoiceSoundingItsKey) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterFloat>(22, kHandle, 128, 128);
  ProbeModule& voice0 = rig.BoundModule(p, kDtFloat, 0);
  ProbeModule& voice2 = rig.BoundModule(p, kDtFloat, 2);
  // The parameter's 128 voices are indexed by key, while the module is bound to a sounding voice.
  // Key 60 maps to voice 2, so only that module may receive the value.
  rig.structure.voiceOfKey[60] = 2;
  rig.Post(kHandle, kMsgPatchValue, GuiValue(0, RawOf(1.0f), 60));
  rig.Post(kHandle, kMsgPatchValue, GuiValue(0, RawOf(2.0f), 61));  // no voice plays 61
  EXPECT_EQ(PatchRig::Values(voice2), (std::vector<PinValue>{{0, 0, RawOf(1.0f)}}));
  EXPECT_TRUE(PatchRig::Values(voice0).empty());
  EXPECT_EQ(p.Value(61, 0), 2.0f) << "stored all the same";
}

TEST(DspParameterChanges, GuiValueOfAnotherProgramIsStoredAndAppliedWhenThatProgramComes) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterFloat>(22, kHandle);
  ProbeModule& m = rig.BoundModule(p, kDtFloat);
  rig.Post(kHandle, kMsgPatchValue, GuiValue(3, RawOf(4.0f)));
  // Program 0 is current, so a value for program 3 must not reach the pin yet.
  EXPECT_TRUE(PatchRig::Values(m).empty());
  rig.manager.ChangeProgram(3);
  EXPECT_EQ(PatchRig::Values(m), (std::vector<PinValue>{{0, 0, RawOf(4.0f)}}));
}

TEST(DspParameterChanges, DamagedGuiValuesTouchNoStorage) {
  struct Case {
    const char* what;
    bool perVoice, text;
    Bytes payload;
  };
  // Each payload breaks one rule: programs and voices run from 0 to 127, a float takes exactly
  // four bytes, and a text's count must match what follows. For example, a count of 9 with two
  // bytes left is refused.
  const Case cases[] = {
      {"program 128", false, false, GuiValue(128, RawOf(1.0f))},
      {"program -1", false, false, GuiValue(-1, RawOf(1.0f))},
      {"voice 128", true, false, GuiValue(0, RawOf(1.0f), 128)},
      {"voice -1", true, false, Hex("00 00000000 ffffffff 0000803f")},
      {"three value bytes", false, false, Hex("00 00000000 000080")},
      {"five value bytes", false, false, Hex("00 00000000 0000803f 00")},
      {"count beyond the payload", false, true, Hex("00 00000000 09000000 4100")},
      {"negative count", false, true, Hex("00 00000000 feffffff 4100")},
      {"voice of a text beyond the voices", true, true, GuiValue(0, Utf16(u"x"), 200, true)},
  };
  for (const Case& c : cases) {
    // A fresh rig for each case keeps one payload's effects from hiding or causing another's.
    PatchRig rig;
    // The cast gives both branches of the conditional a common type; without it the two pointer
    // types would not match.
    dsp_patch_parameter_base* p =
        c.text ? static_cast<dsp_patch_parameter_base*>(
                     &rig.Twin<DspParameterText>(20, kHandle, 128, c.perVoice ? 128 : 1))
               : &rig.Twin<DspParameterFloat>(22, kHandle, 128, c.perVoice ? 128 : 1);
    ProbeModule& m = rig.BoundModule(*p, c.text ? kDtText : kDtFloat, c.perVoice ? 0 : -1);
    // Key 0 sounds voice 0, so a bad voice wrongly taken as 0 would show up at the pin.
    rig.structure.voiceOfKey[0] = 0;
    rig.Post(kHandle, kMsgPatchValue, c.payload);
    EXPECT_TRUE(PatchRig::Values(m).empty()) << c.what;
    // Every voice of program 0 must still read as its initial value, an empty text or 0.
    for (std::int32_t v = 0; v < p->VoiceCount(); ++v)
      EXPECT_EQ(p->GetValueText(0, v), c.text ? "" : "0") << c.what;
  }
}

TEST(DspParameterChanges, HostChangeIsAppliedOnceAndGoesBackAsTheCatalogueBytes) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterFloat>(22, kHandle);
  ProbeModule& m = rig.BoundModule(p, kDtFloat);
  rig.manager.SetProgramNumber(2);
  p.SetNormalized(0.5f);
  // The repeat changes nothing, so there is still one pin value and one message. In this range 0.5
  // stands for 5.0, as 1.0 stands for 10.0 in the tests below.
  p.SetNormalized(0.5f);  // the same value again
  EXPECT_EQ(PatchRig::Values(m).size(), 1u);
  const auto messages = rig.ToGui();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].handle, kHandle);
  EXPECT_EQ(messages[0].id, kMsgPatchValue);
  // Flag 1 (host only), voice 0, program 2, 5.0f, end.
  EXPECT_EQ(messages[0].payload, Hex("01 00000000 02000000 0000a040 ffffffff"));
  EXPECT_TRUE(rig.ToGui().empty());
}

TEST(DspParameterChanges, ASendImmediatelyParameterWritesWithoutWaitingForTheService) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterFloat>(22, kHandle);
  // With this set, the change is written to the queue during the call itself.
  p.SetSendImmediately(true);
  p.SetNormalizedAt(0, 0, 1.0f);
  RecordingReceiver receiver;
  // ToGui would run the service and hide the difference, so the queue is read directly.
  rig.fx.shell.DspToGuiQueue().ReadAndDispatch(receiver);  // no service first
  ASSERT_EQ(receiver.got.size(), 1u);
  EXPECT_EQ(receiver.got[0].payload, Hex("00 00000000 00000000 00002041 ffffffff"));
}

TEST(DspParameterChanges, MidiChangesGoBackVoicesAscendingProgramsDescendingLatestValues) {
  PatchRig rig;
  // The normalized values map to 0 to 10 and lose their fraction: 0.75 gives 7.5, stored as 7.
  auto& p = rig.Twin<DspParameterInt>(24, kHandle, 128, 128);
  rig.manager.SetProgramNumber(1);
  p.SetNormalizedAt(0, 2, 0.1f);  // 1
  rig.manager.SetProgramNumber(3);
  p.SetNormalizedAt(0, 5, 0.2f);   // 2
  p.SetNormalizedAt(0, 5, 0.75f);  // 7: the latest counts
  p.SetNormalizedAt(0, 2, 0.3f);   // 3
  const auto messages = rig.ToGui();
  ASSERT_EQ(messages.size(), 1u);
  // Voice 2 comes first with program 3 before program 1, although program 1 was changed earlier;
  // voice 5 then appears once, with 7 and not 2.
  EXPECT_EQ(messages[0].payload, Hex("00"
                                     "02000000 03000000 03000000"
                                     "02000000 01000000 01000000"
                                     "05000000 03000000 07000000"
                                     "ffffffff"));
  // Sending everything clears the mark, so the next service has nothing to repeat.
  EXPECT_FALSE(p.ChangedByDsp());
}

TEST(DspParameterChanges, ValuesThatDoNotFitFollowInTheNextServiceWithTheSameFlag) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterText>(20, kHandle, 1, 128);
  // Voice and program take 8 bytes, the count 4 and the text 200, which makes 212 for each entry.
  const Bytes value = Utf16(std::u16string(100, u'v'));  // entries of 8 + 4 + 200 bytes
  for (std::int32_t v = 0; v < 60; ++v)
    p.SetRawValueAt(0, v, value.data(), static_cast<std::int32_t>(value.size()));
  // At most 10000 - 13 payload bytes: 5 + 47 x 212 fit, a 48th does not.
  std::vector<std::int32_t> voices;
  // The first message holds 5 + 47 x 212 = 9969 bytes; another entry would make 10181, over the
  // limit of 9987. The remaining 13 entries go in the second.
  for (int service = 0; service < 2; ++service) {
    const auto messages = rig.ToGui();
    ASSERT_EQ(messages.size(), 1u) << service;
    const ValuesBlock block = ReadValues(messages[0].payload, 0);
    EXPECT_EQ(block.flag, 0) << service;
    EXPECT_TRUE(block.terminated) << service;
    EXPECT_EQ(block.entries.size(), service == 0 ? 47u : 13u);
    for (const Entry& e : block.entries) voices.push_back(e.voice);
  }
  std::vector<std::int32_t> expected(60);
  for (std::int32_t v = 0; v < 60; ++v) expected[static_cast<std::size_t>(v)] = v;
  // Taken together, both services give voices 0 to 59 in order, with none lost or sent twice.
  EXPECT_EQ(voices, expected);
  EXPECT_TRUE(rig.ToGui().empty());
}

TEST(DspParameterChanges, AValueTooLargeForTheQueueIsDroppedWithAMessageAndTheRestStillGo) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterText>(20, kHandle, 1, 2);
  // 6000 characters are 12000 bytes; with 12 bytes of entry header and 5 for the flag and end
  // mark, that gives the 12017 named in the message.
  const Bytes large = Utf16(std::u16string(6000, u'x'));
  const Bytes small = Utf16(u"ok");
  p.SetRawValueAt(0, 0, large.data(), static_cast<std::int32_t>(large.size()));
  p.SetRawValueAt(0, 1, small.data(), static_cast<std::int32_t>(small.size()));
  auto messages = rig.ToGui();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].handle, -4);
  EXPECT_EQ(messages[0].id, kMsgMessageBox);
  ByteSink expected;
  expected.WriteWstring(
      u"Patch parameter 10 : A value of 12017 bytes is too large to send (at most "
      u"9987 bytes fit); it was not sent.");
  expected << std::int32_t{0x10};
  EXPECT_EQ(messages[0].payload, expected.bytes);
  // The dropped value must not stay dirty, or every service would report it again and the values
  // after it would never go.
  EXPECT_FALSE(p.IsDirty(0, 0));
  // The small value goes in the service after the one that reported the large one.
  messages = rig.ToGui();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(ReadValues(messages[0].payload, 0).entries, (std::vector<Entry>{{1, 0, small}}));
}

TEST(DspParameterChanges, WatcherValueIsStoredAndReportedButNotSentToThePins) {
  PatchRig rig;
  auto& f = rig.Twin<DspParameterFloat>(22, kHandle, 1);
  auto& e = rig.Twin<DspParameterEnum>(21, 11, 1);
  auto& t = rig.Twin<DspParameterText>(20, 12, 1);
  ProbeModule& m = rig.BoundModule(f, kDtFloat);
  const float value = 3.0f;
  const std::int16_t enumValue = -2;  // an enum pin holds 16 bits
  const std::u16string text = u"hi";
  // SetValueFromDsp reads through an untyped pointer, so the object behind it must have the pin's
  // own type: a float, a 16-bit integer or a UTF-16 string.
  f.SetValueFromDsp(5, &value);  // voice forced to 0
  e.SetValueFromDsp(0, &enumValue);
  t.SetValueFromDsp(0, &text);
  EXPECT_TRUE(PatchRig::Values(m).empty());
  // The 16-bit value is widened with its sign; read as unsigned it would be 65534.
  EXPECT_EQ(e.Value(0, 0), -2);
  EXPECT_EQ(t.Value(0, 0), u"hi");
  const auto messages = rig.ToGui();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].payload, Hex("00 00000000 00000000 00004040 ffffffff"));
  EXPECT_EQ(messages[2].payload, Hex("00 00000000 00000000 04000000 68006900 ffffffff"));
}

TEST(DspParameterChanges, GateStartsTheVoiceOfItsKeyAndReleasesIt) {
  PatchRig rig;
  auto& gate = rig.Twin<DspParameterFloat>(22, kHandle, 1, 128);
  gate.SetPolyphonicGate(true);
  gate.SetAutomation(0x14000000);
  ProbeModule& voice3 = rig.BoundModule(gate, kDtFloat, 3);
  // A gate binds to the setter's existing plug 3 instead of a new output.
  EXPECT_EQ(gate.Pins(), (std::vector<UPlug*>{rig.structure.Setter().Plug(3)}));
  gate.SetNormalizedAt(50, 60, 1.0f);
  EXPECT_EQ(rig.structure.notesOn, (std::vector<NoteOnCall>{{50, 60, 1, 768}}));
  EXPECT_TRUE(PatchRig::Values(voice3).empty()) << "a starting gate sends nothing itself";
  // The structure here only records the note-on and assigns no voice, so the test maps the key
  // itself before releasing it.
  rig.structure.voiceOfKey[60] = 3;
  gate.SetNormalizedAt(80, 60, 0.0f);
  EXPECT_EQ(rig.structure.keysOff, (std::vector<VoiceCall>{{80, 60}}));
  // The key-off is recorded with key 60, the release with voice 3, which the key was mapped to;
  // the gate's 0 then goes to that voice's pin at time 80.
  EXPECT_EQ(rig.structure.releases, (std::vector<VoiceCall>{{80, 3}}));
  EXPECT_EQ(PatchRig::Values(voice3), (std::vector<PinValue>{{80, 0, RawOf(0.0f)}}));
  rig.structure.voiceCount = 0;
  gate.SetNormalizedAt(90, 61, 1.0f);
  EXPECT_EQ(rig.structure.notesOn.size(), 1u) << "no voices, nothing to start";
}

TEST(DspParameterChanges, StructureSettingsTakeEffectWhenChanged) {
  PatchRig rig;
  auto& mode = rig.Twin<DspParameterInt>(24, kHandle, 1);
  mode.SetHostControl(14);
  // 2 * 256 + 1 is 513, and the manager returns the whole number unchanged.
  rig.Post(kHandle, kMsgPatchValue, GuiValue(0, RawOf(std::int32_t{2 * 256 + 1})));
  EXPECT_EQ(rig.manager.GetVoiceAllocationMode(), 513);
  EXPECT_TRUE(rig.structure.allReleased.empty());
  rig.Post(kHandle, kMsgPatchValue, GuiValue(0, RawOf(std::int32_t{4})));  // mono
  EXPECT_EQ(rig.manager.GetVoiceAllocationMode(), 4);
  // Only the change to mono releases the sounding voices; the change to 513 released none.
  EXPECT_EQ(rig.structure.allReleased.size(), 1u);

  auto& polyphony = rig.Twin<DspParameterInt>(24, 11);
  polyphony.SetHostControl(21);
  // Program 1 is given a polyphony of 8 in advance, so that moving there from 16 is a real change.
  polyphony.SetRawValue(0, 1, RawOf(std::int32_t{8}).data(), 4);
  // Each call drains the GUI messages, so a count covers only what happened since the previous
  // call.
  auto restarts = [&] {
    std::int32_t n = 0;
    for (const GuiMessage& m : rig.ToGui()) n += m.handle == -4 && m.id == kMsgRestart;
    return n;
  };
  rig.Post(11, kMsgPatchValue, GuiValue(0, RawOf(std::int32_t{16})));
  EXPECT_EQ(restarts(), 1);
  rig.manager.OnProgramChanged();
  EXPECT_EQ(restarts(), 0) << "re-applying values at start never restarts";
  rig.manager.ChangeProgram(1);
  EXPECT_EQ(restarts(), 1) << "a program with another polyphony restarts";
}

TEST(DspParameterChanges, MidiAutomatorOutputIsToldOfEveryAppliedChange) {
  PatchRig rig;
  rig.structure.hasMidiOutput = true;
  auto& cc = rig.Twin<DspParameterFloat>(22, kHandle);
  cc.SetAutomation(0x02000007);
  auto& poly = rig.Twin<DspParameterBool>(23, 11, 1, 128);
  poly.SetAutomation(0x17000000);
  rig.Twin<DspParameterText>(20, 12);
  rig.Post(kHandle, kMsgPatchValue, GuiValue(0, RawOf(5.0f), -1, false, 1));
  rig.Post(11, kMsgPatchValue, GuiValue(0, Bytes{1}, 9));
  rig.Post(12, kMsgPatchValue, GuiValue(0, Utf16(u"a"), -1, true));  // not a number: not sent
  // The value is sent normalized, 5.0 as 0.5. The second number is 7 for the controller and voice
  // 9 for the per-voice parameter, and the last one repeats the flag byte of the GUI message.
  EXPECT_EQ(rig.structure.controllerSends,
            (std::vector<ControllerSend>{{0.5f, 7, 0x02000007, 1}, {1.0f, 9, 0x17000000, 0}}));
}

TEST(DspParameterChanges, ControllerMessagesSetTheCodeAndTheSysexText) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterFloat>(22, kHandle);
  rig.Post(kHandle, kMsgControllerId, RawOf(std::int32_t{0x02000001}));
  ByteSink sysex;
  sysex.WriteWstring(u"F0 7F F7");
  rig.Post(kHandle, kMsgControllerSysex, sysex.bytes);
  EXPECT_EQ(p.Automation(), 0x02000001);
  EXPECT_EQ(p.SysexText(), u"F0 7F F7");
  // The new code must also reach the manager's lookup, not just the parameter, or this controller
  // would find nothing to set.
  rig.manager.OnMidiController(0, 0x02000001, 1.0f);
  EXPECT_EQ(p.Value(0, 0), 10.0f) << "the manager maps the new code";
}

TEST(DspParameterChanges, PinsBindToSetterOutputsAndOutputsReportThroughTheWatcher) {
  PatchRig rig;
  ug_base& setter = rig.structure.Setter();
  auto& plain = rig.Twin<DspParameterFloat>(22, kHandle);
  ProbeModule& a = rig.BoundModule(plain, kDtFloat);
  ProbeModule& b = rig.BoundModule(plain, kDtFloat);
  // The setter begins with plugs 0 to 3, so the two new outputs are 4 and 5.
  ASSERT_EQ(setter.Plugs().size(), 6u) << "one new output per bound input";
  EXPECT_EQ(plain.Pins(), (std::vector<UPlug*>{setter.Plug(4), setter.Plug(5)}));
  EXPECT_EQ(a.Plug(0)->connections.front()->from, setter.Plug(4));
  EXPECT_EQ(b.Plug(0)->connections.front()->from, setter.Plug(5));
  EXPECT_TRUE(a.Plug(0)->flags.Has(PlugFlag::drivenByParameter));

  auto& ids = rig.Twin<DspParameterInt>(24, 11, 1, 128);
  ids.SetAutomation(0x1B000000);
  rig.BoundModule(ids, kDtInt, 0);
  rig.BoundModule(ids, kDtInt, 1);
  // Both modules hang on plug 2, which is listed once so that a change is not sent twice.
  EXPECT_EQ(ids.Pins(), (std::vector<UPlug*>{setter.Plug(2)})) << "the shared output, once";

  ProbeModule& writer = rig.fx.Adopt(std::make_unique<ProbeModule>());
  UPlug* out = writer.AddPin(kDirOut, kDtFloat);
  // ConnectPlug hands an output to the watcher, whereas inputs are fed from the setter.
  plain.ConnectPlug(out);
  UPlug* in = writer.AddPin(kDirIn, kDtFloat);
  // AddWatcher works the other way round: an input goes to the watcher, and an output joins the
  // pins the parameter sends through. That is why three calls leave only two watched pins.
  plain.AddWatcher(in);
  plain.AddWatcher(out);
  EXPECT_EQ(rig.structure.watched.size(), 2u);
  EXPECT_EQ(rig.structure.watched[0].second, out);
  EXPECT_EQ(rig.structure.watched[1].second, in);
  EXPECT_EQ(plain.Pins().back(), out) << "AddWatcher sends through any other pin";
}

}  // namespace
}  // namespace quillon::test
