/*
 * Drives a patch manager from each side that can change a parameter: MIDI controllers, queue
 * messages, the host, program changes, pins and preset XML. Every test builds a PatchRig, adds
 * parameters under chosen handles and then looks at what the manager did. The rig's fake structure
 * records the calls made to it, probe modules record the values reaching their pins with the time
 * of each, and ToGui gives the messages sent since it was last called. Several tests call
 * BuildHostParameterIndex first, since it indexes the host parameters and sends pins their first
 * values.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "engine/patch/dsp_patch_parameter.h"
#include "engine/module/PinDescription.h"
#include "engine/module/ParameterDescription.h"
#include "engine/text/XmlText.h"
#include "tests/engine/patch/PatchRig.h"

namespace quillon::test {
namespace {

std::int32_t CountOf(const std::vector<GuiMessage>& messages, std::int32_t id) {
  std::int32_t n = 0;
  for (const GuiMessage& m : messages) n += m.id == id;
  return n;
}

TEST(DspPatchManager, MidiLearnTakesTheFirstControllerButWaitsThroughTransportPlaying) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterFloat>(22, 10);
  // -2 as the controller id puts the parameter into learning; it stays its automation code until a
  // controller is taken.
  rig.Post(10, kMsgControllerId, RawOf(std::int32_t{-2}));
  EXPECT_EQ(rig.manager.LearnTarget(), &p);
  // Transport state arrives without anyone moving a control, so learning it would end the wait on
  // the wrong source.
  rig.manager.OnMidiController(0, 0x09000000, 1.0f);  // Time/TransportPlaying
  EXPECT_EQ(rig.manager.LearnTarget(), &p);
  EXPECT_EQ(p.Automation(), -2);
  rig.manager.OnMidiController(5, 0x02000007, 0.5f);  // CC 7
  EXPECT_EQ(p.Automation(), 0x02000007);
  EXPECT_EQ(rig.manager.LearnTarget(), nullptr);
  // The parameter's range is 0..10, so the normalised 0.5 becomes 5.
  EXPECT_EQ(p.Value(0, 0), 5.0f) << "the learnt controller's value applies at once";
  const auto messages = rig.ToGui();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].handle, 10);
  EXPECT_EQ(messages[0].id, kMsgLearnt);
  // The learnt code 0x02000007 as a little-endian 32-bit integer, lowest byte first.
  EXPECT_EQ(messages[0].payload, Hex("07000002"));
  rig.manager.OnMidiController(6, 0x02000007, 0.2f);
  EXPECT_EQ(p.Value(0, 0), 2.0f);
  // The first controller ended the learning, so a later one changes the value without another
  // learnt message.
  EXPECT_EQ(CountOf(rig.ToGui(), kMsgLearnt), 0);

  auto& q = rig.Twin<DspParameterFloat>(22, 11);
  auto& r = rig.Twin<DspParameterFloat>(22, 12);
  // The second request takes over the wait from the first.
  q.SetAutomation(-2);
  r.SetAutomation(-2);
  EXPECT_EQ(rig.manager.LearnTarget(), &r) << "one parameter waits at a time";
}

TEST(DspPatchManager, ControllersRouteByExactCodeAndPerVoiceParametersByType) {
  PatchRig rig;
  auto& a = rig.Twin<DspParameterFloat>(22, 10);
  auto& b = rig.Twin<DspParameterInt>(24, 11);
  auto& gate = rig.Twin<DspParameterFloat>(22, 12, 1, 128);
  a.SetAutomation(0x02000007);
  b.SetAutomation(0x02000007);
  // The code has zero low bits, while the incoming one carries the key there. A per-voice
  // parameter is therefore matched by the type in the top byte, and the key selects the voice:
  // 0x14000000 | 60 sets voice 60 only.
  gate.SetAutomation(0x14000000);  // Voice/Gate
  rig.manager.OnMidiController(0, 0x14000000 | 60, 1.0f);
  EXPECT_EQ(gate.Value(60, 0), 10.0f) << "key 60 is voice 60";
  EXPECT_EQ(gate.Value(0, 0), 0.0f);
  EXPECT_EQ(a.Value(0, 0), 0.0f);
  // One controller can drive several parameters, each in its own type: 5.0 for the float, 5 for
  // the int.
  rig.manager.OnMidiController(0, 0x02000007, 0.5f);
  EXPECT_EQ(a.Value(0, 0), 5.0f);
  EXPECT_EQ(b.Value(0, 0), 5);
  // Changing the code must drop the old route as well as add the new one; `b` stays on CC 7 and
  // follows it to 0.1 * 10 = 1.
  a.SetAutomation(0x02000008);
  rig.manager.OnMidiController(0, 0x02000007, 0.1f);
  EXPECT_EQ(a.Value(0, 0), 5.0f) << "re-mapped away from CC 7";
  EXPECT_EQ(b.Value(0, 0), 1);
  const float raw = 9.0f;
  // A raw value is stored as it is, without scaling by the range: 9 stays 9.
  rig.manager.OnControllerRawValue(0, 0x02000008, &raw, 4);
  EXPECT_EQ(a.Value(0, 0), 9.0f);
  // -1 means no automation, so the code used until now must no longer reach the parameter.
  a.SetAutomation(-1);
  rig.manager.OnMidiController(0, 0x02000008, 0.0f);
  EXPECT_EQ(a.Value(0, 0), 9.0f) << "no automation";
}

TEST(DspPatchManager, DspProgramChangeSetsThePluginProgramAppliesItAndSendsPat2) {
  PatchRig rig;
  auto& differs = rig.Twin<DspParameterFloat>(22, 10);
  auto& same = rig.Twin<DspParameterFloat>(22, 11);
  // Only program 5 of `differs` changes. The switch from program 0 therefore alters one
  // parameter's value and leaves the other's equal.
  differs.SetRawValue(0, 5, RawOf(3.0f).data(), 4);
  ProbeModule& a = rig.BoundModule(differs, kDtFloat);
  ProbeModule& b = rig.BoundModule(same, kDtFloat);

  ByteSource current(RawOf(std::int32_t{0}));
  rig.manager.OnQueMessage(kMsgSetProgram, current);
  EXPECT_TRUE(rig.structure.midiPrograms.empty()) << "\"setp\" of the current program";

  rig.manager.SetProgram(5);
  EXPECT_EQ(rig.manager.GetProgram(), 5);
  EXPECT_EQ(rig.structure.pluginPrograms, std::vector<std::int32_t>{5});
  EXPECT_EQ(rig.structure.midiPrograms, std::vector<std::int32_t>{5});
  EXPECT_EQ(rig.structure.voicePrograms, std::vector<std::int32_t>{5});
  // The first number of a PinValue is the time; the clock has not moved yet, hence 0.
  EXPECT_EQ(PatchRig::Values(a), (std::vector<PinValue>{{0, 0, RawOf(3.0f)}}));
  EXPECT_TRUE(PatchRig::Values(b).empty()) << "equal values are not re-applied";
  const auto messages = rig.ToGui();
  ASSERT_EQ(messages.size(), 1u);
  // The program message is addressed to the patch structure's handle, not to that of a parameter.
  EXPECT_EQ(messages[0].handle, FakePatchStructure::kHandle);
  EXPECT_EQ(messages[0].id, kMsgProgramFromDsp);
  EXPECT_EQ(messages[0].payload, Hex("05000000"));

  for (std::int32_t program : {5, 128, -1}) {  // the "setp" coming back, then damaged ones
    ByteSource setp(RawOf(program));
    rig.manager.OnQueMessage(kMsgSetProgram, setp);
  }
  // Direct calls are checked like messages: 200 is outside the programs, so 5 stays current.
  rig.manager.SetProgram(200);
  EXPECT_EQ(rig.manager.GetProgram(), 5);
  // Each list still holds only the entry from the first change, so none of the four later requests
  // reached the structure.
  EXPECT_EQ(rig.structure.midiPrograms.size(), 1u);
  EXPECT_EQ(rig.structure.pluginPrograms.size(), 1u);
  EXPECT_TRUE(rig.ToGui().empty());
}

TEST(DspPatchManager, ChannelAndHostParameterMessagesAreChecked) {
  PatchRig rig;
  auto& p = rig.Twin<DspParameterInt>(24, 10);
  // The index is built from the numbers the parameters hold at that moment, so this has to come
  // before BuildHostParameterIndex.
  p.SetHostParameterIndex(1);
  rig.manager.BuildHostParameterIndex();
  // Only 5 is a valid channel here; 16 and -2 leave it in place and are not passed on to the
  // structure.
  for (std::int32_t channel : {5, 16, -2}) {
    ByteSource setc(RawOf(channel));
    rig.manager.OnQueMessage(kMsgSetChannel, setc);
  }
  EXPECT_EQ(rig.manager.GetMidiChannel(), 5);
  EXPECT_EQ(rig.structure.channels, std::vector<std::int32_t>{5});
  // The number in this message is the plain value, not a normalised one: 7.0 is stored as 7.
  ByteSource hppc(Hex("01000000 0000e040"));  // index 1, 7.0f
  rig.manager.OnQueMessage(kMsgHostParameter, hppc);
  EXPECT_EQ(p.Value(0, 0), 7) << "an int parameter takes the number as an int";
  // No parameter has host index 5, and none has -1 or 2 in the calls below; all of these must be
  // ignored.
  ByteSource outside(Hex("05000000 0000e040"));
  rig.manager.OnQueMessage(kMsgHostParameter, outside);
  rig.manager.SetHostParameterNormalized(-1, 1.0);
  rig.manager.SetHostParameterAt(0, 2, 1.0f);
  // This call takes a normalised value: 0.3 over 0..10 gives 3.
  rig.manager.SetHostParameterAt(0, 1, 0.3f);
  EXPECT_EQ(p.Value(0, 0), 3);
}

TEST(DspPatchManager, StartSendsFirstValuesAsksForTimeInfoAndReappliesValues) {
  PatchRig rig;
  rig.structure.hasMidiOutput = true;
  auto& bpm = rig.Twin<DspParameterFloat>(22, 10);
  // The parameter mapped to this code accounts for the one time info request expected below.
  bpm.SetAutomation(0x08000000);
  bpm.SetRawValue(0, 0, RawOf(2.0f).data(), 4);
  auto& voiceValue = rig.Twin<DspParameterFloat>(22, 11, 1, 128);
  ProbeModule& a = rig.BoundModule(bpm, kDtFloat);
  ProbeModule& b = rig.BoundModule(voiceValue, kDtFloat, 0);
  rig.structure.voiceOfKey[0] = 0;
  rig.manager.BuildHostParameterIndex();
  EXPECT_EQ(rig.structure.timeInfoRequests, 1);
  EXPECT_EQ(PatchRig::Values(a), (std::vector<PinValue>{{0, 0, RawOf(2.0f)}}));
  // At start only the pin of the one-voice parameter gets a value; per-voice values are not sent,
  // even though key 0 has a voice.
  EXPECT_TRUE(PatchRig::Values(b).empty());

  // Moves the clock, so values sent again carry time 96 and can be told from those sent at 0.
  rig.fx.engine.Process(96);
  // Unlike SetProgram, this applies values again even when they are equal, so the pin gets 2.0 a
  // second time.
  rig.manager.OnProgramChanged();
  EXPECT_EQ(rig.structure.midiPrograms, std::vector<std::int32_t>{0});
  EXPECT_EQ(rig.structure.voicePrograms, std::vector<std::int32_t>{0});
  EXPECT_EQ(PatchRig::Values(a),
            (std::vector<PinValue>{{0, 0, RawOf(2.0f)}, {96, 0, RawOf(2.0f)}}));
  EXPECT_TRUE(PatchRig::Values(b).empty());
  // Only the mapped parameter is sent as a controller, in normalised form: 2.0 over 0..10 is 0.2.
  EXPECT_EQ(rig.structure.controllerSends, (std::vector<ControllerSend>{{0.2f, 0, 0x08000000, 1}}));
}

TEST(DspPatchManager, VoiceStartSendsPerVoiceValuesAndCountsRetriggers) {
  PatchRig rig;
  auto& pitch = rig.Twin<DspParameterFloat>(22, 10, 1, 128);
  pitch.SetAutomation(0x13000000);
  auto& trigger = rig.Twin<DspParameterFloat>(22, 11, 1, 128);
  trigger.SetAutomation(0x18000000);
  // The parameter stores its values by key, here 60, while the module below belongs to voice 1.
  // The structure's voiceOfKey entry joins the two, and without it the value would have no voice
  // to go to.
  pitch.SetRawValue(60, 0, RawOf(6.0f).data(), 4);
  ProbeModule& pitchPin = rig.BoundModule(pitch, kDtFloat, 1);
  ProbeModule& triggerPin = rig.BoundModule(trigger, kDtFloat, 1);
  rig.structure.voiceOfKey[60] = 1;
  rig.manager.BuildHostParameterIndex();
  // The arguments are the time, the key and whether this is a retrigger.
  rig.manager.SendVoiceParameters(40, 60, false);
  EXPECT_EQ(PatchRig::Values(pitchPin), (std::vector<PinValue>{{40, 0, RawOf(6.0f)}}));
  EXPECT_TRUE(PatchRig::Values(triggerPin).empty()) << "no retrigger";
  rig.manager.SendVoiceParameters(41, 60, true);
  rig.manager.SendVoiceParameters(42, 60, true);
  EXPECT_EQ(rig.manager.RetriggerCount(), 2);
  // The trigger pin gets the running count, not a fixed 1, so its value differs at each retrigger.
  EXPECT_EQ(PatchRig::Values(triggerPin),
            (std::vector<PinValue>{{41, 0, RawOf(1.0f)}, {42, 0, RawOf(2.0f)}}));
}

ParameterDescription Description(std::int32_t automation = -1, ParameterFlags flags = {}) {
  ParameterDescription d;
  d.automation = automation;
  // Added to the flags a new description already has, not put in their place.
  d.flags |= flags;
  return d;
}

PinDescription Pin(std::int32_t datatype, std::u16string defaultText, PinFlags flags = {}) {
  PinDescription pin(u"pin", kDirIn, datatype);
  pin.SetDefaultText(std::move(defaultText));
  pin.AddFlags(flags);
  return pin;
}

TEST(DspPatchManager, PinParametersAreLocalWithTheClassOfTheirDatatype) {
  struct Case {
    std::int32_t datatype;
    std::int32_t classId;  // -1: none
  };
  const Case cases[] = {{kDtEnum, 21}, {kDtText, 20}, {kDtBool, 23},   {kDtFloat, 22}, {kDtInt, 24},
                        {kDtBlob, 28}, {kDtMidi, -1}, {kDtDouble, -1}, {kDtAudio, -1}};
  for (const Case& c : cases) {
    // A fresh rig for each row, because the handles count down from -20 within one manager.
    PatchRig rig;
    dsp_patch_parameter_base* p =
        rig.manager.CreateParameterForPin(Description(), Pin(c.datatype, u"1"));
    if (c.classId < 0) {
      EXPECT_EQ(p, nullptr) << c.datatype;
      continue;
    }
    // Ends the test on null, since the lines below dereference the parameter.
    ASSERT_NE(p, nullptr) << c.datatype;
    const std::unique_ptr<PersistentObject> expected =
        PersistanceRegisterMap::Instance().Create(c.classId);
    ASSERT_NE(expected, nullptr) << c.datatype;
    const PersistentObject& want = *expected;
    EXPECT_TRUE(typeid(*p) == typeid(want)) << c.datatype;
    EXPECT_EQ(p->Handle(), -20);
    EXPECT_EQ(rig.fx.engine.HandleToObject(-20), p);
    EXPECT_TRUE(p->IsLocalOnly());
  }
  PatchRig rig;
  auto* f = dynamic_cast<DspParameterFloat*>(rig.manager.CreateParameterForPin(
      Description(0x02000001, ParameterFlag::ignoreProgramChange), Pin(kDtFloat, u"2.5")));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Handle(), -20);
  // ignoreProgramChange leaves one stored program; the next parameter lacks the flag and gets 128.
  EXPECT_EQ(f->PatchCount(), 1);
  EXPECT_EQ(f->Value(0, 0), 2.5f);
  rig.manager.OnMidiController(0, 0x02000001, 1.0f);
  EXPECT_EQ(f->Value(0, 0), 10.0f) << "mapped to its description's code";
  EXPECT_TRUE(rig.ToGui().empty()) << "a local parameter reports nothing";

  auto* poly = rig.manager.CreateParameterForPin(
      Description(), Pin(kDtFloat, u"1.5", PinFlag::polyphonic | PinFlag::polyphonicGate));
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->PatchCount(), 128);
  EXPECT_EQ(poly->VoiceCount(), 128);
  EXPECT_TRUE(poly->IsPolyphonicGate());
  // The last program of the last voice, which shows that the default text reached the whole
  // storage.
  EXPECT_EQ(poly->GetValueText(127, 127), "1.5");

  // With this code the default "5" is not used: every voice holds its own number, in each program.
  // The parameter is polyphonic although the pin carries no such flag.
  auto* ids = dynamic_cast<DspParameterInt*>(
      rig.manager.CreateParameterForPin(Description(0x1B000000), Pin(kDtInt, u"5")));
  ASSERT_NE(ids, nullptr);
  // Third parameter made by this rig: -20 and -21 are taken by the two before it.
  EXPECT_EQ(ids->Handle(), -22);
  EXPECT_TRUE(ids->IsPolyphonic());
  EXPECT_EQ(ids->Value(0, 0), 0);
  EXPECT_EQ(ids->Value(77, 0), 77);
  EXPECT_EQ(ids->Value(127, 127), 127);
}

TEST(DspPatchManager, HostControlAndHandlePinsGoToTheirParameter) {
  PatchRig rig;
  auto& first = rig.Twin<DspParameterFloat>(22, 10);
  auto& second = rig.Twin<DspParameterFloat>(22, 11);
  // Both parameters claim host control 15; only the first gets the pin.
  first.SetHostControl(15);
  second.SetHostControl(15);
  ProbeModule& m = rig.fx.Adopt(std::make_unique<ProbeModule>());
  UPlug* out = m.AddPin(kDirOut, kDtFloat);
  EXPECT_TRUE(rig.manager.ConnectHostControl(15, out));
  // No parameter has host control 16, so the call reports failure and connects nothing.
  EXPECT_FALSE(rig.manager.ConnectHostControl(16, out));
  EXPECT_EQ(first.Pins(), std::vector<UPlug*>{out});
  EXPECT_TRUE(second.Pins().empty());
  rig.manager.ConnectPinByHandle(11, out);
  // An unknown handle is ignored, which leaves `second` with just the one pin.
  rig.manager.ConnectPinByHandle(99, out);
  EXPECT_EQ(second.Pins(), std::vector<UPlug*>{out});
  rig.manager.SetParameterText(11, u"4.5");
  EXPECT_EQ(second.Value(0, 0), 4.5f);
}

// Export is compared with this text character by character, so spacing and line ends count. The
// `index` attribute appears only for the parameter given a host parameter index.
constexpr const char* kPreset =
    "<?xml version=\"1.0\" ?>\n"
    "<Parameters>\n"
    " <Param id=\"10\" index=\"3\" val=\"5\" />\n"
    " <Param id=\"11\" val=\"1\" />\n"
    "</Parameters>\n";

TEST(DspPatchManager, PresetXmlWritesEveryParameterAndReadsItBack) {
  PatchRig source;
  auto& f = source.Twin<DspParameterFloat>(22, 10);
  auto& b = source.Twin<DspParameterBool>(23, 11, 1);
  f.SetHostParameterIndex(3);
  f.SetRawValue(0, 0, RawOf(5.0f).data(), 4);
  f.SetRawValue(0, 1, RawOf(9.0f).data(), 4);  // program 0 is written, whatever is current
  b.SetRawValue(0, 0, Bytes{1}.data(), 1);
  source.manager.SetProgramNumber(1);
  EXPECT_EQ(source.manager.ExportXml(), kPreset);

  PatchRig target;
  auto& tf = target.Twin<DspParameterFloat>(22, 10);
  auto& tb = target.Twin<DspParameterBool>(23, 11, 1);
  ProbeModule& m = target.BoundModule(tf, kDtFloat);
  std::string error;
  EXPECT_TRUE(target.manager.ImportXml(kPreset, &error)) << error;
  EXPECT_EQ(tf.Value(0, 0), 5.0f);
  EXPECT_EQ(tb.Value(0, 0), true);
  EXPECT_EQ(PatchRig::Values(m).size(), 1u) << "a changed value is applied";
  EXPECT_TRUE(target.ToGui().empty()) << "and not reported to the GUI";
  // Skipping does not make the import fail: an unknown id, a missing value and a missing id still
  // give success.
  EXPECT_TRUE(target.manager.ImportXml(
      "<Parameters><Param id=\"99\" val=\"1\"/><Param id=\"10\"/><Param val=\"2\"/></Parameters>",
      &error));
  EXPECT_EQ(tf.Value(0, 0), 5.0f) << "unknown ids and elements without a value are skipped";
}

TEST(DspPatchManager, DamagedPresetTextIsRefusedAndChangesNothing) {
  PatchRig rig;
  auto& f = rig.Twin<DspParameterFloat>(22, 10);
  f.SetRawValue(0, 0, RawOf(5.0f).data(), 4);
  // Several texts hold a complete, valid Param before the damage or under the wrong root element.
  // The value must stay 5 all the same, so nothing may be applied until the whole text has been
  // accepted.
  const char* damaged[] = {"", "<Parameters><Param id=\"10\" val=\"1\"/>",
                           "<Parameters><Param id=\"10\" val=\"1\"></Parameters>", "not xml at all",
                           "<Preset><Param id=\"10\" val=\"1\"/></Preset>",
                           // Texts ending inside a UTF-8 sequence: the parser steps over the
                           // whole sequence at once (found by fuzzing: it read past the text).
                           "<Parameters>\n\xCC", "<Parameters><Param id=\"10\" val=\"1\xF0",
                           "<Parameters><Param id=\"10\" val=\"1\"/>\xE2\x82"};
  for (const char* text : damaged) {
    std::string error;
    EXPECT_FALSE(rig.manager.ImportXml(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_NE(error.find("no parameter was changed"), std::string::npos) << error;
    EXPECT_EQ(f.Value(0, 0), 5.0f) << text;
  }
}

// Runs `work` on a thread with a stack of `bytes`, as some hosts give their threads.
template <class Work>
void RunOnStackOf(std::size_t bytes, Work work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  // pthread_create needs a plain function pointer, which a lambda without captures converts to;
  // `work` travels as the void pointer. Its address stays valid because the join below comes
  // before this function returns.
  auto entry = [](void* w) -> void* {
    (*static_cast<Work*>(w))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, entry, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// `depth` counts Parameters and Param as the first two levels, so the loops add depth - 2
// elements: a depth of 5 gives three <x>. `inner` goes inside the deepest one.
std::string NestedPreset(int depth, const std::string& inner) {
  std::string text = "<Parameters><Param id=\"10\" val=\"7\">";
  for (int i = 2; i < depth; ++i) text += "<x>";
  text += inner;
  for (int i = 2; i < depth; ++i) text += "</x>";
  return text + "</Param></Parameters>";
}

// The parser recurses per element: deep text would overflow a host thread's stack. Refused
// before parsing, whatever hides the depth, with nothing changed; the deepest allowed applies.
TEST(DspPatchManager, PresetNestedDeeperThanTheFormatNeedsIsRefusedOnASmallStack) {
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // The second text is a single level past the limit. The last one looks shallow to a count that
  // takes the quoted "/>" for a closing tag, although it opens 5000 elements.
  const std::string deep[] = {
      NestedPreset(5000, ""), NestedPreset(kMaxXmlNesting + 1, ""),
      "<Parameters>" + repeat("<a>", 40000),        // never closed
      NestedPreset(3, repeat("<y a='/>'>", 5000)),  // a quoted "/>" closes nothing
  };
  for (const std::string& text : deep) {
    PatchRig rig;
    auto& f = rig.Twin<DspParameterFloat>(22, 10);
    f.SetRawValue(0, 0, RawOf(5.0f).data(), 4);
    // Starts as true so that the check below also fails if the thread never ran the import.
    bool imported = true;
    std::string error;
    // 1 << 20 bytes is a stack of 1 MiB.
    RunOnStackOf(1 << 20, [&] { imported = rig.manager.ImportXml(text, &error); });
    EXPECT_FALSE(imported) << text.substr(0, 60);
    EXPECT_NE(error.find("deeper than"), std::string::npos) << error;
    EXPECT_EQ(f.Value(0, 0), 5.0f);
  }
  PatchRig rig;
  auto& f = rig.Twin<DspParameterFloat>(22, 10);
  std::string error;
  // The limit itself is allowed. The unknown <x> elements inside the Param do not stop its value 7
  // from being applied.
  EXPECT_TRUE(rig.manager.ImportXml(NestedPreset(kMaxXmlNesting, ""), &error)) << error;
  EXPECT_EQ(f.Value(0, 0), 7.0f);
}

}  // namespace
}  // namespace quillon::test
