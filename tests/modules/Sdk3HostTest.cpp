// ug_plugin3, the host of a newer-SDK DSP part, under a real engine (the module bench): the events
// handed over in place, the buffers, the base's share of events, the services of IMpHost, "sdk"
// messages both ways and parts that fail. The part is compiled in and records what it sees.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/events/TimedEvent.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/sdk3/MpPinIterator.h"
#include "engine/sdk3/ug_plugin3.h"
#include "registry/ModuleFactory.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace sdk3_host {

using namespace qnsdk;

// The pins' positions in the XML that SetUp registers, which are also the pin ids the part sees.
constexpr std::int32_t kIn = 0, kOut = 1, kMidi = 2;

struct SeenEvent {
  std::int32_t delta, type, pin;
  std::vector<std::uint8_t> bytes;
};

struct SeenMessage {
  std::int32_t id;
  std::vector<std::uint8_t> bytes;
};

// A DSP part that records its calls; `onProcess` lets a test call the host from inside.
class RecordingPart final : public IMpPlugin {
 public:
  // The parts now alive, in the order they were made. It is static and so outlives a test; the
  // destructor takes each part out, which keeps the parts of an earlier test from being found
  // here.
  static inline std::vector<RecordingPart*> made;
  static inline std::int32_t live = 0;
  // What open() returns for every part. A test changes it before it makes the bench, and SetUp
  // sets it back to kMpOk.
  static inline std::int32_t openResult = kMpOk;

  explicit RecordingPart(IMpHost* host) : host(host) {
    made.push_back(this);
    ++live;
  }
  ~RecordingPart() {
    --live;
    std::erase(made, this);
  }
  std::int32_t queryInterface(const MpGuid& iid, void** object) override {
    *object = nullptr;
    if (!(iid == kIidMpPlugin || iid == kIidMpUnknown)) return kMpNoSupport;
    *object = static_cast<IMpPlugin*>(this);
    addRef();
    return kMpOk;
  }
  std::int32_t addRef() override { return ++references_; }
  // The last release deletes the part, so 0 is returned as a constant: the member can no longer be
  // read.
  std::int32_t release() override {
    if (--references_ > 0) return references_;
    delete this;
    return 0;
  }
  std::int32_t open() override { return openResult; }
  std::int32_t setBuffer(std::int32_t pinId, float* buffer) override {
    buffers.emplace_back(pinId, buffer);
    return kMpOk;
  }
  // Adds one entry to calls per call, even when no event is due, so the size of calls is the
  // number of calls. onProcess runs last and so finds the current call already recorded.
  std::int32_t process(std::int32_t count, const MpEvent* events) override {
    calls.push_back({});
    nullLists += events == nullptr;
    for (const MpEvent* e = events; e; e = e->next) {
      // Data of up to 4 bytes lies in parm3 itself and longer data behind extraData: {0x90, 60,
      // 100} has parm2 = 3 and is read from parm3, a message of 7 bytes from extraData.
      const char* data = e->parm2 > 4 ? e->extraData : reinterpret_cast<const char*>(&e->parm3);
      // parm2 is taken as a byte count only for these two types; for others size is 0, so the
      // pointer is not read and no bytes are kept.
      const std::int32_t size = e->eventType == 100 || e->eventType == 103 ? e->parm2 : 0;
      calls.back().push_back(
          {e->timeDelta, e->eventType, e->parm1, std::vector<std::uint8_t>(data, data + size)});
    }
    if (onProcess) onProcess(*this, count);
    return kMpOk;
  }
  std::int32_t receiveMessageFromGui(std::int32_t id, std::int32_t size,
                                     const void* data) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    messages.push_back({id, std::vector<std::uint8_t>(bytes, bytes + size)});
    return kMpOk;
  }

  IMpHost* host;
  std::vector<std::vector<SeenEvent>> calls;
  std::int32_t nullLists = 0;
  std::vector<std::pair<std::int32_t, float*>> buffers;
  std::vector<SeenMessage> messages;
  std::function<void(RecordingPart&, std::int32_t)> onProcess;

 private:
  std::int32_t references_ = 0;
};

// Registers the type Rec in a registry of its own, with a factory that makes RecordingPart
// objects. Wrapper() builds the host module with its plugs, and Bench() puts it under an engine
// and sets part_. The bench takes over the module, so part_ may be used only while the bench
// lives.
class Sdk3Host : public testing::Test {
 protected:
  void SetUp() override {
    RecordingPart::openResult = kMpOk;
    registry_.RegisterXml(
        "<PluginList><Plugin id='Rec' name='Recorder'><Audio>"
        "<Pin id='0' name='In' datatype='float' rate='audio'/>"
        "<Pin id='1' name='Out' direction='out' datatype='float' rate='audio'/>"
        "<Pin id='2' name='MIDI' datatype='midi'/>"
        "</Audio></Plugin></PluginList>");
    registry_.RegisterSdkDspFactory(u"Rec", [](IMpUnknown* host) -> IMpUnknown* {
      void* found = nullptr;
      host->queryInterface(kIidMpHost, &found);
      return found ? new RecordingPart(static_cast<IMpHost*>(found)) : nullptr;
    });
  }
  std::unique_ptr<ug_base> Wrapper() {
    std::unique_ptr<ug_base> made(registry_.CreateDspObject(u"Rec"));
    EXPECT_NE(dynamic_cast<ug_plugin3*>(made.get()), nullptr);
    if (made) made->CreatePlugsFromModuleInfo();
    return made;
  }
  std::unique_ptr<ModuleBench> Bench(ModuleBench::Options options = {}) {
    auto bench = std::make_unique<ModuleBench>(Wrapper(), options);
    // Taken right after the bench is built, so the part must exist by then. With two voices it is
    // the part made first.
    part_ = RecordingPart::made.front();
    return bench;
  }
  ug_plugin3& Host(ModuleBench& bench) { return dynamic_cast<ug_plugin3&>(bench.Module()); }

  ScopedMessageBoxRecorder boxes_;
  ModuleFactory registry_;
  RecordingPart* part_ = nullptr;
};

// Offsets are taken from timeDelta, so fields before it do not matter, but one added or moved
// between timeDelta and link would shift what the part reads through its MpEvent pointer.
TEST(Sdk3HostEvents, ATimedEventCarriesAnMpEventLaidOutAsTheSdkGivesIt) {
  TimedEvent e;
  const auto* base = reinterpret_cast<const char*>(&e.timeDelta);
  const auto at = [&](const void* field) { return reinterpret_cast<const char*>(field) - base; };
  EXPECT_EQ(at(&e.type), offsetof(MpEvent, eventType));
  EXPECT_EQ(at(&e.parm1), offsetof(MpEvent, parm1));
  EXPECT_EQ(at(&e.parm3), offsetof(MpEvent, parm3));
  EXPECT_EQ(at(&e.parm4), offsetof(MpEvent, parm4));
  EXPECT_EQ(at(&e.extraData), offsetof(MpEvent, extraData));
  EXPECT_EQ(at(&e.link), offsetof(MpEvent, next));
}

TEST_F(Sdk3Host, EventsReachThePartInPlaceAtTheirSamplesAndNotBeforeTheyAreDue) {
  auto bench = Bench();
  // The first run delivers the start event, which the exact counts below do not include.
  bench->Run(96);
  ASSERT_FALSE(part_->calls.empty());
  ASSERT_FALSE(part_->calls[0].empty());
  EXPECT_EQ(part_->calls[0][0].type, kMpEventStart) << "the first call begins with the start";
  EXPECT_EQ(part_->calls[0][0].delta, 0);

  // One message inside the next block, one exactly at its end, one long value.
  const std::int64_t start = bench->Clock();
  bench->SendMidi(kMidi, {0x90, 60, 100}, start + 10);
  bench->SendMidi(kMidi, {0x80, 60, 0}, start + 96);
  // Sent last but due before the message at start + 96, so it must arrive second: events are
  // ordered by time, not by sending. Its 7 bytes do not fit in parm3.
  bench->SendMidi(kMidi, {0xF0, 1, 2, 3, 4, 5, 0xF7}, start + 20);
  part_->calls.clear();
  bench->Run(96);
  ASSERT_EQ(part_->calls.size(), 1u);
  std::vector<SeenEvent> midi;
  for (const SeenEvent& e : part_->calls[0])
    if (e.type == kMpEventMidi) midi.push_back(e);
  ASSERT_EQ(midi.size(), 2u) << "the message due at the end waits";
  EXPECT_EQ(midi[0].delta, 10);
  EXPECT_EQ(midi[0].pin, kMidi);
  EXPECT_EQ(midi[0].bytes, (std::vector<std::uint8_t>{0x90, 60, 100}));
  EXPECT_EQ(midi[1].delta, 20);
  EXPECT_EQ(midi[1].bytes, (std::vector<std::uint8_t>{0xF0, 1, 2, 3, 4, 5, 0xF7}));

  part_->calls.clear();
  bench->Run(96);
  ASSERT_FALSE(part_->calls.empty());
  // The block that ended at start + 96 did not include that sample, so the event falls on offset 0
  // of this one.
  ASSERT_EQ(part_->calls[0].size(), 1u);
  EXPECT_EQ(part_->calls[0][0].delta, 0) << "delivered at the start of the next call";

  const std::int32_t before = part_->nullLists;
  bench->Run(96);
  EXPECT_GT(part_->nullLists, before) << "a call with nothing due passes no list";
}

TEST_F(Sdk3Host, VoiceAndNotifyEventsAreHandledByTheBaseAndSeenByThePart) {
  auto bench = Bench();
  bench->Run(96);
  ug_base& host = bench->Module();
  const std::int64_t t = bench->Clock() + 5;
  // The last argument is the voice: 3 and 4 are what the bench must list as suspended.
  TimedEvent* suspend = host.Events().Make(t, UET_SUSPEND, 0, 0, 3);
  TimedEvent* deactivate = host.Events().Make(t + 1, UET_DEACTIVATE_VOICE, 0, 0, 4);
  host.AddEvent(suspend);
  host.AddEvent(deactivate);
  part_->calls.clear();
  bench->Run(96);
  EXPECT_EQ(bench->SuspendedVoices(), (std::vector<std::int32_t>{3, 4}));
  // Types are gathered over all calls, so the test holds whether or not the host splits the block
  // between samples 5 and 6.
  std::vector<std::int32_t> types;
  for (const auto& call : part_->calls)
    for (const SeenEvent& e : call) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<std::int32_t>{UET_SUSPEND, UET_DEACTIVATE_VOICE}));
}

TEST_F(Sdk3Host, BuffersAreAnnouncedAgainOnlyWhenTheOffsetChanges) {
  auto bench = Bench();
  bench->Run(96);
  ASSERT_EQ(part_->buffers.size(), 2u) << "In and Out at open, not the MIDI pin";
  float* in = part_->buffers[0].second;
  float* out = part_->buffers[1].second;
  EXPECT_EQ(part_->buffers[0].first, kIn);
  EXPECT_EQ(part_->buffers[1].first, kOut);
  ug_plugin3& host = Host(*bench);
  // Process is called directly to choose the offset. The buffers were last announced for offset 0,
  // so this call adds none.
  host.Process(0, 16);
  EXPECT_EQ(part_->buffers.size(), 2u) << "same offset";
  // A new offset announces both audio pins once more, 2 + 2 = 4, each pointer moved on by 16
  // samples.
  host.Process(16, 16);
  ASSERT_EQ(part_->buffers.size(), 4u);
  EXPECT_EQ(part_->buffers[2].second, in + 16);
  EXPECT_EQ(part_->buffers[3].second, out + 16);
  host.Process(16, 16);
  EXPECT_EQ(part_->buffers.size(), 4u);
}

TEST_F(Sdk3Host, TheHostAnswersItsServices) {
  auto bench = Bench();
  bench->Run(96);
  IMpHost& host = *part_->host;
  std::int32_t value = 0;
  EXPECT_EQ(host.getHostVersion(&value), kMpOk);
  EXPECT_EQ(value, 120680);
  EXPECT_EQ(host.getBlockSize(&value), kMpOk);
  EXPECT_EQ(value, bench->Engine().BlockSize());
  float rate = 0;
  EXPECT_EQ(host.getSampleRate(&rate), kMpOk);
  EXPECT_EQ(rate, 44100.0f);
  EXPECT_EQ(host.isPerVoice(&value), kMpOk);
  EXPECT_EQ(value, 0);
  // Filled without a terminator, so reading it as a string afterwards shows that the host wrote
  // one: 4 letters and the terminator make 5.
  char16_t text[5] = {u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(host.getHostId(5, text), kMpOk);
  EXPECT_EQ(std::u16string(text), u"Quil") << "cut to the buffer, terminator counted";
  EXPECT_EQ(host.getHostId(0, text), kMpFail);
  EXPECT_EQ(host.getRegisteredName(5, text), kMpOk);
  EXPECT_EQ(std::u16string(text), u"");
  void* other = &value;
  EXPECT_EQ(host.queryInterface(kIidMpPlugin, &other), kMpNoSupport);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(host.setPin(0, 99, 4, &value), kMpFail) << "no such pin";
  EXPECT_EQ(host.setPin(0, kIn, 4, &value), kMpFail) << "not an output";
  EXPECT_EQ(host.setPinStreaming(0, 99, 1), kMpFail);

  void* made = nullptr;
  ASSERT_EQ(host.createPinIterator(&made), kMpOk);
  auto* pins = static_cast<IMpPinIterator*>(made);
  std::vector<std::array<std::int32_t, 3>> seen;
  // next() fails after the last pin and leaves the iterator past the end, which the getPinId check
  // below depends on.
  for (std::int32_t r = pins->first(); r == kMpOk; r = pins->next()) {
    std::array<std::int32_t, 3> pin{};
    pins->getPinId(&pin[0]);
    pins->getPinDirection(&pin[1]);
    pins->getPinDatatype(&pin[2]);
    seen.push_back(pin);
  }
  EXPECT_EQ(seen, (std::vector<std::array<std::int32_t, 3>>{{0, 0, 5}, {1, 1, 5}, {2, 0, 2}}));
  EXPECT_EQ(pins->getPinId(&value), kMpFail);
  EXPECT_EQ(value, -1) << "past the end";
  EXPECT_EQ(pins->release(), 0);
}

TEST_F(Sdk3Host, SharedMemoryIsFilledByItsFirstUserOnly) {
  auto bench = Bench(ModuleBench::Options{.voices = 2});
  bench->Run(96);
  // One part per voice, each with its own host object, so the two hosts stand for two users of the
  // same memory.
  ASSERT_EQ(RecordingPart::made.size(), 2u);
  IMpHost& first = *RecordingPart::made[0]->host;
  IMpHost& second = *RecordingPart::made[1]->host;
  void* data = nullptr;
  std::int32_t fill = -1;
  EXPECT_EQ(first.allocateSharedMemory(u"table", &data, 44100.5f, 0, &fill), kMpFail)
      << "size 0 finds, never makes";
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(first.allocateSharedMemory(u"table", &data, 44100.5f, -8, &fill), kMpFail);
  ASSERT_EQ(first.allocateSharedMemory(u"table", &data, 44100.5f, 10, &fill), kMpOk);
  EXPECT_EQ(fill, 1);
  ASSERT_NE(data, nullptr);
  std::memset(data, 7, 12);  // (10 + 3) / 4 words
  Host(*bench).MarkFilledTablesReady();
  void* again = nullptr;
  // Size 0 finds the existing table, as 44100.5 and 44100.0 both give the key 44100. fill is 0, so
  // this user must not write the contents.
  ASSERT_EQ(second.allocateSharedMemory(u"table", &again, 44100.0f, 0, &fill), kMpOk);
  EXPECT_EQ(fill, 0);
  EXPECT_EQ(again, data) << "the same rate key, truncated";
}

TEST(Sdk3CloneIterators, WalkTheCloneChainAndLeaveTheOutValueAloneAfterIt) {
  ug_plugin3 first, second;
  first.CopyTo(second);
  void* made = nullptr;
  ASSERT_EQ(second.createCloneIterator(&made), kMpOk);
  auto* clones = static_cast<IMpCloneIterator*>(made);
  EXPECT_EQ(clones->first(), kMpOk);
  IMpUnknown* part = nullptr;
  EXPECT_EQ(clones->next(&part), kMpOk);
  EXPECT_EQ(clones->next(&part), kMpOk);
  IMpUnknown* marker = static_cast<IMpUnknown*>(&first);
  part = marker;
  // next() returns kMpOk even past the end, so a caller cannot end its loop by the result; it has
  // to see whether the pointer was written.
  EXPECT_EQ(clones->next(&part), kMpOk);
  EXPECT_EQ(part, marker) << "past the last clone nothing is written";
  // The iterator is created with a reference count of 1, so the second release ends its life.
  EXPECT_EQ(clones->addRef(), 2);
  EXPECT_EQ(clones->release(), 1);
  EXPECT_EQ(clones->release(), 0);
}

// The frame of an "sdk" message: message id, size, bytes.
std::vector<std::uint8_t> SdkPayload(std::int32_t id, std::vector<std::uint8_t> bytes,
                                     std::int32_t claimedSize = -1) {
  std::vector<std::uint8_t> payload(8);
  // A negative claimedSize writes the true size; any other value is written as given, so
  // SdkPayload(4, {1, 2}, 9) claims 9 bytes and carries 2.
  const std::int32_t size = claimedSize < 0 ? static_cast<std::int32_t>(bytes.size()) : claimedSize;
  std::memcpy(payload.data(), &id, 4);
  std::memcpy(payload.data() + 4, &size, 4);
  payload.insert(payload.end(), bytes.begin(), bytes.end());
  return payload;
}

// A message's payload held in memory, as the queue's reader hands it out.
class BytesIn final : public my_input_stream {
 public:
  explicit BytesIn(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // A read past the end gives what is left and fills the rest with zeros: with 2 bytes left, a
  // read of 4 returns those 2 and two zeros. at_ never passes the size, so the subtraction cannot
  // wrap.
  void Read(void* data, std::int32_t count) override {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), bytes_.size() - at_);
    std::memcpy(data, bytes_.data() + at_, n);
    std::memset(static_cast<char*>(data) + n, 0, static_cast<std::size_t>(count) - n);
    at_ += n;
  }
  std::int32_t Remaining() const override { return static_cast<std::int32_t>(bytes_.size() - at_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

TEST_F(Sdk3Host, SdkMessagesGoBothWaysAndReachEveryCloneAwake) {
  auto bench = Bench(ModuleBench::Options{.voices = 2});
  ug_plugin3& host = Host(*bench);
  host.CopyTo(bench->Voice(1));  // the second voice is its clone
  // The handle is both the address of messages to the module and the sender of the part's own, so
  // 7 appears in both directions below.
  bench->Engine().RegisterHandle(&host, 7);
  for (RecordingPart* part : RecordingPart::made)
    part->onProcess = [](RecordingPart& p, std::int32_t) { p.host->sleep(); };
  bench->Run(96 * 4);
  ASSERT_TRUE(bench->IsSleeping());
  ASSERT_TRUE(bench->Voice(1).IsSleeping());

  bench->Shell().PostToDsp(7, kMsgSdk, SdkPayload(3, {1, 2, 3}));
  bench->Shell().ServiceGuiToDspQueue();
  ASSERT_EQ(RecordingPart::made.size(), 2u);
  for (RecordingPart* part : RecordingPart::made) {
    ASSERT_EQ(part->messages.size(), 1u);
    EXPECT_EQ(part->messages[0].id, 3);
    EXPECT_EQ(part->messages[0].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  }
  EXPECT_FALSE(bench->IsSleeping()) << "woken to hear it";
  EXPECT_FALSE(bench->Voice(1).IsSleeping());

  // Damaged and oversized frames are dropped; the oversized one is reported.
  bench->Shell().PostToDsp(7, kMsgSdk, SdkPayload(4, {1, 2}, 9));
  bench->Shell().ServiceGuiToDspQueue();
  // One byte over the limit, handed straight to OnMessage instead of through the queue.
  BytesIn large(SdkPayload(5, std::vector<std::uint8_t>(ug_plugin3::kMaxGuiMessage + 1, 1)));
  host.OnMessage(kMsgSdk, large);
  EXPECT_EQ(part_->messages.size(), 1u);

  // And back: the part's message travels under the module's handle.
  const std::uint8_t bytes[] = {9, 8};
  EXPECT_EQ(part_->host->sendMessageToGui(11, 2, bytes), kMpOk);
  EXPECT_EQ(part_->host->sendMessageToGui(11, -1, bytes), kMpFail);
  EXPECT_EQ(part_->host->sendMessageToGui(11, 4, nullptr), kMpFail);
  // The two refused sends leave no trace, so two messages remain: the report of the oversized
  // frame and the one accepted send.
  const std::vector<GuiMessage> sent = bench->GuiMessages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].handle, -4) << "the oversized message's report";
  EXPECT_EQ(sent[0].id, kMsgMessageBox);
  EXPECT_EQ(sent[1].handle, 7);
  EXPECT_EQ(sent[1].id, kMsgSdk);
  EXPECT_EQ(sent[1].payload, SdkPayload(11, {9, 8}));
}

TEST_F(Sdk3Host, APartThatRefusesToOpenIsReportedAndStaysSilent) {
  RecordingPart::openResult = kMpFail;
  auto bench = Bench();
  // A non-zero input, so that silence at the output cannot come from a silent input.
  bench->SetStreaming(kIn, std::vector<float>(96 * 4, 0.25f));
  bench->Run(96 * 4);
  EXPECT_TRUE(part_->calls.empty()) << "never processed";
  for (float s : bench->Output(kOut)) ASSERT_EQ(s, 0.0f);
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text,
            u"SDK3 Module 'Recorder' refused to open (does its module XML match its pins?); it "
            u"stays silent.");
}

TEST_F(Sdk3Host, APartThatThrowsWhileProcessingFallsSilent) {
  auto bench = Bench();
  bench->SetStreaming(kIn, std::vector<float>(96 * 4, 0.25f));
  part_->onProcess = [](RecordingPart& part, std::int32_t) {
    // The call is recorded before onProcess runs, so this throws in the second call. It throws an
    // int, which a handler for std::exception would not catch.
    if (part.calls.size() == 2) throw 1;
  };
  bench->Run(96 * 4);
  // The host stops calling the part after the throw, so the count stays at 2 for the rest of the
  // run.
  EXPECT_EQ(part_->calls.size(), 2u);
  EXPECT_FALSE(Host(*bench).IsWorking());
}

}  // namespace sdk3_host
}  // namespace
}  // namespace quillon::test
