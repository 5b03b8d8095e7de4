#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "engine/master/LookupTable.h"
#include "engine/module/DspFactory.h"
#include "engine/master/SharedTable.h"
#include "engine/module/MpBlob.h"
#include "engine/module/PlugConnection.h"
#include "engine/text/FourCC.h"
#include "tests/engine/core/ProbeModule.h"

namespace quillon::test {
namespace {

// The module processes, and handles events, in this order.
struct Step {
  char what;  // 'p' process, 'e' event
  std::int64_t at;
  std::int32_t count;
  bool operator==(const Step&) const = default;
};

TEST(ModuleBase, EventsSplitTheSubBlockAndAnEventAtItsEndWaits) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  std::vector<Step> steps;
  m.onProcess = [&](ProbeModule& p, std::int32_t, std::int32_t n) {
    steps.push_back({'p', p.Clock(), n});
  };
  m.onEvent = [&](ProbeModule&, const TimedEvent& e) {
    if (e.type != kEventOpen) steps.push_back({'e', e.time, 0});
  };
  fx.engine.Process(96);
  EXPECT_EQ(steps, (std::vector<Step>{{'p', 0, 96}}));  // no event: one call

  steps.clear();
  for (std::int64_t t : {96, 130, 192}) m.AddEvent(fx.engine.Events().Make(t, 50));
  fx.engine.Process(96);
  EXPECT_EQ(steps, (std::vector<Step>{{'e', 96, 0}, {'p', 96, 34}, {'e', 130, 0}, {'p', 130, 62}}));
  steps.clear();
  fx.engine.Process(96);
  EXPECT_EQ(steps.front(), (Step{'e', 192, 0}));
}

// The run list calls a module's process function itself when the module's class keeps the base's
// Process: the sub-block is cut at events exactly as through Process.
TEST(ModuleBase, ADirectlyRunModuleSplitsItsSubBlockAtEventsAsProcessDoes) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  m.AllowDirectRun<ProbeModule>();
  ASSERT_TRUE(m.RunsDirect());
  fx.engine.Process(96);
  for (std::int64_t t : {96, 130, 192}) m.AddEvent(fx.engine.Events().Make(t, 50));
  m.calls.clear();
  fx.engine.Process(96);
  EXPECT_EQ(m.handled, (std::vector<HandledEvent>{{96, 50, 0}, {130, 50, 0}}));
  EXPECT_EQ(m.calls, (std::vector<ProcessCall>{{0, 34, 96}, {34, 62, 130}}));
  EXPECT_EQ(m.Clock(), 192);
}

// A class that overrides Process is always called through it: made by the factory or cloned.
TEST(ModuleBase, AClassWithItsOwnProcessIsNeverRunDirectly) {
  struct OwnProcess : ProbeModule {
    ug_base* Create() override { return new OwnProcess; }
    void Process(std::int32_t offset, std::int32_t count) override {
      ++own;
      ug_base::Process(offset, count);
    }
    std::int32_t own = 0;
  };
  std::unique_ptr<ug_base> plain(CreateDsp<ProbeModule>());
  EXPECT_TRUE(plain->RunsDirect());
  EngineFixture fx;
  auto& made =
      fx.Adopt(std::unique_ptr<OwnProcess>(static_cast<OwnProcess*>(CreateDsp<OwnProcess>())));
  auto& clone = fx.Adopt(std::unique_ptr<OwnProcess>(static_cast<OwnProcess*>(made.Create())));
  made.CopyTo(clone);
  EXPECT_FALSE(made.RunsDirect());
  EXPECT_FALSE(clone.RunsDirect());
  made.SetSortOrder(1);
  clone.SetSortOrder(2);
  made.Open();
  clone.Open();
  fx.engine.Process(96);
  EXPECT_EQ(made.own, 1);
  EXPECT_EQ(clone.own, 1);
  EXPECT_EQ(clone.calls, (std::vector<ProcessCall>{{0, 96, 0}}));
}

// A module woken behind the walk starts at the next sub-block; an event dated inside the sub-block
// it missed is taken at once instead of stalling the module.
TEST(ModuleBase, EventDatedBeforeTheWokenModulesClockIsHandledFirst) {
  EngineFixture fx;
  ProbeModule& sleeper = fx.AddProbe(40);
  ProbeModule& poster = fx.AddProbe(30);
  fx.engine.Process(96);
  fx.engine.SuspendModule(&sleeper);
  sleeper.SetSleeping(true);
  std::int64_t clockAtEvent = -1;
  sleeper.onEvent = [&](ProbeModule& p, const TimedEvent&) { clockAtEvent = p.Clock(); };
  poster.onProcess = [&](ProbeModule& p, std::int32_t, std::int32_t) {
    sleeper.AddEvent(fx.engine.Events().Make(p.Clock() + 4, 50));
    poster.onProcess = nullptr;
  };
  sleeper.calls.clear();
  fx.engine.Process(96);
  EXPECT_TRUE(sleeper.calls.empty());
  fx.engine.Process(96);
  EXPECT_EQ(sleeper.handled, (std::vector<HandledEvent>{{100, 50, 0}}));
  EXPECT_EQ(clockAtEvent, 192);
  EXPECT_EQ(sleeper.calls, (std::vector<ProcessCall>{{0, 96, 192}}));
}

TEST(ModuleBase, PinValuesOfASampleAreInPlaceBeforeItsMidiIsHandled) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  UPlug* a = m.AddPin(kDirIn, kDtFloat);
  UPlug* b = m.AddPin(kDirIn, kDtInt);
  m.AddPin(kDirIn, kDtMidi);
  float seenA = 0;
  std::int32_t seenB = 0;
  m.onEvent = [&](ProbeModule&, const TimedEvent& e) {
    if (e.type != UET_EVENT_MIDI) return;
    seenA = *static_cast<float*>(a->valueHolder);
    seenB = *static_cast<std::int32_t*>(b->valueHolder);
  };
  const unsigned char noteOn[3] = {0x90, 60, 100};
  const float va = 0.25f;
  const std::int32_t vb = 42;
  m.QueueDataEvent(10, 2, kDtMidi, noteOn, 3);
  m.QueueDataEvent(10, 1, kDtInt, &vb, 4);
  m.QueueDataEvent(10, 0, kDtFloat, &va, 4);
  fx.engine.Process(96);
  EXPECT_EQ(seenA, 0.25f);
  EXPECT_EQ(seenB, 42);
  EXPECT_EQ(m.states, (std::vector<StateChange>{{10, 0, kStateOneOff}, {10, 1, kStateOneOff}}));
  EXPECT_EQ(a->streamState, kStateStatic);
}

// A module whose output is a ramp of its clock until it calls OutputsGoingStatic.
class RampModule : public ProbeModule {
 public:
  RampModule() { SetProcessFunction(&RampModule::Ramp); }
  void Ramp(std::int32_t offset, std::int32_t count) {
    ++realCalls;
    realSamples += count;
    float* out = Plug(0)->GetSamplePtr();
    for (std::int32_t i = 0; i < count; ++i) out[offset + i] = static_cast<float>(Clock() + i);
    if (goStatic) OutputsGoingStatic();
  }
  int realCalls = 0;
  int realSamples = 0;
  bool goStatic = false;
};

TEST(ModuleBase, StaticOutputWritesOneRealSampleThenABlockOfCopiesThenSleeps) {
  EngineFixture fx(96);
  RampModule& m = fx.Adopt(std::make_unique<RampModule>());
  m.AddPin(kDirOut, kDtAudio);
  m.SetSortOrder(1);
  m.Open();
  m.goStatic = true;
  fx.engine.Process(96);  // ramp 0..95, then static
  m.goStatic = false;
  m.realSamples = 0;
  fx.engine.Process(96);  // 1 real sample (96) and 95 copies
  EXPECT_EQ(m.realSamples, 1);
  EXPECT_EQ(m.StaticCountdown(), 1);
  fx.engine.Process(96);  // the 96th copy
  EXPECT_EQ(m.StaticCountdown(), 0);
  EXPECT_TRUE(m.IsInRunList());
  fx.engine.Process(96);  // asleep at its next call, no event pending
  EXPECT_TRUE(m.IsSleeping());
  EXPECT_FALSE(m.IsInRunList());
  const float* out = m.Plug(0)->GetSamplePtr();
  for (int i = 0; i < 96; ++i) ASSERT_EQ(out[i], 96.0f) << i;
  EXPECT_EQ(m.realSamples, 1);

  // An event wakes it; its process function is unchanged, so it sleeps again afterwards.
  m.AddEvent(fx.engine.Events().Make(fx.engine.SampleClock() + 10, 50));
  EXPECT_FALSE(m.IsSleeping());
  fx.engine.Process(96);
  EXPECT_EQ(m.handled.back().time, 394);
  fx.engine.Process(96);
  EXPECT_TRUE(m.IsSleeping());
  EXPECT_EQ(m.realSamples, 1);
}

TEST(ModuleBase, StaticFillAtBufferStartCopiesTheLastSampleOfTheBlock) {
  EngineFixture fx(96);
  ProbeModule& m = fx.AddProbe(1);
  float* out = m.AddPin(kDirOut, kDtAudio)->GetSamplePtr();
  for (int i = 0; i < 96; ++i) out[i] = static_cast<float>(i);
  m.OutputsGoingStatic();
  m.FillStaticOutputs(0, 4);
  EXPECT_EQ(std::vector<float>(out, out + 5), (std::vector<float>{95, 95, 95, 95, 4}));
  m.FillStaticOutputs(10, 2);
  EXPECT_EQ(out[10], 9.0f);
  EXPECT_EQ(out[11], 9.0f);
}

TEST(ModuleBase, SuspendAndResume) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  const auto flags = m.Flags();
  m.Resume();  // not suspended: nothing
  EXPECT_EQ(m.Flags(), flags);
  EXPECT_TRUE(m.IsInRunList());

  m.Suspend(0);
  EXPECT_TRUE(m.IsSuspended());
  EXPECT_FALSE(m.IsInRunList());
  m.Resume();
  EXPECT_FALSE(m.IsSuspended());
  EXPECT_TRUE(m.IsInRunList());

  m.AddFlags(DspFlag::neverSuspend);
  m.Suspend(0);
  EXPECT_FALSE(m.IsSuspended());
  EXPECT_TRUE(m.IsInRunList());
}

// A suspended module (its voice is off) holds no pool event for its pins however many values
// arrive: the pin takes the latest at once, and the module hears of it once it resumes.
TEST(ModuleBase, ASuspendedModuleTakesTheLatestValueWithoutHoldingEvents) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  fx.engine.Process(96);  // the open event is handled
  // The pins' own value holders.
  const float& value = *static_cast<float*>(m.AddPin(kDirIn, kDtFloat)->valueHolder);
  const auto& text = *static_cast<std::u16string*>(m.AddPin(kDirIn, kDtText)->valueHolder);
  const float before = 9.0f;
  m.QueueDataEvent(96, 0, kDtFloat, &before, 4);  // queued before the voice went off
  m.Suspend(96);
  const std::int32_t free = fx.engine.Events().FreeEvents();
  for (float v : {1.0f, 2.0f, 3.0f}) m.QueueDataEvent(100, 0, kDtFloat, &v, 4);
  const std::u16string longText(3000, u'z');
  m.QueueDataEvent(101, 1, kDtText, longText.data(), 6000);
  EXPECT_FALSE(m.HasEvents());
  EXPECT_EQ(fx.engine.Events().FreeEvents(), free + 1) << "the older queued value went back";
  EXPECT_EQ(value, 3.0f);
  EXPECT_EQ(text, longText);

  m.Resume();
  fx.engine.Process(96);
  EXPECT_EQ(value, 3.0f) << "the kept value is not overwritten when its event is handled";
  const std::vector<StateChange> expected = {{100, 0, kStateOneOff}, {101, 1, kStateOneOff}};
  EXPECT_EQ(m.states, expected);
  EXPECT_EQ(fx.engine.Events().Failures(), 0);
}

// With the event pool empty a value is taken at once and a stream change kept on the pin; the
// module stays awake, and both reach it at the first processing that finds room again. Nothing
// kept is dropped by a later failure.
TEST(ModuleBase, APinEventThePoolCannotGiveArrivesOnceThereIsRoom) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  UPlug* source = fx.AddProbe(2).AddPin(kDirOut, kDtAudio);
  fx.engine.Process(96);  // the open events are handled
  const float& value = *static_cast<float*>(m.AddPin(kDirIn, kDtFloat)->valueHolder);
  UPlug* audioIn = m.AddPin(kDirIn, kDtAudio);
  PlugConnection::Join(source, audioIn);
  std::vector<TimedEvent*> held;
  while (TimedEvent* e = fx.engine.Events().Make(0, kEventTimedCall)) held.push_back(e);

  const float v = 5.0f;
  m.QueueDataEvent(96, 0, kDtFloat, &v, 4);
  source->TransmitState(100, kStateStreaming);
  EXPECT_EQ(value, 5.0f);
  EXPECT_FALSE(m.HasEvents());
  fx.engine.Process(96);  // still no room: kept
  EXPECT_TRUE(m.states.empty());
  for (TimedEvent* e : held) EventPool::Release(e);
  fx.engine.Process(96);
  const std::vector<StateChange> expected = {{96, 0, kStateOneOff}, {100, 1, kStateStreaming}};
  EXPECT_EQ(m.states, expected);
  EXPECT_EQ(value, 5.0f);
}

// A state kept for want of room is older than one the pin gets once there is room again: the
// newer one is not replaced when the kept one is queued (a filter would never learn that its
// input streams).
TEST(ModuleBase, AStateKeptForWantOfRoomNeverReplacesANewerOne) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  UPlug* source = fx.AddProbe(2).AddPin(kDirOut, kDtAudio);
  fx.engine.Process(96);  // the open events are handled
  PlugConnection::Join(source, m.AddPin(kDirIn, kDtAudio));
  std::vector<TimedEvent*> held;
  while (TimedEvent* e = fx.engine.Events().Make(0, kEventTimedCall)) held.push_back(e);
  source->TransmitState(100, kStateOneOff);  // kept on the pin
  for (TimedEvent* e : held) EventPool::Release(e);
  source->TransmitState(100, kStateStreaming);  // queued
  fx.engine.Process(96);
  const std::vector<StateChange> expected = {{100, 0, kStateStreaming}};
  EXPECT_EQ(m.states, expected);
  EXPECT_EQ(m.Plug(0)->streamState, kStateStreaming);
}

// Two sizes that sum past the int range must not wrap into a small (or negative) value: the
// value is dropped as too large, never queued with a bogus length.
TEST(ModuleBase, ADataEventWhoseSizesOverflowIsDropped) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  m.AddPin(kDirIn, kDtMidi);
  m.ClearEvents();
  const char byte = 0;
  const std::int64_t failuresBefore = fx.engine.Events().Failures();
  m.QueueDataEvent(5, 0, kDtMidi, &byte, std::numeric_limits<std::int32_t>::max(), &byte,
                   std::numeric_limits<std::int32_t>::max());
  EXPECT_FALSE(m.HasEvents());
  EXPECT_EQ(fx.engine.Events().Failures(), failuresBefore + 1);
}

// Each datatype's value sent from an output reaches the wired input as the same value.
TEST(ModuleBase, PinValuesTravelByDatatype) {
  EngineFixture fx;
  ProbeModule& src = fx.AddProbe(2);
  ProbeModule& dst = fx.AddProbe(1);
  struct Case {
    std::int32_t datatype;
    std::function<void(void*)> set;
    std::function<bool(const void*)> arrived;
  };
  const std::u16string longText = u"a text longer than four bytes";
  const unsigned char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Case cases[] = {
      {kDtEnum, [](void* h) { *static_cast<std::int16_t*>(h) = -3; },
       [](const void* h) { return *static_cast<const std::int16_t*>(h) == -3; }},
      {kDtText, [&](void* h) { *static_cast<std::u16string*>(h) = longText; },
       [&](const void* h) { return *static_cast<const std::u16string*>(h) == longText; }},
      {kDtText, [](void* h) { *static_cast<std::u16string*>(h) = u"ab"; },
       [](const void* h) { return *static_cast<const std::u16string*>(h) == u"ab"; }},
      {kDtDouble, [](void* h) { *static_cast<double*>(h) = 3.25; },
       [](const void* h) { return *static_cast<const double*>(h) == 3.25; }},
      {kDtBool, [](void* h) { *static_cast<bool*>(h) = true; },
       [](const void* h) { return *static_cast<const bool*>(h); }},
      {kDtFloat, [](void* h) { *static_cast<float*>(h) = 1.5f; },
       [](const void* h) { return *static_cast<const float*>(h) == 1.5f; }},
      {kDtInt, [](void* h) { *static_cast<std::int32_t*>(h) = -5; },
       [](const void* h) { return *static_cast<const std::int32_t*>(h) == -5; }},
      {kDtBlob, [&](void* h) { static_cast<MpBlob*>(h)->Assign(bytes, 10); },
       [&](const void* h) { return *static_cast<const MpBlob*>(h) == MpBlob(bytes, 10); }},
  };
  for (const auto& c : cases) {
    UPlug* out = src.AddPin(kDirOut, c.datatype);
    UPlug* in = dst.AddPin(kDirIn, c.datatype);
    dst.Connect(out, in);
    c.set(out->valueHolder);
    src.SendPinValue(fx.engine.SampleClock() + 5, out);
    fx.engine.Process(96);
    EXPECT_TRUE(c.arrived(in->valueHolder)) << "datatype " << c.datatype;
  }
}

TEST(ModuleBase, MessageBoxRequestCarriesNameTextAndFlags) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  NamedModuleType type(u"Osc", ModuleFlags());
  m.SetModuleInfo(&type);
  // A text whole, and one in pieces (the audio thread's way of naming a file without a string).
  m.MessageBoxToGui(u"boom", 0x30);
  m.MessageBoxToGui({u"Can't open ", u"a.wav", u"", u"."}, 0x10);
  const auto messages = fx.shell.TakeGuiMessages();
  ASSERT_EQ(messages.size(), 2u);
  const std::pair<std::u16string, std::int32_t> expected[] = {{u"Osc : boom", 0x30},
                                                              {u"Osc : Can't open a.wav.", 0x10}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& [text, type] = expected[i];
    EXPECT_EQ(messages[i].handle, -4);
    EXPECT_EQ(messages[i].id, MakeFourCC("mbox"));
    ASSERT_EQ(messages[i].payload.size(), 2 * text.size() + 8);
    std::int32_t count = 0, flags = 0;
    std::memcpy(&count, messages[i].payload.data(), 4);
    std::u16string got(text.size(), u'\0');
    std::memcpy(got.data(), messages[i].payload.data() + 4, 2 * text.size());
    std::memcpy(&flags, messages[i].payload.data() + 4 + 2 * text.size(), 4);
    EXPECT_EQ(count, static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(got, text);
    EXPECT_EQ(flags, type);
  }

  fx.engine.RegisterHandle(&m, 12);
  m.SendRefreshToGui();
  const auto refresh = fx.shell.TakeGuiMessages();
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_EQ(refresh[0].handle, 12);
  EXPECT_EQ(refresh[0].id, MakeFourCC("refr"));
  EXPECT_EQ(m.ModuleName(true), u"Osc[12]");
}

TEST(ModuleBase, GuiNotifyReachesTheModuleAndItsLaterClonesAtSubBlockEnd) {
  EngineFixture fx;
  ProbeModule& proto = fx.AddProbe(2);
  ProbeModule& clone = fx.AddProbe(1);
  proto.SetNextClone(&clone);
  clone.SetCloneRoot(&proto);
  fx.engine.RegisterHandle(&proto, 5);
  proto.onProcess = [&](ProbeModule&, std::int32_t, std::int32_t) {
    if (proto.Clock() == 96) fx.engine.PumpGuiMessages();
  };
  std::vector<std::uint8_t> noti = {3, 0, 0, 0, 9, 0, 0, 0};
  fx.shell.PostToDsp(5, kMsgNotify, noti);
  fx.engine.Process(192);
  fx.engine.Process(96);
  const std::vector<HandledEvent> expected = {{192, UET_UI_NOTIFY, 3}};
  EXPECT_EQ(proto.handled, expected);
  EXPECT_EQ(clone.handled, expected);
}

TEST(ModuleBase, SineCInterpolationTableRowsSumToOneAndFollowTheWindowedSinc) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  SharedTable held, again;
  ASSERT_NE(m.GetSineCTable(held), nullptr);
  const LookupTable* t = held.Table();
  EXPECT_EQ(t->GetSize(), 320);
  EXPECT_TRUE(t->IsInitialised());
  EXPECT_FALSE(held.IsPrivate());
  m.GetSineCTable(again);
  EXPECT_EQ(again.Table(), t);
  // Row 0 is the unit impulse at entry 3 (every other tap lands on a zero of the sinc).
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(t->GetValue(k), k == 3 ? 1.0 : 0.0, 1e-12) << k;
  for (int row = 0; row < 33; ++row) {
    double sum = 0;
    for (int k = 0; k < 8; ++k) sum += t->GetValue(row * 8 + k);
    EXPECT_NEAR(sum, 1.0, 1e-6) << row;
  }
  // Row 16, half way between samples: taps 3 and 4 are equal (x = 16 and -16) by symmetry.
  EXPECT_FLOAT_EQ(t->GetValue(16 * 8 + 3), t->GetValue(16 * 8 + 4));
  const double tap = std::pow(std::cos(std::numbers::pi / 16), 2) * 2 / std::numbers::pi;
  double rowSum = 0;
  for (int k = 0; k < 8; ++k) {
    const int x = 16 + 32 * (k - 4);
    const double a = std::numbers::pi * x / 32;
    rowSum += std::pow(std::cos(std::numbers::pi * x / 256), 2) * std::sin(a) / a;
  }
  EXPECT_NEAR(t->GetValue(16 * 8 + 3), tap / rowSum, 1e-6);
}

TEST(ModuleBase, SharedMemoryIsInitialisedByItsFirstUserOnly) {
  EngineFixture fx;
  ProbeModule& a = fx.AddProbe(1);
  void* data = nullptr;
  bool first = false;
  EXPECT_EQ(a.AllocateSharedMemory(u"module-test memory", &data, 44100, 10, &first, true), 0);
  EXPECT_TRUE(first);
  ASSERT_NE(data, nullptr);
  void* again = nullptr;
  EXPECT_EQ(a.AllocateSharedMemory(u"module-test memory", &again, 44100, 10, &first, true), 0);
  EXPECT_FALSE(first);
  EXPECT_EQ(again, data);
  EXPECT_EQ(a.AllocateSharedMemory(u"module-test none", &again, 44100, 0, &first, true), -1);
  EXPECT_EQ(again, nullptr);
}

TEST(LookupTable, TinyValuesAreStoredAsZero) {
  ULookup t;
  t.SetSize(3);
  t.SetValue(0, 1e-25f);
  t.SetValue(1, -1e-19f);
  t.SetValue(2, 0.5f);
  EXPECT_EQ(t.GetValue(0), 0.0f);
  EXPECT_EQ(t.GetValue(1), -1e-19f);
  EXPECT_EQ(t.GetValue(2), 0.5f);
  t.SetSize(-1);  // a failed allocation leaves the old size
  EXPECT_EQ(t.GetSize(), 3);
}

}  // namespace
}  // namespace quillon::test
