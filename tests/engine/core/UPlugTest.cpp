/*
 * Exercises the pins of the module graph: how they announce stream states, take default values,
 * convert text, share sample blocks, and get wired and unwired. ProbeModule instances stand at the
 * ends of the wires and record what reaches them, while an EngineFixture supplies the engine and
 * its events. Where a pin has to turn to the structure around its module, FakeStructure answers
 * and notes the request. Several tests look straight at the queued events without running the
 * engine; the others let it process one block of 96 samples.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/module/IDspStructure.h"
#include "engine/module/USampBlock.h"
#include "tests/engine/core/ProbeModule.h"

namespace quillon::test {
namespace {

// A structure with stand-in setter modules, made on first use like the real ones.
class FakeStructure : public IDspStructure {
 public:
  explicit FakeStructure(EngineFixture& fx) : fx_(fx) {}
  // Without a module type, Make leaves the default setter flag off, which keeps this setter
  // distinct from the one below.
  ug_base* GetParameterSetter() override { return Make(parameterSetter, nullptr); }
  ug_base* GetDefaultSetter() override { return Make(defaultSetter, &defaultSetterType_); }
  // Notes the wire instead of making an adder, so the input keeps the connections it had.
  void ConnectThroughAdder(UPlug* from, UPlug* to) override { adderWires.push_back({from, to}); }
  void SuspendVoice(std::int64_t, std::int32_t voice) override { suspended.push_back(voice); }
  void DeactivateVoice(std::int64_t, std::int32_t voice) override { cut.push_back(voice); }

  // The fixture takes the module over, and the parent link is what leads its pins to this
  // structure's setters and recorders.
  ProbeModule& Module() {
    ProbeModule& m = fx_.Adopt(std::make_unique<ProbeModule>());
    m.SetParent(this);
    return m;
  }

  // Both stay null until a pin asks for the setter, so a null pointer after SetDefault proves that
  // the setter was not asked for.
  ProbeModule* parameterSetter = nullptr;
  ProbeModule* defaultSetter = nullptr;
  std::vector<std::pair<UPlug*, UPlug*>> adderWires;
  std::vector<std::int32_t> suspended, cut;

 private:
  // The slot is a reference to one of the public pointers: the first call fills it and later calls
  // return the same module, so pins added for earlier defaults are still there.
  ProbeModule* Make(ProbeModule*& slot, IModuleType* type) {
    if (!slot) {
      slot = &Module();
      slot->SetModuleInfo(type);
      if (type == &defaultSetterType_) slot->AddFlags(DspFlag::defaultSetter);
    }
    return slot;
  }
  EngineFixture& fx_;
  // Make recognises the default setter by the address of this member, not by its name.
  NamedModuleType defaultSetterType_{u"QN Default Setter", ModuleFlag::onStructure};
};

// An event cut down to the two fields that the cases compare.
struct Announced {
  std::int64_t time;
  std::int32_t type;
  bool operator==(const Announced&) const = default;
};

TEST(UPlug, StreamStatesAreAnnouncedWithoutRepeats) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::int64_t, std::int32_t>> sent;
    std::vector<Announced> announced;
  };
  constexpr auto kStart = UET_EVENT_STREAMING_START, kStop = UET_EVENT_STREAMING_STOP;
  // In the sent lists 0 is static, 1 a one-off and 2 streaming. A one-off is announced as a stop
  // even when the pin was not streaming, since it brings a new value: {7, 1}, {8, 1} gives two
  // stops. A repeat of the same state at the same sample gives nothing new.
  const Case cases[] = {
      {"streaming twice", {{0, 2}, {5, 2}}, {{0, kStart}}},
      {"static at first", {{0, 0}}, {}},
      {"two one-offs at one sample", {{7, 1}, {7, 1}}, {{7, kStop}}},
      {"one-offs at two samples", {{7, 1}, {8, 1}}, {{7, kStop}, {8, kStop}}},
      {"one-off right after streaming",
       {{3, 2}, {4, 1}, {5, 1}},
       {{3, kStart}, {4, kStop}, {5, kStop}}},
      {"a later state of one sample replaces the earlier", {{3, 2}, {3, 1}}, {{3, kStop}}},
      {"stop after streaming", {{3, 2}, {9, 0}}, {{3, kStart}, {9, kStop}}},
  };
  for (const auto& c : cases) {
    // A new engine and new pins for each case, because a pin's announcements depend on the states
    // it sent before.
    EngineFixture fx;
    ProbeModule& src = fx.AddProbe(2);
    ProbeModule& dst = fx.AddProbe(1);
    UPlug* out = src.AddPin(kDirOut, kDtAudio);
    dst.Connect(out, dst.AddPin(kDirIn, kDtAudio));
    for (auto [time, state] : c.sent) out->TransmitState(time, state);
    std::vector<Announced> got;
    // Reads the queue of the receiver before the engine has run; processing would use the events
    // up. The opening event is no announcement and is left out.
    for (TimedEvent* e = dst.EarliestEvent(); e; e = dst.LaterEvent(e))
      if (e->type != kEventOpen) got.push_back({e->time, e->type});
    EXPECT_EQ(got, c.announced) << c.what;
  }
}

TEST(UPlug, StateEventsReachTheDrivenModuleAsTimedStateChanges) {
  EngineFixture fx;
  ProbeModule& src = fx.AddProbe(2);
  ProbeModule& dst = fx.AddProbe(1);
  UPlug* out = src.AddPin(kDirOut, kDtAudio);
  UPlug* in = dst.AddPin(kDirIn, kDtAudio);
  dst.Connect(out, in);
  out->TransmitState(10, kStateStreaming);
  out->TransmitState(50, kStateOneOff);
  std::vector<std::int32_t> statesSeen;
  dst.onProcess = [&](ProbeModule&, std::int32_t, std::int32_t) {
    statesSeen.push_back(in->streamState);
  };
  // The events at 10 and 50 cut the block into [0, 10), [10, 50) and [50, 96), so onProcess runs
  // three times. The one-off is reported to the module as such, but the pin itself reads as static
  // afterwards.
  fx.engine.Process(96);
  EXPECT_EQ(dst.states,
            (std::vector<StateChange>{{10, 0, kStateStreaming}, {50, 0, kStateOneOff}}));
  EXPECT_EQ(statesSeen, (std::vector<std::int32_t>{kStateStatic, kStateStreaming, kStateStatic}));
}

// The default setter gets one output pin per defaulted input, of the same datatype. The wire from
// it does not count as a real connection, unlike the wire from an ordinary module in the next
// test.
TEST(UPlug, DefaultOnAnUnconnectedInputMakesAChangedSourceOnTheDefaultSetter) {
  EngineFixture fx;
  FakeStructure structure(fx);
  ProbeModule& m = structure.Module();
  UPlug* in = m.AddPin(kDirIn, kDtFloat);
  in->SetDefault("2.5");
  ASSERT_NE(structure.defaultSetter, nullptr);
  ASSERT_EQ(structure.defaultSetter->Plugs().size(), 1u);
  UPlug* source = structure.defaultSetter->Plug(0);
  EXPECT_TRUE(source->IsOutput());
  EXPECT_EQ(source->datatype, kDtFloat);
  EXPECT_TRUE(source->flags & PlugFlag::changed);
  ASSERT_EQ(in->connections.size(), 1u);
  EXPECT_EQ(in->connections[0]->from, source);
  EXPECT_EQ(*static_cast<float*>(in->valueHolder), 2.5f);  // copied when wired
  EXPECT_FALSE(in->HasRealConnection());

  in->SetDefault("4");  // through the wire: only the value changes
  EXPECT_EQ(structure.defaultSetter->Plugs().size(), 1u);
  EXPECT_EQ(*static_cast<float*>(source->valueHolder), 4.0f);
}

// The default travels up the existing wire and lands in the output's own value, so no setter is
// needed and none is made.
TEST(UPlug, DefaultOnAWiredInputSetsTheDrivingOutput) {
  EngineFixture fx;
  FakeStructure structure(fx);
  ProbeModule& src = structure.Module();
  ProbeModule& dst = structure.Module();
  UPlug* out = src.AddPin(kDirOut, kDtInt);
  UPlug* in = dst.AddPin(kDirIn, kDtInt);
  dst.Connect(out, in);
  in->SetDefault("7");
  EXPECT_EQ(*static_cast<std::int32_t*>(out->valueHolder), 7);
  EXPECT_TRUE(out->flags & PlugFlag::changed);
  EXPECT_EQ(structure.defaultSetter, nullptr);
  EXPECT_TRUE(in->HasRealConnection());
}

TEST(UPlug, ParameterPinDefaultComesFromTheParameterSetterUnmarked) {
  EngineFixture fx;
  FakeStructure structure(fx);
  ProbeModule& m = structure.Module();
  UPlug* in = m.AddPin(kDirIn, kDtInt);
  in->flags |= PlugFlag::parameter;
  // Set as partner before SetDefault, because it is during that call that the partner's proxy is
  // pointed at the new source.
  UPlug outer(&m, kDirIn, kDtInt);  // a boundary partner
  in->partner = &outer;
  in->SetDefault("3");
  ASSERT_NE(structure.parameterSetter, nullptr);
  UPlug* source = structure.parameterSetter->Plug(0);
  EXPECT_TRUE(source->flags & PlugFlag::parameter);
  EXPECT_FALSE(source->flags & PlugFlag::changed);
  EXPECT_EQ(outer.proxy, source);
  EXPECT_EQ(structure.defaultSetter, nullptr);
}

// Both setters must stay null: a refused default may not leave an unused setter module behind.
TEST(UPlug, MidiAndHostControlledPinsTakeNoDefault) {
  EngineFixture fx;
  FakeStructure structure(fx);
  ProbeModule& m = structure.Module();
  m.AddPin(kDirIn, kDtMidi)->SetDefault("1");
  UPlug* host = m.AddPin(kDirIn, kDtFloat);
  host->flags |= PlugFlag::hostControl;
  host->SetDefault("1");
  EXPECT_EQ(structure.defaultSetter, nullptr);
  EXPECT_EQ(structure.parameterSetter, nullptr);
}

// Ten volts are a sample value of 1.0, so the text 5 becomes 0.5.
TEST(UPlug, AudioTextIsVoltsAndFillsTheWholeBlock) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  UPlug* out = m.AddPin(kDirOut, kDtAudio);
  out->SetValueFromText("5");
  const float* s = out->GetSamplePtr();
  for (int i = 0; i < fx.engine.BlockSize(); ++i) ASSERT_EQ(s[i], 0.5f) << i;
  UPlug* copy = m.AddPin(kDirOut, kDtAudio);
  copy->CopyValueFrom(*out);
  // The last sample is the one to look at: it shows that the copy covers the block and not just
  // its first value.
  EXPECT_EQ(copy->GetSamplePtr()[fx.engine.BlockSize() - 1], 0.5f);
  UPlug* e = m.AddPin(kDirOut, kDtEnum);
  e->SetValueFromText("70000");  // kept in 16 bits
  // 70000 - 65536 = 4464 is what remains in 16 bits.
  EXPECT_EQ(*static_cast<std::int16_t*>(e->valueHolder), static_cast<std::int16_t>(70000));
  UPlug* text = m.AddPin(kDirOut, kDtText);
  // The text is UTF-8 and the pin holds UTF-16: the two bytes C3 A9 become one unit, so five bytes
  // give four units.
  text->SetValueFromText("caf\xC3\xA9");
  EXPECT_EQ(*static_cast<std::u16string*>(text->valueHolder), u"caf\u00e9");
  UPlug* b = m.AddPin(kDirOut, kDtBool);
  b->SetValueFromText("x");  // not a number: 0
  EXPECT_FALSE(*static_cast<bool*>(b->valueHolder));
}

TEST(UPlug, SampleBlockIsAlignedZeroedAndHasSpareRoom) {
  std::unique_ptr<USampBlock> block(USampBlock::Make(100));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block->Data()) % 32, 0u);
  for (int i = 0; i < 100 + USampBlock::kSpareFloats; ++i) ASSERT_EQ(block->Data()[i], 0.0f);
  // Index 107 is the eighth float after the 100 asked for, so the spare room must be at least 8
  // floats.
  block->Data()[107] = 1.0f;  // spare room is writable (AddressSanitizer checks)
}

TEST(UPlug, AudioInputReadsTheDrivingBlockAndOwnsNothing) {
  EngineFixture fx;
  ProbeModule& src = fx.AddProbe(2);
  // Held by the test and not by the fixture, so that it can be destroyed while the source and the
  // engine live on; it therefore needs its engine set by hand.
  auto dst = std::make_unique<ProbeModule>();
  dst->SetAudioMaster(&fx.engine);
  UPlug* out = src.AddPin(kDirOut, kDtAudio);
  UPlug* in = dst->AddPin(kDirIn, kDtAudio);
  dst->Connect(out, in);
  EXPECT_EQ(in->GetSamplePtr(), out->GetSamplePtr());
  out->GetSamplePtr()[3] = 0.75f;
  // From here on the pointer in dangles; the checks below use the output alone.
  dst.reset();  // frees the input and its wire
  EXPECT_TRUE(out->connections.empty());
  EXPECT_EQ(out->GetSamplePtr()[3], 0.75f);
}

// Wires the graph must not make: into an output (which would share or free a block it does not
// own, or feed itself), out of an input, and value copies between datatypes.
TEST(UPlug, ConnectJoinsOnlyAnOutputToAnInput) {
  EngineFixture fx;
  ProbeModule& a = fx.AddProbe(1);
  ProbeModule& b = fx.AddProbe(2);
  UPlug* out = a.AddPin(kDirOut, kDtAudio);
  UPlug* otherOut = b.AddPin(kDirOut, kDtAudio);
  UPlug* in = b.AddPin(kDirIn, kDtAudio);
  // Remembered so that the end of the refused wires can show that otherOut still has its own
  // block.
  USampBlock* own = otherOut->GetSampBlock();
  b.Connect(out, otherOut);
  a.Connect(out, out);
  b.Connect(in, otherOut);
  a.Connect(in, out);
  EXPECT_TRUE(out->connections.empty() && otherOut->connections.empty() && in->connections.empty());
  EXPECT_EQ(otherOut->GetSampBlock(), own);

  UPlug* text = a.AddPin(kDirOut, kDtText);
  UPlug* number = b.AddPin(kDirIn, kDtFloat);
  number->ownedValue.floatValue = 1.5f;
  // The wire is accepted although the datatypes differ; what must not happen is the copy of the
  // value that goes with wires of one datatype.
  b.Connect(text, number);
  EXPECT_EQ(number->connections.size(), 1u);
  EXPECT_EQ(number->ownedValue.floatValue, 1.5f) << "no text is copied over a float";
}

// An audio input that no block reached reads zeros once its module opens; the zeros are shared,
// and an input freeing its buffer frees none of them.
TEST(UPlug, AnUnsourcedAudioInputReadsSharedZerosAfterOpen) {
  EngineFixture fx;
  ProbeModule& a = fx.Adopt(std::make_unique<ProbeModule>());
  ProbeModule& b = fx.Adopt(std::make_unique<ProbeModule>());
  UPlug* inA = a.AddPin(kDirIn, kDtAudio);
  UPlug* inB = b.AddPin(kDirIn, kDtAudio);
  // Before Open the input has no buffer at all, so its samples may not be read.
  ASSERT_EQ(inA->GetSamplePtr(), nullptr);
  a.Open();
  b.Open();
  ASSERT_NE(inA->GetSamplePtr(), nullptr);
  EXPECT_EQ(inA->GetSamplePtr(), inB->GetSamplePtr());
  for (std::int32_t i = 0; i < fx.engine.BlockSize(); ++i) ASSERT_EQ(inA->GetSamplePtr()[i], 0.0f);
  // Had A owned the zeros, this would free them and B would read released memory in the next line.
  inA->FreeBuffer();
  EXPECT_EQ(inB->GetSamplePtr()[0], 0.0f);
}

TEST(UPlug, FurtherWiresGoToTheStructureExceptIntoMidiInputs) {
  EngineFixture fx;
  FakeStructure structure(fx);
  ProbeModule& a = structure.Module();
  ProbeModule& b = structure.Module();
  ProbeModule& dst = structure.Module();
  UPlug* audioIn = dst.AddPin(kDirIn, kDtAudio);
  UPlug* midiIn = dst.AddPin(kDirIn, kDtMidi);
  UPlug* a1 = a.AddPin(kDirOut, kDtAudio);
  UPlug* b1 = b.AddPin(kDirOut, kDtAudio);
  dst.Connect(a1, audioIn);
  // The input already has a wire, so this one is handed to the structure as the pair b1, audioIn
  // and the input still counts one connection.
  dst.Connect(b1, audioIn);
  EXPECT_EQ(audioIn->connections.size(), 1u);
  ASSERT_EQ(structure.adderWires.size(), 1u);
  EXPECT_EQ(structure.adderWires[0], std::make_pair(b1, audioIn));

  MidiOutputPin midiA, midiB;
  UPlug* ma = a.AddPlug(std::make_unique<UPlug>(&a, kDirOut, kDtMidi));
  UPlug* mb = b.AddPlug(std::make_unique<UPlug>(&b, kDirOut, kDtMidi));
  // The MIDI outputs are attached by hand before the wiring; after it, midiA must know its pin,
  // which is its way to the listeners.
  ma->valueHolder = &midiA;
  mb->valueHolder = &midiB;
  dst.Connect(ma, midiIn);
  dst.Connect(mb, midiIn);
  EXPECT_EQ(midiIn->connections.size(), 2u);
  EXPECT_EQ(midiA.plug, ma);

  // The message is sent in two pieces, one status byte and two data bytes, and has to arrive as
  // one event of three bytes; 100 is 0x64 in the comparison.
  const unsigned char status = 0xB0, data[2] = {7, 100};
  midiA.Send(20, &status, 1, data, 2);
  const std::vector<unsigned char> sysex = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  midiB.Send(21, sysex.data(), 6);
  // Other events, such as the opening one, may stand ahead of the MIDI messages.
  TimedEvent* first = dst.EarliestEvent();
  while (first && first->type != UET_EVENT_MIDI) first = dst.LaterEvent(first);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->parm2, 3);
  EXPECT_EQ(std::memcmp(first->PayloadBytes(), "\xB0\x07\x64", 3), 0);
  TimedEvent* second = dst.LaterEvent(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->parm2, 6);
  EXPECT_EQ(std::memcmp(second->PayloadBytes(), sysex.data(), 6), 0);
}

// A structure's boundary pin taken out of the path: the outer source drives the inner pin.
TEST(UPlug, DisconnectAllRoutesTheSignalAroundABoundaryPin) {
  // Before, the path is s to boundaryIn, across the partner link to ioOut, and on to d. Afterwards
  // one wire runs from s to d, both boundary pins are bare, and d reads the block of s.
  EngineFixture fx;
  FakeStructure structure(fx);
  ProbeModule& outerSource = structure.Module();
  ProbeModule& structureModule = structure.Module();
  ProbeModule& ioModule = structure.Module();
  ProbeModule& inner = structure.Module();
  UPlug* s = outerSource.AddPin(kDirOut, kDtAudio);
  UPlug* boundaryIn = structureModule.AddPin(kDirIn, kDtAudio);
  UPlug* ioOut = ioModule.AddPin(kDirOut, kDtAudio);
  UPlug* d = inner.AddPin(kDirIn, kDtAudio);
  boundaryIn->partner = ioOut;
  ioOut->partner = boundaryIn;
  structureModule.Connect(s, boundaryIn);
  inner.Connect(ioOut, d);

  ioOut->DisconnectAll();
  EXPECT_TRUE(ioOut->connections.empty());
  EXPECT_TRUE(boundaryIn->connections.empty());
  ASSERT_EQ(d->connections.size(), 1u);
  EXPECT_EQ(d->connections[0]->from, s);
  EXPECT_EQ(d->GetSamplePtr(), s->GetSamplePtr());
  // The proxy keeps the way from the outer boundary pin to the inner pin that took its place.
  EXPECT_EQ(boundaryIn->proxy, d);
}

TEST(UPlug, VoiceEndEventsGoToTheStructure) {
  EngineFixture fx;
  FakeStructure structure(fx);
  ProbeModule& m = structure.Module();
  // Module() neither orders nor opens the module, so both are done here before the engine runs it.
  m.SetSortOrder(1);
  m.Open();
  // The last argument is the voice, 4 here. The event at 3 must arrive in cut and the one at 5 in
  // suspended.
  m.AddEvent(fx.engine.Events().Make(3, UET_DEACTIVATE_VOICE, 0, 0, 4));
  m.AddEvent(fx.engine.Events().Make(5, UET_SUSPEND, 0, 0, 4));
  fx.engine.Process(96);
  EXPECT_EQ(structure.cut, std::vector<std::int32_t>{4});
  EXPECT_EQ(structure.suspended, std::vector<std::int32_t>{4});
}

}  // namespace
}  // namespace quillon::test
