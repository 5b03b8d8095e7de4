// GUI pins: the factory by datatype, output and input write semantics with their delegates, the
// nested-set guard, default texts, raw forms (sizes handed out and refused), per-voice pins, the
// pin map with its SDK iterator, and the lifetimes of default values, outputs and owners.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "panel/pins/GuiArrayPin.h"
#include "panel/pins/GuiPinDelegates.h"
#include "panel/pins/GuiPinFactory.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"
#include "engine/sdk3/MpPinIterator.h"
#include "panel/pins/HasGuiPins.h"

namespace quillon::test {
namespace {
namespace gui_pin_test {

// Counts the OnValueChanged calls of a plain observer.
class Observer : public control_std<float, MetaData_none> {
 public:
  // Runs once for every notification the observed output sends it, so a set made with this
  // observer as its source leaves the count alone.
  void OnValueChanged() override { ++calls; }
  int calls = 0;
};

// Owns pins and counts the updates they report, by voice.
class Owner : public HasGuiPins {
 public:
  // Reached through a GuiPinUpdateDelegate_C built on this owner, so a quiet set, which bypasses
  // delegates, adds nothing here.
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override {
    updates.push_back({index, voice});
  }
  struct Update {
    std::int32_t index, voice;
  };
  std::vector<Update> updates;
};

// The caller owns the buffer that GetRaw hands out and must free it; freeing null is harmless.
// Size starts at -1, so a pin that never reports one cannot pass for an empty value.
std::int32_t RawSize(IGuiPin& pin, std::int32_t voice = 0) {
  void* data = nullptr;
  std::int32_t size = -1;
  pin.GetRaw(&data, &size, voice);
  std::free(data);
  return size;
}

// Copies the bytes before freeing the pin's buffer, so two snapshots can be compared later. An
// empty value with a null pointer still gives a valid empty range.
std::vector<std::uint8_t> Raw(IGuiPin& pin) {
  void* data = nullptr;
  std::int32_t size = 0;
  pin.GetRaw(&data, &size, 0);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  std::free(data);
  return copy;
}

// Falls back to T{} when the pin hands out no data, so a zero result can mean either a stored zero
// or nothing at all. The size is not checked: the pin must hold at least sizeof(T) bytes.
template <class T>
T RawValue(IGuiPin& pin, std::int32_t voice = 0) {
  void* data = nullptr;
  std::int32_t size = 0;
  pin.GetRaw(&data, &size, voice);
  T value{};
  if (data) std::memcpy(&value, data, sizeof value);
  std::free(data);
  return value;
}

TEST(GuiPinTest, FactoryMakesThePinOfEachDatatype) {
  struct Case {
    std::int32_t datatype;
    std::int32_t answered;  // -1: no factory
  };
  // Datatype 0 is the one request answered by a pin of a different datatype, 8. The gaps and the
  // negative value must give a null factory.
  const Case cases[] = {{0, 8},  {1, 1}, {2, -1}, {3, 3},   {4, 4},   {5, -1}, {6, 6},
                        {7, -1}, {8, 8}, {9, -1}, {10, 10}, {11, -1}, {-1, -1}};
  for (const Case& c : cases) {
    const ClassFactory* factory = GuiPinFactoryTable(c.datatype);
    // ASSERT ends the test on a mismatch; the check below then skips the datatypes rightly without
    // a factory before it is dereferenced.
    ASSERT_EQ(factory != nullptr, c.answered >= 0) << c.datatype;
    if (!factory) continue;
    for (const bool poly : {false, true})
      for (const std::int32_t direction : {kGuiPinIn, kGuiPinOut}) {
        const std::unique_ptr<IGuiPin> pin = factory->CreatePin(direction, poly);
        EXPECT_EQ(pin->GetDatatype(), c.answered) << c.datatype;
        EXPECT_EQ(pin->GetDirection(), direction);
        // Only an input made with poly set is a VoiceObserver; a per-voice output is not, nor is
        // any single-value pin.
        EXPECT_EQ(dynamic_cast<VoiceObserver*>(pin.get()) != nullptr, poly && direction == 0);
      }
  }
}

TEST(GuiPinTest, OutputSetsTellDelegatesAndObserversAsTheRulesSay) {
  GuiPinOut<float> out;
  Owner owner;
  out.Connect(owner, 3, new GuiPinUpdateDelegate_C(owner, 3));
  Observer a, b;
  a.Attach(&out);
  b.Attach(&out);
  // Drops whatever attaching reported, so the counts below come from the sets alone.
  a.calls = b.calls = 0;

  out.SetValue(1.0f, &a);  // the source is skipped
  EXPECT_EQ(owner.updates.size(), 1u);
  EXPECT_EQ(a.calls, 0);
  EXPECT_EQ(b.calls, 1);
  out.SetValue(1.0f, nullptr);  // equal: nothing
  EXPECT_EQ(owner.updates.size(), 1u);
  EXPECT_EQ(b.calls, 1);
  out.SetValueQuiet(2.0f);  // observers, not the delegates
  EXPECT_EQ(owner.updates.size(), 1u);
  EXPECT_EQ(a.calls, 1);
  out.SetFromText(u"3");  // both
  EXPECT_EQ(owner.updates.size(), 2u);
  EXPECT_EQ(a.calls, 2);
  // NaN compares unequal even to itself, so the equal-value shortcut never applies: two sets take
  // the updates from 2 to 4 and b from 3 to 5.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  out.SetValue(nan, nullptr);
  out.SetValue(nan, nullptr);  // a NaN always notifies
  EXPECT_EQ(owner.updates.size(), 4u);
  EXPECT_EQ(b.calls, 5);
  // Connect also entered the pin in the owner's map under index 3.
  EXPECT_EQ(owner.FindPin(3), &out);
}

TEST(GuiPinTest, NestedSetOfTheSameOutputIsDropped) {
  GuiPinOut<std::int32_t> out;
  int calls = 0;
  out.AddDelegate(new GuiPinUpdateDelegate_A([&] {
    ++calls;
    // 99 differs from the 5 being set, so the equal-value shortcut cannot be what drops it.
    // Without the guard the value would end as 99 and the delegate would run again.
    out.SetValue(99, nullptr);  // from inside its own update
  }));
  out.SetValue(5, nullptr);
  EXPECT_EQ(out.GetValue(), 5);
  EXPECT_EQ(calls, 1);
}

TEST(GuiPinTest, DefaultTextsOfUnconnectedInputs) {
  GuiPinIn<float> real;
  real.SetFromText(u"3.5");
  EXPECT_EQ(real.GetValue(), 3.5f);
  struct BoolCase {
    const char16_t* text;
    bool value;
  };
  // The text is read as a number and any nonzero result is true, so the word "true", having no
  // digits, gives false.
  for (const BoolCase& c : {BoolCase{u"true", false}, BoolCase{u"1", true}, BoolCase{u"0", false},
                            BoolCase{u"-2", true}}) {
    GuiPinIn<bool> flag;
    flag.SetFromText(c.text);
    // Takes two code units for the failure label. For a one-character text the second is the
    // terminator, where c_str() ends the label, so the literal is never overrun.
    EXPECT_EQ(flag.GetValue(), c.value) << std::string(c.text, c.text + 2).c_str();
  }
  GuiPinIn<std::int32_t> whole;
  // The leading digits are used and the rest of the text is ignored.
  whole.SetFromText(u"42 steps");
  EXPECT_EQ(whole.GetValue(), 42);
  GuiPinIn<std::u16string> text;
  text.SetFromText(u" as is ");
  EXPECT_EQ(text.GetValue(), u" as is ");
  GuiPinIn<MpBlob> blob;
  blob.SetFromText(u"anything");
  EXPECT_EQ(blob.GetValue().GetSize(), 0);
  EXPECT_TRUE(blob.IsConnected()) << "on its default value";
}

TEST(GuiPinTest, ConnectedInputWritesItsDefaultUpstreamAndRunsItsDelegates) {
  GuiPinOut<float> out;
  GuiPinIn<float> in;
  int calls = 0;
  in.AddDelegate(new GuiPinUpdateDelegate_A([&] { ++calls; }));
  ASSERT_TRUE(in.Attach(&out));
  calls = 0;
  in.SetFromText(u"0");  // the value it already has: the delegates run all the same
  EXPECT_EQ(calls, 1);
  // The count rises by one only, although the value also travels through the output: the pin does
  // not hear its own write a second time.
  in.SetFromText(u"2");
  EXPECT_EQ(out.GetValue(), 2.0f);
  EXPECT_EQ(calls, 2);
  const float raw = 6.0f;
  in.SetFromRaw(&raw, 4, 0);  // upstream with no source: this pin hears of it too
  EXPECT_EQ(out.GetValue(), 6.0f);
  EXPECT_EQ(calls, 3);
}

TEST(GuiPinTest, ReconnectingFreesTheDefaultVariable) {
  GuiPinIn<double> in;
  in.SetFromText(u"1.5");
  generic_feature* defaultValue = in.GetFeature();
  GuiPinOut<double> out;
  out.SetValue(8.0, nullptr);
  // The pointer dangles after this call and must not be used again.
  defaultValue->RemoveObserver(&in);  // its last observer: freed (ASan would see a reuse)
  in.Detach();
  ASSERT_TRUE(in.Attach(&out));
  // The output already held 8.0 before the attach, so reading 1.5 here would mean the old default
  // was still in use.
  EXPECT_EQ(in.GetValue(), 8.0);
}

TEST(GuiPinTest, InputOfAnotherTypeStaysOnItsNullFeature) {
  GuiPinOut<float> out;
  GuiPinIn<std::int32_t> in;
  EXPECT_FALSE(in.Attach(&out));
  EXPECT_FALSE(out.HasObservers());
  const std::int32_t raw = 7;
  // Four bytes is the right size for this type, so the write is lost for want of a connection, not
  // refused for its length.
  in.SetFromRaw(&raw, 4, 0);  // lost
  EXPECT_EQ(RawValue<std::int32_t>(in), 0);
}

// A mapper-like owner whose disconnect delegate deletes it, and its input pin with it.
struct SelfDeletingOwner {
  GuiPinIn<bool> pin;
  int* deleted;
  explicit SelfDeletingOwner(int* counter) : deleted(counter) {
    // Deleting the owner destroys the pin and, with it, this running delegate. After the delete
    // nothing captured may be touched, only the literal returned; true tells the caller to stop
    // using the pin. The counter lives outside the object, so it can still be read afterwards.
    pin.AddDelegate(new GuiPinDisconnectDelegate([this] {
      ++*deleted;
      delete this;
      return true;
    }));
    pin.AddDelegate(new GuiPinDisconnectDelegate([] {
      ADD_FAILURE() << "runs after a delegate that handled it";
      return true;
    }));
  }
};

TEST(GuiPinTest, DestroyedOutputDetachesItsInputsAndStopsAtAHandlingDelegate) {
  int deleted = 0;
  auto out = std::make_unique<GuiPinOut<bool>>();
  GuiPinIn<bool> plain;
  plain.Attach(out.get());
  // Two such owners sit on the output's observer list, so the teardown must survive entries
  // vanishing while it works through them. Nothing else deletes them, so the count of 2 depends on
  // their delegates running.
  for (int i = 0; i < 2; ++i) (new SelfDeletingOwner(&deleted))->pin.Attach(out.get());
  // With true upstream, the false read at the end shows that the plain input has left the output's
  // value behind.
  out->SetValue(true, nullptr);
  out.reset();  // ASan: no pin is touched after its owner deleted it
  EXPECT_EQ(deleted, 2);
  EXPECT_FALSE(plain.IsConnected());
  EXPECT_FALSE(plain.GetValue());
}

TEST(GuiPinTest, RawSizesHandedOut) {
  GuiPinOut<std::u16string> text;
  text.SetValue(u"ab", nullptr);
  // Two UTF-16 code units of 2 bytes each, with no terminator counted.
  EXPECT_EQ(RawSize(text), 4);
  text.SetValue(u"", nullptr);
  EXPECT_EQ(RawSize(text), 0);
  GuiPinOut<double> precise;
  EXPECT_EQ(RawSize(precise), 8);
  GuiPinOut<bool> flag;
  EXPECT_EQ(RawSize(flag), 1);
  GuiPinOut<std::int32_t> whole;
  EXPECT_EQ(RawSize(whole), 4);
}

TEST(GuiPinTest, RawWritesThatCannotHoldTheValueAreRefused) {
  const std::uint8_t bytes[8] = {};
  struct Case {
    std::int32_t datatype, size;
    const void* data;
    bool taken;
  };
  // Fixed-size datatypes need at least their full width: 8 bytes for 3, 4 for 8, 1 for 4. Datatype
  // 10 has no minimum and takes zero bytes even from null, but a negative size, or null with a
  // length, is refused.
  const Case cases[] = {
      {8, 3, bytes, false},    {8, 4, bytes, true},    {6, 0, bytes, false},
      {3, 7, bytes, false},    {3, 8, bytes, true},    {4, 0, bytes, false},
      {4, 1, bytes, true},     {8, 4, nullptr, false}, {10, -1, bytes, false},
      {10, 5, nullptr, false}, {10, 0, nullptr, true}, {10, 5, bytes, true},
      {1, 3, bytes, true},     {1, 2, nullptr, false},
  };
  // The accepted writes carry zeros or nothing, so over this nonzero start each must change the
  // raw form, while a refused one leaves it equal. Eight bytes cover the widest fixed type, and
  // narrower types take the longer buffer too.
  const std::uint8_t sentinel[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  for (const Case& c : cases) {
    auto out = GuiPinFactoryTable(c.datatype)->CreatePin(kGuiPinOut, false);
    out->SetFromRaw(sentinel, 8, 0);
    const std::vector<std::uint8_t> before = Raw(*out);
    out->SetFromRaw(c.data, c.size, 0);
    EXPECT_EQ(Raw(*out) != before, c.taken) << c.datatype << " size " << c.size;
  }
  GuiPinOut<std::u16string> text;  // odd sizes keep the whole code units
  // Five bytes hold two whole code units and half of the third, so "z" is dropped.
  text.SetFromRaw(u"xyz", 5, 0);
  EXPECT_EQ(text.GetValue(), u"xy");
}

TEST(GuiPinTest, LargeBlobsPassWhole) {
  GuiPinOut<MpBlob> out;
  GuiPinIn<MpBlob> in;
  in.Attach(&out);
  std::vector<std::uint8_t> payload(1 << 20);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  // Written through the input and checked on the output, then read back through the input, so
  // 1,048,576 bytes cross the connection in both directions.
  in.SetFromRaw(payload.data(), static_cast<std::int32_t>(payload.size()), 0);
  EXPECT_TRUE(out.GetValue().Equals(payload.data(), static_cast<std::int32_t>(payload.size())));
  EXPECT_EQ(RawSize(in), 1 << 20);
}

TEST(GuiPinTest, PerVoicePinsCarryOneValuePerVoice) {
  using Out = GuiArrayPin<float, StoragePolicyOutput>;
  using In = GuiArrayPin<float, StoragePolicyInput>;
  Out out;
  std::vector<std::int32_t> outVoices, aVoices, bVoices;
  out.AddDelegate(new GuiPinUpdateDelegate_D(
      [&](std::int32_t, std::int32_t, std::int32_t v) { outVoices.push_back(v); }, 0, 0));
  In a, b;
  a.AddDelegate(new GuiPinUpdateDelegate_D(
      [&](std::int32_t, std::int32_t, std::int32_t v) { aVoices.push_back(v); }, 0, 0));
  b.AddDelegate(new GuiPinUpdateDelegate_D(
      [&](std::int32_t, std::int32_t, std::int32_t v) { bVoices.push_back(v); }, 0, 0));
  ASSERT_TRUE(a.Attach(&out));
  ASSERT_EQ(aVoices.size(), 128u) << "once per voice at attach";
  EXPECT_EQ(aVoices.front(), 0);
  EXPECT_EQ(aVoices.back(), 127);
  b.Attach(&out);
  // Each attach reported all 128 voices; clearing leaves only what the single write below causes.
  aVoices.clear();
  bVoices.clear();

  const float value = 0.25f;
  // One write to voice 5 reaches the writing pin, its sibling and the output's own delegate
  // exactly once each.
  a.SetFromRaw(&value, 4, 5);
  EXPECT_EQ(aVoices, std::vector<std::int32_t>{5});
  EXPECT_EQ(bVoices, std::vector<std::int32_t>{5});
  EXPECT_EQ(outVoices, std::vector<std::int32_t>{5});
  EXPECT_EQ(RawValue<float>(b, 5), 0.25f);
  EXPECT_EQ(RawValue<float>(b, 4), 0.0f);

  // 128 is the first index past the end. 1 << 30 times 4 bytes is 2^32, which wraps to 0 in 32-bit
  // arithmetic, so an unchecked offset could land on voice 0.
  for (const std::int32_t voice : {-1, 128, 1 << 30}) {  // refused, read as the default
    a.SetFromRaw(&value, 4, voice);
    out.SetFromRaw(&value, 4, voice);
    EXPECT_EQ(RawValue<float>(a, voice), 0.0f);
  }
  // Still only the write to voice 5: the refused voices notified nobody.
  EXPECT_EQ(outVoices.size(), 1u);

  In unconnected;
  unconnected.SetFromRaw(&value, 4, 0);  // no source: ignored
  EXPECT_EQ(RawValue<float>(unconnected), 0.0f);
  GuiArrayPin<std::int32_t, StoragePolicyInput> wrongType;
  EXPECT_FALSE(wrongType.Attach(&out));
  EXPECT_EQ(out.ObserverCount(), 2u) << "a pin of another type is not listed";
}

TEST(GuiPinTest, DestroyedPerVoiceOutputLeavesItsInputsWithoutASource) {
  using In = GuiArrayPin<bool, StoragePolicyInput>;
  In in;
  {
    // The inner scope destroys the output while the input is still alive and attached.
    GuiArrayPin<bool, StoragePolicyOutput> out;
    in.Attach(&out);
  }
  EXPECT_FALSE(in.IsConnected());
  const bool on = true;
  in.SetFromRaw(&on, 1, 0);  // ASan: no freed source is reached
}

TEST(GuiPinTest, PinMapEdgesAndItsIterator) {
  Owner owner;
  auto* first = new GuiPinIn<float>;
  GuiPinOut<float> member;
  // The last argument passes ownership: the heap pin goes to the owner, while the stack pin below
  // stays with this function. Being declared later, that one is destroyed before the owner.
  EXPECT_TRUE(owner.AddPin(7, first, true));
  EXPECT_TRUE(owner.AddPin(2, &member, false));
  GuiPinIn<float> duplicate;
  EXPECT_FALSE(owner.AddPin(7, &duplicate, false)) << "the first entry stays";
  EXPECT_EQ(owner.FindPin(7), first);
  // Positions follow ascending pin index, not the order of adding: 2 comes before 7 although it
  // was added second.
  EXPECT_EQ(owner.PinAt(0), &member);
  EXPECT_EQ(owner.PinIndexAt(1), 7);
  EXPECT_EQ(owner.PinAt(2), nullptr);
  EXPECT_EQ(owner.PinIndexAt(2), -1);
  EXPECT_EQ(owner.PinIndexAt(-1), -1);

  void* object = nullptr;
  ASSERT_EQ(owner.CreatePinIterator(&object), 0);
  auto* it = static_cast<qnsdk::IMpPinIterator*>(object);
  std::int32_t value = 0;
  ASSERT_EQ(it->first(), 0);
  it->getPinId(&value);
  EXPECT_EQ(value, 2);
  it->getPinDirection(&value);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(it->next(), 0);
  it->getPinId(&value);
  EXPECT_EQ(value, 7);
  it->getPinDatatype(&value);
  EXPECT_EQ(value, 6);
  // The iterator stays usable past the end; its getters then answer -1.
  EXPECT_EQ(it->next(), -1);
  it->getPinId(&value);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(it->release(), 0);

  // An owner without pins still hands out an iterator, which must be released like the other; only
  // first() reports that there is nothing.
  HasGuiPins empty;
  ASSERT_EQ(empty.CreatePinIterator(&object), 0);
  it = static_cast<qnsdk::IMpPinIterator*>(object);
  EXPECT_EQ(it->first(), -1);
  it->release();
}

}  // namespace gui_pin_test
}  // namespace
}  // namespace quillon::test
