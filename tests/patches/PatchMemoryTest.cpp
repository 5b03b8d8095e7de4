// The patch-memory block: round trips of a program and of the bank, blocks of every older version
// read from hand-written bytes, and damaged blocks refused without a change.

#include <gtest/gtest.h>

#include "engine/queue/QueMessages.h"
#include "patches/PatchParameter.h"
#include "platform/gui/MessageBox.h"
#include "tests/patches/PatchTestSupport.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {

// Checks how a patch manager packs one program or the whole bank into a byte block and reads it
// back. The fixture registers six parameters with a fresh manager. A test sets values through
// SetField, obtains a block either from SavePatchMemory or field by field from BlockWriter, passes
// it to LoadPatchMemory, and then compares values, names or a second save. The boolean argument
// selects the single-program form when true and the bank when false. The owner's engine switch
// stays off while values are prepared and goes on just before a load whose messages matter, so the
// queue holds only what that load sent.
class PatchMemoryTest : public ::testing::Test {
 protected:
  PatchMemoryTest() {
    gain = &Float(manager, 0, u"Gain");
    // With ignoreProgramChange this parameter has one value shared by all programs, so a bank
    // stores a count of 1 for it beside the 128 of the others.
    mode = manager.GetOrCreateParameter(
        nullptr,
        Describe(1, 8, u"Mode", ParameterFlag::persistent | ParameterFlag::ignoreProgramChange));
    // The manager returns the base class, and the cast gives null if datatype 0 does not yield an
    // enum. The list starts at 1, which makes 0 a value outside it; the version 852172 test
    // depends on that.
    wave = dynamic_cast<PatchParameterEnum*>(manager.GetOrCreateParameter(
        nullptr, Describe(2, 0, u"Wave", ParameterFlag::persistent, u"", u"Sine=1,Saw=2,Pulse=3")));
    file = manager.GetOrCreateParameter(nullptr, Describe(3, 1, u"File"));
    data = manager.GetOrCreateParameter(nullptr, Describe(4, 10, u"Data"));
    // Without the persistent flag this one must stay out of a saved block: six parameters exist,
    // but the block counts five.
    hidden = manager.GetOrCreateParameter(
        nullptr, Describe(5, 4, u"Temp", ParameterFlags()));  // not persistent
  }

  // Takes the manager as an argument so that a test can register the same parameter in a second
  // one.
  static PatchParameter_base& Float(CPatchManager& m, std::int32_t id, std::u16string name) {
    return *m.GetOrCreateParameter(nullptr, Describe(id, 6, std::move(name)));
  }
  // The byte count comes from T, so T must have the width of the parameter's datatype:
  // std::int32_t for the integer and enum parameters, float for gain.
  template <typename T>
  static void Set(PatchParameter_base* p, std::int32_t patch, const T& value) {
    p->SetField(patch_field::kValue, &value, sizeof value, 0, patch);
  }
  static void SetText(PatchParameter_base* p, std::int32_t patch, const std::u16string& text) {
    // The size is in bytes, two for each UTF-16 unit and without a terminator, so "kick.wav" goes
    // in as 16.
    p->SetField(patch_field::kValue, text.data(), static_cast<std::int32_t>(2 * text.size()), 0,
                patch);
  }
  static std::u16string TextOf(PatchParameter_base* p, std::int32_t patch) {
    std::int32_t size = 0;
    const std::uint8_t* bytes = p->ValueData(0, patch, size);
    return WstringFromRaw(bytes, size);
  }

  // The manager is given this object's address, so the owner must be declared first: it is then
  // built before the manager and destroyed after it.
  FakePatchOwner owner;
  CPatchManager manager{&owner};
  PatchParameter_base* gain;
  PatchParameter_base* mode;
  PatchParameterEnum* wave;
  PatchParameter_base* file;
  PatchParameter_base* data;
  PatchParameter_base* hidden;
};

TEST_F(PatchMemoryTest, PresetOfProgramFiveLoadsIntoTheCurrentProgram) {
  manager.SetProgram(5);
  // Program -1 stands for the current program, which is 5 here.
  manager.SetProgramName(u"Bright", -1);
  Set(gain, 5, 2.5f);
  // Puts a value in the later target program, which the load has to replace with 2.5.
  Set(gain, 7, 9.0f);
  SetText(file, 5, u"kick.wav");
  const Bytes chunk = manager.SavePatchMemory(true);

  // version, N = 5 persistent, 5 handles, one name, then five blocks.
  platform::CArchive ar(chunk);
  std::int32_t version = 0, n = 0;
  ar >> version >> n;
  EXPECT_EQ(version, 852174);
  EXPECT_EQ(n, 5);

  // A preset goes into whichever program is current at load time, so the switch has to come before
  // the load.
  manager.SetProgram(7);
  ASSERT_TRUE(manager.LoadPatchMemory(chunk.data(), chunk.size(), true));
  EXPECT_EQ(manager.GetProgramName(7), u"Bright");
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 7), 2.5f);
  EXPECT_EQ(TextOf(file, 7), u"kick.wav");
  // Program 6 was never written, so a load that spilled into a neighbour of program 7 would show
  // here.
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 6), 0.0f);
}

TEST_F(PatchMemoryTest, BankRoundTripRestoresEveryProgramAndTheSinglePatchValue) {
  // Every program gets a different value, so a shift by one program cannot go unnoticed: program
  // 99 must come back as 99 * 0.5 = 49.5.
  for (std::int32_t p = 0; p < 128; ++p) Set(gain, p, 0.5f * static_cast<float>(p));
  Set(mode, 0, std::int32_t{6});
  Set(wave, 40, std::int32_t{3});
  const std::uint8_t blob[] = {9, 8, 7};
  // Three bytes for voice 0 of program 100. The other programs keep empty data, so one parameter
  // carries values of different sizes.
  data->SetField(patch_field::kValue, blob, 3, 0, 100);
  manager.SetProgramName(u"Last", 127);
  const std::int32_t controller = 0x02000001;
  gain->SetField(patch_field::kAutomation, &controller, 4, 0, -1);
  const Bytes bank = manager.SavePatchMemory(false);

  FakePatchOwner otherOwner;  // same seed: the same handles
  CPatchManager other(&otherOwner);
  PatchMemoryTest::Float(other, 0, u"Gain");
  // The registrations follow the fixture's order so that the handles stored in the block find
  // their parameters here. The non-persistent one is left out, as the block does not carry it.
  other.GetOrCreateParameter(
      nullptr,
      Describe(1, 8, u"Mode", ParameterFlag::persistent | ParameterFlag::ignoreProgramChange));
  other.GetOrCreateParameter(
      nullptr, Describe(2, 0, u"Wave", ParameterFlag::persistent, u"", u"Sine=1,Saw=2,Pulse=3"));
  other.GetOrCreateParameter(nullptr, Describe(3, 1, u"File"));
  other.GetOrCreateParameter(nullptr, Describe(4, 10, u"Data"));
  ASSERT_TRUE(other.LoadPatchMemory(bank.data(), bank.size(), false));
  // Saving again and comparing the bytes also covers what is not checked singly below, such as the
  // enum and the binary data.
  EXPECT_EQ(other.SavePatchMemory(false), bank);
  auto* g = other.GetParameterByHandle(gain->GetHandle());
  EXPECT_FLOAT_EQ(ValueOf<float>(*g, 99), 49.5f);
  EXPECT_EQ(g->Automation(), 0x02000001);
  EXPECT_EQ(other.GetProgramName(127), u"Last");
  EXPECT_EQ(ValueOf<std::int32_t>(*other.GetParameterByHandle(mode->GetHandle()), 0), 6);

  // The block holds 128 names and 128 values per parameter, one for the single-patch one.
  platform::CArchive ar(bank);
  std::int32_t version = 0, n = 0, handle = 0, names = 0;
  ar >> version >> n;
  // The handles are read only to get past them to the name count.
  for (std::int32_t i = 0; i < n; ++i) ar >> handle;
  ar >> names;
  EXPECT_EQ(names, 128);
}

// The block has no names. Its parameter part is datatype 6, a value count of 1, the float,
// automation code -1 and an empty text. A count of 1 is what a single-patch parameter saves, so
// for a multi-patch one the value is spread over all 128 programs instead of landing in program 0
// alone.
TEST_F(PatchMemoryTest, SinglePatchValueOfABankFillsAMultiPatchParameter) {
  // Bank of version 852174 naming only `gain`, with one value.
  const Bytes block = BlockWriter()
                          .Int(852174)
                          .Int(1)
                          .Int(gain->GetHandle())
                          .Int(0)
                          .Int(6)
                          .Int(1)
                          .Float(3.0f)
                          .Int(-1)
                          .Text(u"")
                          .Take();
  ASSERT_TRUE(manager.LoadPatchMemory(block.data(), block.size(), false));
  for (std::int32_t p = 0; p < 128; ++p) ASSERT_FLOAT_EQ(ValueOf<float>(*gain, p), 3.0f);
}

// A count between 1 and 128 addresses the first programs: 5, 6 and 7 go to programs 0, 1 and 2,
// while 3 to 127 keep their 1. Only a count of exactly 1 fills the rest.
TEST_F(PatchMemoryTest, BankWithFewerValuesChangesOnlyTheProgramsItCarries) {
  for (std::int32_t p = 0; p < 128; ++p) Set(gain, p, 1.0f);
  const Bytes block = BlockWriter()
                          .Int(852174)
                          .Int(1)
                          .Int(gain->GetHandle())
                          .Int(0)
                          .Int(6)
                          .Int(3)
                          .Float(5.0f)
                          .Float(6.0f)
                          .Float(7.0f)
                          .Int(-1)
                          .Text(u"")
                          .Take();
  ASSERT_TRUE(manager.LoadPatchMemory(block.data(), block.size(), false));
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 2), 7.0f);
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 3), 1.0f);
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 127), 1.0f);
}

// This layout is that of 852174 without the automation code and text after each parameter's
// values. The block has nothing to say about automation, so the code set beforehand must survive
// the load.
TEST_F(PatchMemoryTest, Version852173LoadsValuesAndLeavesAutomation) {
  const std::int32_t controller = 0x02000005;
  gain->SetField(patch_field::kAutomation, &controller, 4, 0, -1);
  const Bytes block = BlockWriter()
                          .Int(852173)
                          .Int(2)
                          .Int(gain->GetHandle())
                          .Int(file->GetHandle())
                          .Int(1)
                          .Text(u"Old")
                          .Int(6)
                          .Int(1)
                          .Float(8.0f)
                          .Int(1)
                          .Int(1)
                          .Text(u"x.wav")
                          .Take();
  ASSERT_TRUE(manager.LoadPatchMemory(block.data(), block.size(), true));
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 0), 8.0f);
  EXPECT_EQ(TextOf(file, 0), u"x.wav");
  EXPECT_EQ(gain->Automation(), 0x02000005);
  EXPECT_EQ(manager.GetProgramName(0), u"Old");
}

TEST_F(PatchMemoryTest, Version852172ReadsEnumsAsShortsAndSkipsUnknownParameters) {
  // Old-style index = stored handle for parameters that are not old-style (kind 0).
  wave->SetStoredHandle(11, 0);
  gain->SetStoredHandle(12, 0);
  // After the version come one more integer, the parameter count, the indexes and the names. Each
  // parameter's part then opens with its datatype and value count, which is what allows index 99
  // to be stepped over: datatype 0 with 2 values means two shorts, four bytes, before gain's part
  // begins.
  const Bytes block = BlockWriter()
                          .Int(852172)
                          .Int(0)
                          .Int(3)
                          .Int(11)
                          .Int(99)
                          .Int(12)
                          .Int(2)
                          .Text(u"P1")
                          .Text(u"P2")
                          .Int(0)
                          .Int(2)
                          .Short(0)
                          .Short(3)  // wave: 0 is not in the list
                          .Int(0)
                          .Int(2)
                          .Short(7)
                          .Short(7)  // unknown enum: skipped
                          .Int(6)
                          .Int(2)
                          .Float(1.5f)
                          .Float(2.5f)  // gain
                          .Take();
  ASSERT_TRUE(manager.LoadPatchMemory(block.data(), block.size(), false));
  // The stored 0 is not among 1, 2 and 3, so the first entry's value is used instead. The 3 for
  // the next program is in the list and stays.
  EXPECT_EQ(ValueOf<std::int32_t>(*wave, 0), 1);
  EXPECT_EQ(ValueOf<std::int32_t>(*wave, 1), 3);
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 1), 2.5f);
  EXPECT_EQ(manager.GetProgramName(1), u"P2");
}

// In this version a parameter's part has a value count but no datatype. The width of an unknown
// parameter's values cannot be told, so the start of the next part cannot be found and loading has
// to end there.
TEST_F(PatchMemoryTest, Version852171StopsAtAnUnknownParameterWithTheMessage) {
  ScopedMessageBoxRecorder boxes;
  gain->SetStoredHandle(12, 0);
  file->SetStoredHandle(13, 0);
  const Bytes block = BlockWriter()
                          .Int(852171)
                          .Int(0)
                          .Int(3)
                          .Int(12)
                          .Int(99)
                          .Int(13)
                          .Int(1)
                          .Text(u"One")
                          .Int(1)
                          .Float(4.0f)  // gain
                          .Int(1)
                          .Float(5.0f)  // unknown: the load stops here
                          .Int(1)
                          .Text(u"never.wav")
                          .Take();
  // A load cut short this way still returns true. What was read before the unknown index is kept,
  // so gain is 4, while file comes after it and stays empty.
  EXPECT_TRUE(manager.LoadPatchMemory(block.data(), block.size(), true));
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 0), 4.0f);
  EXPECT_EQ(TextOf(file, 0), u"");
  // Stops the test on failure, because the next line indexes the first box.
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text, u"Parameters could not be loaded (old file version)");
}

TEST_F(PatchMemoryTest, OldStyleBlocksMatchByIndexByListOrderAndByName) {
  // Old-style parameters (kind 1), listed by name: File, Gain.
  gain->SetStoredHandle(20, 1);
  file->SetStoredHandle(21, 1);
  struct Case {
    std::int32_t version;
    Bytes block;
  };
  // All three store values as text, program by program within a parameter. 852170 names its
  // parameters by the indexes 20 and 21. 852154 has only zeros there, so its values must follow
  // the manager's list order, File before Gain. 852218 gives the names themselves. In each case
  // "2.5" must become gain's float in program 1.
  const Case cases[] = {
      {852170, BlockWriter()
                   .Int(852170)
                   .Int(2)
                   .Int(20)
                   .Int(21)
                   .Int(2)
                   .Text(u"a")
                   .Text(u"b")
                   .Text(u"1.5")
                   .Text(u"2.5")
                   .Text(u"f0")
                   .Text(u"f1")
                   .Take()},
      {852154, BlockWriter()
                   .Int(852154)
                   .Int(2)
                   .Int(0)
                   .Int(0)
                   .Int(2)
                   .Text(u"a")
                   .Text(u"b")
                   .Text(u"f0")
                   .Text(u"f1")
                   .Text(u"1.5")
                   .Text(u"2.5")
                   .Take()},
      {852218, BlockWriter()
                   .Int(852218)
                   .Int(2)
                   .Text(u"Gain")
                   .Text(u"File")
                   .Int(2)
                   .Text(u"a")
                   .Text(u"b")
                   .Text(u"1.5")
                   .Text(u"2.5")
                   .Text(u"f0")
                   .Text(u"f1")
                   .Take()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Clears what the previous case loaded, so that a case matching no parameter cannot pass on
    // leftover values.
    Set(gain, 1, 0.0f);
    SetText(file, 0, u"");
    ASSERT_TRUE(manager.LoadPatchMemory(c.block.data(), c.block.size(), false));
    EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 1), 2.5f);
    EXPECT_EQ(TextOf(file, 0), u"f0");
    EXPECT_EQ(manager.GetProgramName(1), u"b");
  }
}

TEST_F(PatchMemoryTest, UnknownVersionIsRefusedChangesNothingAndSaysNothing) {
  ScopedMessageBoxRecorder boxes;
  const Bytes before = manager.SavePatchMemory(false);
  // 852169, 852175 and 852217 lie directly beside versions that are accepted, so a range check
  // that is off by one would let them in.
  for (const std::int32_t version : {0, 852169, 852175, 852217, -1}) {
    const Bytes block = BlockWriter().Int(version).Int(0).Int(0).Int(1).Text(u"X").Take();
    EXPECT_FALSE(manager.LoadPatchMemory(block.data(), block.size(), false)) << version;
  }
  EXPECT_EQ(manager.SavePatchMemory(false), before);
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(PatchMemoryTest, BlockOfAnUnknownHandleIsSkippedAndTheOthersLoad) {
  // The unknown handle's part holds datatype 10, one value, its size of 3 and three bytes, then
  // automation code and text. The load has to consume exactly that much; any other amount would
  // misplace the start of gain's part.
  const Bytes block = BlockWriter()
                          .Int(852174)
                          .Int(2)
                          .Int(123456)
                          .Int(gain->GetHandle())
                          .Int(1)
                          .Text(u"N")
                          .Int(10)
                          .Int(1)
                          .Int(3)
                          .Byte(1)
                          .Byte(2)
                          .Byte(3)
                          .Int(-1)
                          .Text(u"")
                          .Int(6)
                          .Int(1)
                          .Float(6.0f)
                          .Int(-1)
                          .Text(u"")
                          .Take();
  ASSERT_TRUE(manager.LoadPatchMemory(block.data(), block.size(), true));
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 0), 6.0f);
}

TEST_F(PatchMemoryTest, DamagedBlocksAreRefusedWithoutAnyChange) {
  // Non-default contents make a partial write visible when the bank is saved again and compared.
  for (std::int32_t p = 0; p < 128; ++p) Set(gain, p, 2.0f);
  SetText(file, 3, u"keep.wav");
  const Bytes before = manager.SavePatchMemory(false);
  // With the engine present, a message sent before the damage is detected would end up in the
  // queue, which is checked at the end.
  owner.engine = true;

  // Every truncation of a good bank.
  std::vector<Bytes> damaged;
  // Takes lengths 0, 7, 14 and so on, each shorter than the full block, so cuts fall both between
  // fields and inside them.
  for (std::size_t cut = 0; cut < before.size(); cut += 7)
    damaged.emplace_back(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(cut));
  // Counts and sizes that lie.
  const std::int32_t h = gain->GetHandle();
  damaged.push_back(BlockWriter().Int(852174).Int(0x7FFFFFFF).Take());
  damaged.push_back(BlockWriter().Int(852174).Int(-5).Take());
  damaged.push_back(BlockWriter().Int(852174).Int(1).Int(h).Int(-1).Take());
  // Announces 100000 values for gain but holds one float.
  damaged.push_back(
      BlockWriter().Int(852174).Int(1).Int(h).Int(0).Int(6).Int(100000).Float(1).Take());
  // Datatype 3 does not match gain, which is registered with datatype 6.
  damaged.push_back(
      BlockWriter().Int(852174).Int(1).Int(h).Int(0).Int(3).Int(1).Int(0).Int(-1).Text(u"").Take());
  // Here the false size belongs to a handle the manager does not know, so lengths must be checked
  // on the skipping path too.
  damaged.push_back(
      BlockWriter().Int(852174).Int(1).Int(999).Int(0).Int(10).Int(1).Int(0x40000000).Take());
  // The older layouts need the same checks: 50000 shorts are announced and one follows, and the
  // next block claims 0x10000000 names.
  damaged.push_back(
      BlockWriter().Int(852172).Int(0).Int(1).Int(7).Int(0).Int(0).Int(50000).Short(1).Take());
  damaged.push_back(BlockWriter().Int(852154).Int(3).Int(0).Int(0).Int(0).Int(0x10000000).Take());

  for (const Bytes& block : damaged) {
    EXPECT_FALSE(manager.LoadPatchMemory(block.data(), block.size(), false)) << block.size();
    // Stops at the first difference, since every later comparison would start from a bank that has
    // already changed.
    ASSERT_EQ(manager.SavePatchMemory(false), before);
  }
  EXPECT_TRUE(owner.TakeMessages().empty());
  EXPECT_FALSE(manager.LoadPatchMemory(nullptr, 12, true));
}

TEST_F(PatchMemoryTest, LoadedValuesReachTheDspTwinMarkedAsNotAutomation) {
  Set(gain, 0, 1.25f);
  const Bytes preset = manager.SavePatchMemory(true);
  // Moves the value away from the saved 1.25, so that the load has a change to pass on.
  Set(gain, 0, 0.0f);
  owner.engine = true;
  ASSERT_TRUE(manager.LoadPatchMemory(preset.data(), preset.size(), true));
  const auto sent = owner.TakeMessages();
  std::int32_t gainValues = 0, gainCodes = 0;
  for (const auto& m : sent) {
    // The preset carries the other persistent parameters as well, and their messages are not
    // counted.
    if (m.handle != gain->GetHandle()) continue;
    if (m.id == kMsgPatchValue) {
      ++gainValues;
      EXPECT_EQ(m.payload[0], 1);  // no-automation flag
    }
    if (m.id == kMsgControllerId || m.id == kMsgControllerSysex) ++gainCodes;
  }
  EXPECT_EQ(gainValues, 1);
  // The controller id and the sysex text travel as separate messages, and both are counted here.
  EXPECT_EQ(gainCodes, 2);
  EXPECT_GE(owner.displayUpdates, 1);
}

TEST_F(PatchMemoryTest, ChunkFromAnotherThreadWaitsForTheGuiThreadToReachTheEngine) {
  Set(gain, 4, 3.5f);
  const Bytes bank = manager.SavePatchMemory(false);
  Set(gain, 4, 0.0f);
  owner.engine = true;
  // The owner now returns no queue although an engine exists, as it would for a caller that may
  // not write to it.
  owner.otherThread = true;
  ASSERT_TRUE(manager.LoadPatchMemory(bank.data(), bank.size(), false));
  // Only the sending is put off; the editor-side value is in place as soon as the load returns.
  EXPECT_FLOAT_EQ(ValueOf<float>(*gain, 4), 3.5f);
  EXPECT_TRUE(manager.HasPendingDspValues());
  manager.SendPendingValuesToDsp();  // still not the writer: nothing
  owner.otherThread = false;
  EXPECT_TRUE(owner.TakeMessages().empty());

  manager.SendPendingValuesToDsp();
  EXPECT_FALSE(manager.HasPendingDspValues());
  std::int32_t gainValues = 0;
  for (const auto& m : owner.TakeMessages()) {
    if (m.handle != gain->GetHandle() || m.id != kMsgPatchValue) continue;
    ++gainValues;
    EXPECT_EQ(m.payload[0], 1);
  }
  // A bank load leaves one value per program to send, hence 128 for gain.
  EXPECT_EQ(gainValues, 128);
  // The previous call used up the pending values, so a repeat must not send them twice.
  manager.SendPendingValuesToDsp();
  EXPECT_TRUE(owner.TakeMessages().empty());
}

}  // namespace
}  // namespace quillon::test
