// The patch manager: program names and switching, parameters made for descriptions and host
// controls with their handles, the host-control parameters, the host list and the DSP twins.

#include <gtest/gtest.h>

#include "engine/queue/QueMessages.h"
#include "patches/PatchParameter.h"
#include "patches/PatchParameter_host.h"
#include "engine/module/HostControls.h"
#include "platform/archive/LoadingFileVersion.h"
#include "tests/engine/patch/PatchRig.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {

// Reads a text field of the first voice in the current program. A missing field gives an empty
// text, and the size passed on is in bytes, not units.
std::u16string TextField(PatchParameter_base& p, std::int32_t field) {
  const FieldBytes bytes = p.GetField(field, 0, -1);
  return bytes ? WstringFromRaw(bytes->data(), static_cast<std::int32_t>(bytes->size())) : u"";
}

// The owner is declared before the manager, which is given its address, so it is built first and
// destroyed last.
class PatchManagerTest : public ::testing::Test {
 protected:
  FakePatchOwner owner;
  CPatchManager manager{&owner};
  RecordingClient client;
};

// The number is padded to three places after \"Patch \", so program 0 has three spaces before its
// 1. Commas and equals signs are dropped from stored names; a comma also ends each entry in the
// program names list. Program -1 stands for the current one.
TEST_F(PatchManagerTest, DefaultNamesAreRightAlignedAndStoredNamesLoseEqualsAndCommas) {
  EXPECT_EQ(manager.GetProgramName(0), u"Patch   1");
  EXPECT_EQ(manager.GetProgramName(9), u"Patch  10");
  EXPECT_EQ(manager.GetProgramName(127), u"Patch 128");
  manager.SetProgramName(u"a=b,c", 4);
  EXPECT_EQ(manager.GetProgramName(4), u"abc");
  manager.SetProgram(4);
  EXPECT_EQ(manager.GetProgramName(-1), u"abc");
}

TEST_F(PatchManagerTest, SetProgramTellsTheDspSideTheParametersAndThePlugin) {
  // With the engine marked as running the switch is also sent to the DSP side, as one message to
  // the structure's handle carrying the program as a 32-bit integer.
  owner.engine = true;
  owner.programCount = 16;
  auto* p = manager.GetOrCreateParameter(nullptr, Describe(0, 6, u"Cutoff"));
  manager.RegisterGuiClient(&client);

  manager.SetProgram(3);
  EXPECT_EQ(manager.GetProgram(), 3);
  const auto sent = owner.TakeMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Delivered{FakePatchOwner::kStructureHandle, kMsgSetProgram,
                                BytesOf<std::int32_t>(3)}));
  EXPECT_EQ(owner.pluginPrograms, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(owner.displayUpdates, 1);
  // The GUI client is told about the parameter twice, once for each of the two fields, in this
  // order.
  EXPECT_EQ(client.notices, (std::vector<FieldNotice>{{p->GetHandle(), 0}, {p->GetHandle(), 15}}));

  // Programs outside the plug-in's range (a negative one from the GUI or the DSP side too).
  for (const std::int32_t bad : {16, 127, -1, -128}) manager.SetProgram(bad);
  EXPECT_EQ(manager.GetProgram(), 3);
  EXPECT_TRUE(owner.TakeMessages().empty());
}

// Handles come from a generator with a fixed seed, so two managers asked for the same parameters
// in the same order give the same handles.
TEST_F(PatchManagerTest, ParametersGetHandlesFromTheSeededGeneratorAndKeepTheirIdentity) {
  const auto make = [](CPatchManager& m) {
    std::vector<std::int32_t> handles;
    for (std::int32_t id = 0; id < 4; ++id)
      handles.push_back(m.GetOrCreateParameter(nullptr, Describe(id, 8, u"P"))->GetHandle());
    return handles;
  };
  FakePatchOwner twinOwner(1);
  CPatchManager twin(&twinOwner);
  const auto first = make(manager);
  EXPECT_EQ(first, make(twin));
  // Park-Miller from seed 1: 48271, then 48271^2 mod (2^31 - 1).
  EXPECT_EQ(first[0], 48271);
  // 48271 squared is 2330089441; subtracting 2147483647 once leaves 182605794.
  EXPECT_EQ(first[1], 182605794);
  for (std::int32_t h : first) EXPECT_EQ(owner.registry.Find(h), manager.GetParameterByHandle(h));

  // Asking again gives the same parameter; a datatype without a parameter gives none.
  EXPECT_EQ(manager.GetOrCreateParameter(nullptr, Describe(2, 8, u"P"))->GetHandle(), first[2]);
  EXPECT_EQ(manager.GetOrCreateParameter(nullptr, Describe(9, 2, u"Midi")), nullptr);
}

TEST_F(PatchManagerTest, AddedParameterWhoseHandleIsTakenGetsAnotherOne) {
  auto* p = manager.GetOrCreateParameter(nullptr, Describe(0, 8, u"P"));
  auto copy = std::make_unique<PatchParameterInt>();
  // Set up to clash on purpose. The newcomer must yield: the registered parameter keeps its
  // handle, since others may already refer to it.
  copy->SetHandle(p->GetHandle());
  // Ownership passes to the manager, so the returned pointer is the way to reach the parameter
  // from here on.
  PatchParameter_base* added = manager.AddParameter(std::move(copy));
  EXPECT_NE(added->GetHandle(), p->GetHandle());
  EXPECT_EQ(owner.registry.Find(added->GetHandle()), added);
  EXPECT_EQ(owner.registry.Find(p->GetHandle()), p);
}

TEST_F(PatchManagerTest, DescriptionFlagsShapeTheParameter) {
  const ParameterFlags polyphonicPrivate = ParameterFlag::persistent | ParameterFlag::polyphonic |
                                           ParameterFlag::isPrivate |
                                           ParameterFlag::ignoreProgramChange;
  auto* p =
      manager.GetOrCreateParameter(nullptr, Describe(0, 6, u"Env", polyphonicPrivate, u"3.5"));
  EXPECT_TRUE(p->IsPolyphonic());
  EXPECT_TRUE(p->IsPrivate());
  // The polyphonic flag gives a value for each of 128 voices, while ignoreProgramChange leaves a
  // single patch shared by the programs. The default text \"3.5\" is converted to a float and must
  // reach even the last voice, 127.
  EXPECT_EQ(p->VoiceCount(), 128);
  EXPECT_EQ(p->PatchCount(), 1);
  EXPECT_FLOAT_EQ(ValueOf<float>(*p, 0, 127), 3.5f);
  auto* e = manager.GetOrCreateParameter(
      nullptr, Describe(1, 0, u"Mode", ParameterFlag::persistent, u"", u"a,b"));
  EXPECT_EQ(TextField(*e, patch_field::kEnumList), u"a,b");
  std::vector<PatchParameter_base*> host;
  manager.CollectHostParameters(host);
  // The private parameter is held back from the host, which leaves only the enum.
  EXPECT_EQ(host, (std::vector<PatchParameter_base*>{e}));
}

TEST_F(PatchManagerTest, HostControlParametersServeTheManagerAsFields) {
  manager.SetProgramName(u"A", 0);
  manager.SetProgramName(u"B", 1);
  manager.SetProgramName(u"C", 2);
  // The names list stops at the plug-in's program count, so it holds three entries, each ended by
  // a comma, the last one too.
  owner.programCount = 3;
  auto* names = manager.GetHostControlParameter(kHcProgramNamesList, true, nullptr);
  EXPECT_EQ(TextField(*names, patch_field::kValue), u"1:A,2:B,3:C,");
  EXPECT_EQ(names->GetHandle(), 0);  // lowest free
  EXPECT_EQ(manager.GetHostControlParameter(kHcProgramNamesList, true, nullptr), names);
  // Looked up by name with creation off: a parameter that was never made gives null and is not
  // added.
  EXPECT_EQ(manager.GetHostControlParameter(u"Program", false, nullptr), nullptr);

  auto* commands = manager.GetHostControlParameter(kHcPatchCommands, true, nullptr);
  const std::int32_t saveProgram = 3;
  // Writing a value runs the command, and the value then reads 0 again. In the list the count
  // starts from \"Copy Patch=1\", so Load Inst is 2 and Save Inst is 3, the value written here.
  commands->SetField(patch_field::kValue, &saveProgram, 4, 0, -1);
  EXPECT_EQ(owner.commands, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(commands->GetIntField(patch_field::kValue, 0, -1), 0);
  EXPECT_EQ(TextField(*commands, patch_field::kEnumList),
            u"Copy Patch=1,Load Inst,Save Inst,Load Bank,Save Bank");

  owner.programCount = 128;
  auto* program = manager.GetHostControlParameter(kHcProgram, true, nullptr);
  // Over 128 programs 1.0 maps to the last one, 127, and a value below the range is held at
  // program 0.
  program->SetNormalized(1.0f);
  EXPECT_EQ(manager.GetProgram(), 127);
  program->SetNormalized(-0.2f);
  EXPECT_EQ(manager.GetProgram(), 0);

  auto* name = manager.GetHostControlParameter(kHcProgramName, true, nullptr);
  const std::u16string renamed = u"Lead=1";
  // Six units are 12 bytes, so the 13th byte is half a unit and is dropped. The name then loses
  // its equals sign like any other.
  name->SetField(patch_field::kValue, renamed.data(), 13, 0, -1);  // odd size: whole units only
  EXPECT_EQ(manager.GetProgramName(0), u"Lead1");

  // Turned on only now, so the program changes above have sent nothing and the channel message
  // stands alone in the list.
  owner.engine = true;
  auto* channel = manager.GetHostControlParameter(kHcMidiChannelIn, true, nullptr);
  const std::int32_t five = 5;
  channel->SetField(patch_field::kValue, &five, 4, 0, -1);
  EXPECT_EQ(manager.GetMidiChannel(), 5);
  EXPECT_EQ(
      owner.TakeMessages(),
      (std::vector<Delivered>{{FakePatchOwner::kStructureHandle, kMsgSetChannel, BytesOf(five)}}));

  // Host controls act on the manager itself, so they are kept from the host, get no DSP twin and
  // carry a marker that an ordinary parameter reads as 0.
  for (auto* p : {names, commands, program, name, channel}) {
    EXPECT_TRUE(p->IsPrivate());
    EXPECT_FALSE(p->HasDspTwin());
    EXPECT_EQ(p->GetIntField(patch_field::kHostControlMarker, 0, -1), 1);
  }
  auto* typed = manager.GetOrCreateParameter(nullptr, Describe(0, 6, u"F"));
  EXPECT_EQ(typed->GetIntField(patch_field::kHostControlMarker, 0, -1), 0);
}

TEST_F(PatchManagerTest, ProgramChangeNotifiesProgramAndProgramNameClientsOnly) {
  auto* program = manager.GetHostControlParameter(kHcProgram, true, nullptr);
  auto* name = manager.GetHostControlParameter(kHcProgramName, true, nullptr);
  auto* channel = manager.GetHostControlParameter(kHcMidiChannelIn, true, nullptr);
  manager.RegisterGuiClient(&client);
  manager.SetProgram(2);
  std::vector<std::int32_t> told;
  // Only the handles are kept, as a client may be told about several fields of one parameter.
  for (const auto& n : client.notices) told.push_back(n.handle);
  EXPECT_NE(std::find(told.begin(), told.end(), program->GetHandle()), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), name->GetHandle()), told.end());
  EXPECT_EQ(std::find(told.begin(), told.end(), channel->GetHandle()), told.end());
}

TEST_F(PatchManagerTest, SettingHostControlsBelongToTheModuleAndCarryTheirDefaults) {
  // Unlike the controls that serve the manager, this one stores a value of its own: it is
  // persistent, starts at 6 and is shared by the programs.
  auto* polyphony = manager.GetHostControlParameter(kHcPolyphony, true, nullptr);
  EXPECT_EQ(polyphony->GetIntField(patch_field::kValue, 0, -1), 6);
  EXPECT_TRUE(polyphony->IsPrivate());
  EXPECT_TRUE(polyphony->IsPersistent());
  EXPECT_EQ(polyphony->PatchCount(), 1);
  auto* filter = manager.GetHostControlParameter(kHcOversamplingFilter, true, nullptr);
  EXPECT_EQ(filter->Name(), u"Oversampling Filter Poles");
  EXPECT_EQ(filter->Automation(), -1);
  auto* bender = manager.GetHostControlParameter(kHcBender, true, nullptr);
  EXPECT_EQ(bender->Name(), HostControlName(kHcBender));
  EXPECT_FLOAT_EQ(dynamic_cast<PatchParameterFloat*>(bender)->Metadata().Minimum(), -1.0f);
  // These ids have no parameter, so null comes back even though creation was asked for.
  EXPECT_EQ(manager.GetHostControlParameter(13, true, nullptr), nullptr);
  EXPECT_EQ(manager.GetHostControlParameter(25, true, nullptr), nullptr);
}

// The manager's project record for version V: program 2, channel 4 with the values that follow
// it, one name, one float parameter, then the end of the list.
Bytes ManagerRecord(std::int32_t v, std::int32_t classId) {
  BlockWriter w;
  w.Int(2);
  // The channel appears from 111000 on. What follows it depends on the version: one byte at
  // 111000, one integer from 111001 to 120239, two more from 120210 to 120239, and nothing from
  // 120240. Version 120210 thus writes 2, 4, -7, -8, -9.
  if (v > 110999) w.Int(4);
  if (v > 110999 && v < 111001) w.Byte(0xEE);
  if (v >= 111001 && v < 120240) w.Int(-7);
  if (v > 120209 && v < 120240) w.Int(-8).Int(-9);
  // One stored name, for program 6.
  w.Int(1).Int(6).Text(u"Pad");
  // Up to 95320 the number of parameters comes first; later records have no count and end with -1
  // in place of a class id.
  if (v <= 95320) w.Int(1);
  w.Int(classId);
  WriteFloatParameterRecord(w, v, true);
  if (v > 95320) w.Int(-1);
  return w.Take();
}

TEST(PatchManagerRecordTest, RecordIsReadWithItsVersionGates) {
  // The versions stand on both sides of the gates: 111000 and 111001 differ in what follows the
  // channel, 120209 and 120210 in the two extra integers.
  for (const std::int32_t v : {95320, 110999, 111000, 111001, 120209, 120210, 120240, 120960}) {
    SCOPED_TRACE(v);
    const Bytes bytes = ManagerRecord(v, 6);
    platform::CArchive ar(bytes);
    // Serialize takes the version from this scope rather than from the record, so it must stay
    // alive through the call.
    LoadingFileVersionScope scope(v);
    CPatchManager manager;
    manager.Serialize(ar);
    // A gate that read too little would leave bytes behind. One that read too much would take them
    // from the fields after it.
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(manager.GetProgram(), 2);
    // A record without a channel leaves the manager at -1.
    EXPECT_EQ(manager.GetMidiChannel(), v > 110999 ? 4 : -1);
    EXPECT_EQ(manager.GetProgramName(6), u"Pad");
    const auto list = manager.ParameterList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetHandle(), 42);
    EXPECT_EQ(list[0]->Manager(), &manager);
  }
}

TEST(PatchManagerRecordTest, ClassIdsThatAreNotEditorParametersAreRefused) {
  for (const std::int32_t classId : {22, 3, 99}) {
    // The rest of the record is well formed, so the class id alone causes the exception.
    const Bytes bytes = ManagerRecord(120960, classId);
    platform::CArchive ar(bytes);
    LoadingFileVersionScope scope(120960);
    CPatchManager manager;
    EXPECT_THROW(manager.Serialize(ar), platform::CArchiveException) << classId;
  }
}

TEST(PatchManagerEngineTest, DspTwinsTakeEveryValueAndLaterEditsThroughTheQueue) {
  PatchRig rig;
  FakePatchOwner owner;
  CPatchManager manager(&owner);
  auto* gain = manager.GetOrCreateParameter(
      nullptr, Describe(0, 6, u"Gain", ParameterFlag::persistent | ParameterFlag::polyphonic));
  auto* name = manager.GetOrCreateParameter(nullptr, Describe(1, 1, u"File"));
  manager.GetHostControlParameter(kHcProgram, true, nullptr);  // no twin
  const float values[] = {0.25f, 4.0f};
  // Values are set in the first and last voice and in different programs before the twins exist,
  // so the build has to copy the whole table and not just the current program.
  gain->SetField(patch_field::kValue, &values[0], 4, 127, 9);
  gain->SetField(patch_field::kValue, &values[1], 4, 0, 0);
  const std::u16string wav = u"a.wav";
  // Five units are 10 bytes.
  name->SetField(patch_field::kValue, wav.data(), 10, 0, 3);
  manager.SetProgram(9);

  auto dsp = manager.BuildDspPatchManager(&rig.structure);
  ASSERT_EQ(dsp->Parameters().size(), 2u);
  EXPECT_EQ(dsp->GetProgram(), 9);
  auto* gainTwin = dynamic_cast<DspParameterFloat*>(dsp->FindParameter(gain->GetHandle()));
  auto* nameTwin = dynamic_cast<DspParameterText*>(dsp->FindParameter(name->GetHandle()));
  ASSERT_TRUE(gainTwin && nameTwin);
  EXPECT_EQ(gainTwin->VoiceCount(), 128);
  EXPECT_FLOAT_EQ(gainTwin->Value(127, 9), 0.25f);
  EXPECT_FLOAT_EQ(gainTwin->Value(0, 0), 4.0f);
  EXPECT_EQ(nameTwin->Value(0, 3), u"a.wav");
  // The twin is registered with the engine under the editor parameter's own handle, which is how a
  // queued message finds it.
  EXPECT_EQ(rig.fx.engine.HandleToObject(gain->GetHandle()), gainTwin);

  // An edit with the engine running reaches the twin through the GUI-to-DSP queue.
  owner.engine = true;
  const float edit = 6.5f;
  // Program -1 means the current one, which is 9, so the edit must show up in voice 5 of program 9
  // once the queue has been read.
  gain->SetField(patch_field::kValue, &edit, 4, 5, -1);
  owner.queue.ReadAndDispatch(rig.fx.engine);
  EXPECT_FLOAT_EQ(gainTwin->Value(5, 9), 6.5f);
}

}  // namespace
}  // namespace quillon::test
