/*
 * Checks the two stores that hold a parameter's value per program, one with a fixed byte size and
 * one with a size per slot, mostly by running the same table of cases over both through factory
 * functions. Values go in through SetValue or ReadValue and are read back as byte vectors, and
 * ByteSink and ByteSource stand in for the message streams between a writer and a reader.
 * DirtyBits, the set of program indexes marked as changed, is also tested on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/patch/PatchStorage.h"

namespace quillon {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ByteSink : public my_output_stream {
 public:
  void Write(const void* data, std::int32_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
  }
  Bytes bytes;
};

// One message's payload; reads past the end give zeros, as the queue's streams do.
class ByteSource : public my_input_stream {
 public:
  explicit ByteSource(Bytes bytes) : bytes_(std::move(bytes)) {}
  void Read(void* data, std::int32_t count) override {
    // A negative count makes n negative too, so the return below must come before any copy. The
    // check on n also avoids calling memcpy with the null pointer an empty vector may give.
    const std::int32_t n = std::min(count, Remaining());
    if (count <= 0) return;
    if (n > 0) std::memcpy(data, bytes_.data() + pos_, static_cast<std::size_t>(n));
    std::memset(static_cast<std::uint8_t*>(data) + n, 0, static_cast<std::size_t>(count - n));
    pos_ += static_cast<std::size_t>(n);
  }
  std::int32_t Remaining() const override {
    return static_cast<std::int32_t>(bytes_.size() - pos_);
  }

 private:
  Bytes bytes_;
  std::size_t pos_ = 0;
};

// Gives an empty vector both for a null pointer and for a value of size 0. Tests that must tell an
// unset slot from an empty value look at the result of SetValue instead.
Bytes stored(const PatchStorageBase& storage, std::int32_t program) {
  const std::uint8_t* data = storage.GetData(program);
  return data ? Bytes(data, data + storage.GetSize(program)) : Bytes();
}

bool set(PatchStorageBase& storage, const Bytes& bytes, std::int32_t program = 0) {
  return storage.SetValue(bytes.data(), static_cast<std::int32_t>(bytes.size()), program);
}

// Builds the count that precedes a variable-size value in a stream, in the machine's own byte
// order.
Bytes int32Bytes(std::int32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

using MakeStorage = std::function<std::unique_ptr<PatchStorageBase>(std::int32_t count)>;
// The factories hide the constructor difference, so one test body can run on both stores. Fixed
// values are 4 bytes here, which is why shared test data is 4 bytes long.
const MakeStorage kFixed4 = [](std::int32_t n) {
  return std::make_unique<PatchStorageFixedSize>(n, 4);
};
const MakeStorage kVariable = [](std::int32_t n) {
  return std::make_unique<PatchStorageVariableSize>(n);
};

TEST(PatchStorage, SetValueReportsAChangeOnlyWhenTheBytesDiffer) {
  struct Step {
    Bytes value;
    bool changed;
  };
  struct Case {
    const char* name;
    MakeStorage make;
    // Steps build on each other: each value is compared with what the step before left in the
    // slot.
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"fixed",
       kFixed4,
       {{{1, 2, 3, 4}, true},
        {{1, 2, 3, 4}, false},
        {{1, 2, 3, 5}, true},
        {{9, 2, 3, 5}, true},
        {{9, 2, 3, 5}, false}}},
      {"variable",
       kVariable,
       {{{}, true},  // a fresh slot holds no value, so even an empty text is news
        {{}, false},
        {{'a', 0, 'b', 0}, true},
        {{'a', 0, 'b', 0}, false},
        {{'a', 0, 'c', 0}, true},
        {{'a', 0, 'c', 0, 'd', 0}, true},
        {{}, true},
        {{}, false}}},
  };
  for (const Case& c : cases) {
    auto storage = c.make(128);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(set(*storage, c.steps[i].value, 7), c.steps[i].changed) << c.name << " step " << i;
      EXPECT_EQ(stored(*storage, 7), c.steps[i].value) << c.name << " step " << i;
    }
  }
}

TEST(PatchStorage, FixedSizeStorageStartsAtZeroAndCopiesOnlyTheValueSize) {
  PatchStorageFixedSize storage(2, 4);
  EXPECT_EQ(stored(storage, 1), (Bytes{0, 0, 0, 0}));
  // The two surplus bytes must be dropped, not spill into a neighbouring program.
  EXPECT_TRUE(set(storage, {1, 2, 3, 4, 5, 6}, 1));
  EXPECT_EQ(stored(storage, 1), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(stored(storage, 0), (Bytes{0, 0, 0, 0}));
}

TEST(PatchStorage, RefusesProgramsOutOfRangeAndShortOrMissingData) {
  for (const MakeStorage& make : {kFixed4, kVariable}) {
    auto storage = make(2);
    // Program 1 is filled first and compared again at the end, so a refused call that still wrote
    // something would show up.
    ASSERT_TRUE(set(*storage, {1, 2, 3, 4}, 1));
    EXPECT_FALSE(set(*storage, {5, 6, 7, 8}, -1));
    EXPECT_FALSE(set(*storage, {5, 6, 7, 8}, 2));
    EXPECT_FALSE(storage->SetValue(nullptr, 4, 1));
    EXPECT_FALSE(storage->SetValue("abcd", -1, 1));
    EXPECT_EQ(storage->GetData(2), nullptr);
    EXPECT_EQ(storage->GetData(-1), nullptr);
    EXPECT_EQ(storage->GetSize(2), 0);
    // Marking a program that does not exist must neither be remembered nor land on the bits of
    // programs 0 and 1.
    storage->SetDirty(2, true);
    storage->SetDirty(-1, true);
    EXPECT_FALSE(storage->IsDirty(2));
    EXPECT_FALSE(storage->IsDirty(0) || storage->IsDirty(1));
    ByteSink sink;
    EXPECT_FALSE(storage->WriteValue(sink, 2));
    EXPECT_TRUE(sink.bytes.empty());
    EXPECT_EQ(stored(*storage, 1), (Bytes{1, 2, 3, 4}));
  }
  PatchStorageFixedSize fixed(1, 4);
  EXPECT_FALSE(set(fixed, {1, 2, 3}));  // fewer bytes than a value: never read past them
  EXPECT_EQ(stored(fixed, 0), (Bytes{0, 0, 0, 0}));
}

TEST(PatchStorage, DirtyBitsArePerProgram) {
  PatchStorageFixedSize storage(128, 1);
  storage.SetDirty(0, true);
  storage.SetDirty(127, true);
  // Bit 64 is set and cleared again to show that clearing one program leaves the marks of 0 and
  // 127 in place.
  storage.SetDirty(64, true);
  storage.SetDirty(64, false);
  for (std::int32_t p = 0; p < 128; ++p) EXPECT_EQ(storage.IsDirty(p), p == 0 || p == 127) << p;
  EXPECT_FALSE(set(storage, {0}, 5));  // storing does not touch the dirty bits
  EXPECT_FALSE(storage.IsDirty(5));
}

// Members on both sides of the 64-bit word boundaries, walked both ways; a shrink drops members.
TEST(PatchStorage, DirtyBitsWalkOnlyTheirMembersInBothDirections) {
  // 130 bits take three 64-bit words, the last holding only bits 128 and 129, so the walk has to
  // cross two word boundaries.
  DirtyBits bits(130);
  for (std::int32_t i : {0, 63, 64, 65, 127, 129}) bits.Set(i, true);
  bits.Set(-1, true);
  bits.Set(130, true);  // outside: ignored
  std::vector<std::int32_t> up, down;
  // NextUp includes its start index, so the loop continues from i + 1. NextDown excludes it, so
  // that walk starts at Size() and continues from i itself; passing i - 1 would skip 64 after 65.
  // Both return -1 when no member is left.
  for (std::int32_t i = bits.NextUp(0); i >= 0; i = bits.NextUp(i + 1)) up.push_back(i);
  for (std::int32_t i = bits.NextDown(bits.Size()); i >= 0; i = bits.NextDown(i)) down.push_back(i);
  EXPECT_EQ(up, (std::vector<std::int32_t>{0, 63, 64, 65, 127, 129}));
  EXPECT_EQ(down, (std::vector<std::int32_t>{129, 127, 65, 64, 63, 0}));
  EXPECT_EQ(bits.NextUp(66), 127);
  EXPECT_EQ(bits.NextDown(63), 0);
  EXPECT_EQ(bits.NextDown(0), -1);
  // Only bits 0 to 63 survive, so a search from 64 starts beyond the end and finds nothing.
  bits.Resize(64);
  EXPECT_EQ(bits.NextUp(1), 63);
  EXPECT_EQ(bits.NextUp(64), -1);
  bits.Resize(130);
  EXPECT_FALSE(bits.Test(129)) << "a member dropped by a shrink stays dropped";
  bits.Set(0, false);
  bits.Set(63, false);
  EXPECT_FALSE(bits.Any());
}

TEST(PatchStorage, ResizeSpreadsProgramZeroOrKeepsTheFirstPrograms) {
  struct Case {
    const char* name;
    MakeStorage make;
    std::int32_t from, to;
    std::int32_t keptPrograms;  // programs that keep their own value; the rest get program 0's
  };
  // Fixed storage going from 128 to 4 keeps programs 0 to 3 as they were, while variable storage
  // gives all four the value of program 0. Growing from 1 to 128 copies program 0 into every new
  // slot in both.
  const Case cases[] = {
      {"fixed 128 to 1", kFixed4, 128, 1, 1},      {"fixed 1 to 128", kFixed4, 1, 128, 1},
      {"fixed 128 to 4", kFixed4, 128, 4, 4},      {"fixed same size", kFixed4, 8, 8, 8},
      {"variable 128 to 1", kVariable, 128, 1, 1}, {"variable 1 to 128", kVariable, 1, 128, 1},
      {"variable 128 to 4", kVariable, 128, 4, 1}, {"variable same size", kVariable, 8, 8, 1},
  };
  for (const Case& c : cases) {
    auto storage = c.make(c.from);
    // Each program gets its own first byte, p + 1, so the check can tell whose value a slot holds.
    // The largest, 128, still fits in a byte.
    for (std::int32_t p = 0; p < c.from; ++p) {
      set(*storage, {static_cast<std::uint8_t>(p + 1), 0, 0, 0xAA}, p);
      storage->SetDirty(p, true);
    }
    storage->Resize(c.to);
    ASSERT_EQ(storage->PatchCount(), c.to) << c.name;
    for (std::int32_t p = 0; p < c.to; ++p) {
      // For program 3 after 128 to 4, fixed storage expects 4 (its own value) and variable storage
      // expects 1 (program 0's).
      const auto own = static_cast<std::uint8_t>((p < c.keptPrograms ? p : 0) + 1);
      EXPECT_EQ(stored(*storage, p), (Bytes{own, 0, 0, 0xAA})) << c.name << " program " << p;
      // Dirty marks stay with their index and are not spread with the value: after 1 to 128 only
      // program 0 is dirty.
      EXPECT_EQ(storage->IsDirty(p), p < c.from) << c.name << " program " << p;
    }
    EXPECT_EQ(storage->GetData(c.to), nullptr) << c.name;
  }
}

TEST(PatchStorage, ResizedVariableSlotsKeepANeverSetSlotUnset) {
  PatchStorageVariableSize storage(1);
  storage.Resize(3);
  // A null pointer is accepted here because the size is 0; with a size of 4 it is refused.
  EXPECT_TRUE(storage.SetValue(nullptr, 0, 2));  // still a fresh slot: empty is a change
}

TEST(PatchStorage, VariableSlotKeepsItsBufferWhileTheByteCountStays) {
  PatchStorageVariableSize storage(1);
  set(storage, {1, 2, 3});
  // A pointer from GetData stays good across a store of the same size, here 3 bytes over 3 bytes.
  const std::uint8_t* buffer = storage.GetData(0);
  EXPECT_TRUE(set(storage, {4, 5, 6}));
  EXPECT_EQ(storage.GetData(0), buffer);
}

TEST(PatchStorage, StreamFormIsBareBytesForFixedAndCountedBytesForVariable) {
  PatchStorageFixedSize fixed(128, 4);
  PatchStorageVariableSize variable(128);
  set(fixed, {1, 2, 3, 4}, 3);
  set(variable, {'h', 0, 'i', 0}, 3);
  set(variable, {}, 9);
  ByteSink sink;
  fixed.WriteValue(sink, 3);
  variable.WriteValue(sink, 3);
  variable.WriteValue(sink, 9);
  // The fixed value is written without a size, since the reader knows it. Each variable value has
  // a 4-byte count in front, so the empty one is just a count of 0, and the stream totals 16
  // bytes.
  const Bytes expected = concat({{1, 2, 3, 4}, int32Bytes(4), {'h', 0, 'i', 0}, int32Bytes(0)});
  ASSERT_EQ(sink.bytes, expected);

  PatchStorageFixedSize fixedCopy(128, 4);
  PatchStorageVariableSize variableCopy(128);
  // The stream carries no program number or type, so values must be read in the order they were
  // written. Reading program 3's value into program 100 shows that the caller chooses the slot.
  ByteSource source(sink.bytes);
  EXPECT_TRUE(fixedCopy.ReadValue(source, 100));
  EXPECT_TRUE(variableCopy.ReadValue(source, 100));
  EXPECT_TRUE(variableCopy.ReadValue(source, 101));
  EXPECT_EQ(source.Remaining(), 0);
  EXPECT_EQ(stored(fixedCopy, 100), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(stored(variableCopy, 100), (Bytes{'h', 0, 'i', 0}));
  EXPECT_EQ(variableCopy.GetSize(101), 0);
  EXPECT_FALSE(variableCopy.SetValue(nullptr, 0, 101));  // read back as a set empty value
}

TEST(PatchStorage, DamagedStreamsAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    MakeStorage make;
    Bytes stream;
  };
  // The count has to be checked against the bytes left, as with 5 when only 4 follow. In the last
  // case the source pads the missing half with zeros, so the count reads as 4 with nothing behind
  // it.
  const Case cases[] = {
      {"fixed value cut short", kFixed4, {9, 9}},
      {"fixed empty stream", kFixed4, {}},
      {"variable negative count", kVariable, concat({int32Bytes(-4), {9, 9, 9, 9}})},
      {"variable count beyond the stream", kVariable, concat({int32Bytes(5), {9, 9, 9, 9}})},
      {"variable huge count", kVariable, concat({int32Bytes(0x7fffffff), {9}})},
      {"variable count cut short", kVariable, {4, 0}},
  };
  for (const Case& c : cases) {
    auto storage = c.make(2);
    set(*storage, {1, 2, 3, 4}, 1);
    ByteSource source(c.stream);
    EXPECT_FALSE(storage->ReadValue(source, 1)) << c.name;
    EXPECT_EQ(stored(*storage, 1), (Bytes{1, 2, 3, 4})) << c.name;
    EXPECT_EQ(source.Remaining(), 0) << c.name << ": the damaged message is not read further";
  }
}

TEST(PatchStorage, ValueForAProgramOutOfRangeIsSkippedSoTheNextValueStillReads) {
  for (const MakeStorage& make : {kFixed4, kVariable}) {
    auto writer = make(128);
    set(*writer, {1, 1, 1, 1}, 0);
    set(*writer, {2, 2, 2, 2}, 1);
    ByteSink sink;
    writer->WriteValue(sink, 0);
    writer->WriteValue(sink, 1);

    auto reader = make(1);
    ByteSource source(sink.bytes);
    // The reader has only program 0, so this value is refused but its bytes are still consumed.
    // Otherwise the next read would return 1, 1, 1, 1 instead of the second value.
    EXPECT_FALSE(reader->ReadValue(source, 1));
    EXPECT_TRUE(reader->ReadValue(source, 0));
    EXPECT_EQ(stored(*reader, 0), (Bytes{2, 2, 2, 2}));
  }
}

}  // namespace
}  // namespace quillon
