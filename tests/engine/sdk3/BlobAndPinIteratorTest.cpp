// The SDK's blob value (buffer reuse, shrinking in place, growing loses the bytes, equality) and
// the DSP pin iterator over a module's plugs, its ends and its reference count.
#include <gtest/gtest.h>

#include <memory>

#include "engine/module/MpBlob.h"
#include "engine/module/UPlug.h"
#include "engine/module/ug_base.h"
#include "engine/sdk3/MpPinIterator.h"

namespace quillon::test {
namespace {
namespace blob_iterator_test {

TEST(MpBlobTest, AssignOfTheSameSizeReusesTheBuffer) {
  const std::uint8_t a[] = {1, 2, 3, 4}, b[] = {5, 6, 7, 8}, c[] = {9, 9};
  MpBlob blob(a, 4);
  const std::uint8_t* buffer = blob.GetData();
  blob.Assign(b, 4);
  // The same address shows that the bytes were overwritten in place, with no new allocation.
  EXPECT_EQ(blob.GetData(), buffer);
  EXPECT_TRUE(blob.Equals(b, 4));
  blob.Assign(c, 2);
  EXPECT_TRUE(blob.Equals(c, 2));
  // A negative size counts as empty, and the null source is then not read.
  blob.Assign(nullptr, -3);
  EXPECT_EQ(blob.GetSize(), 0);
  EXPECT_EQ(blob.GetData(), nullptr);
}

TEST(MpBlobTest, ShrinkingKeepsTheBytesAndGrowingGivesAFreshBuffer) {
  const std::uint8_t a[] = {1, 2, 3, 4};
  MpBlob blob(a, 4);
  const std::uint8_t* buffer = blob.GetData();
  // Shrinking only lowers the size: the buffer stays, and its first 2 bytes are still 1 and 2.
  blob.Resize(2);
  EXPECT_EQ(blob.GetData(), buffer);
  EXPECT_TRUE(blob.Equals(a, 2));
  blob.Resize(8);  // as the SDK's blob: the old contents are not carried over
  ASSERT_EQ(blob.GetSize(), 8);
  // All 8 bytes are zero, including the first two, which held 1 and 2 before the resize.
  for (std::int32_t i = 0; i < 8; ++i) EXPECT_EQ(blob.GetData()[i], 0) << i;
  blob.Resize(-1);
  EXPECT_EQ(blob.GetSize(), 0);
}

TEST(MpBlobTest, EqualityTable) {
  const std::uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
  struct Case {
    MpBlob left, right;
    bool equal;
  };
  // A size of zero or less gives an empty blob whatever the pointer, and empty blobs are equal.
  // The pair of 2-byte blobs from a and b is equal because the differing third byte lies outside
  // both.
  const Case cases[] = {
      {MpBlob(), MpBlob(), true},         {MpBlob(a, 0), MpBlob(nullptr, -5), true},
      {MpBlob(a, 3), MpBlob(a, 3), true}, {MpBlob(a, 3), MpBlob(b, 3), false},  // one byte differs
      {MpBlob(a, 2), MpBlob(b, 2), true}, {MpBlob(a, 2), MpBlob(a, 3), false},  // sizes differ
      {MpBlob(), MpBlob(a, 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.left == c.right, c.equal);
    // Compared both ways round, so that a comparison using only the left side's size would be
    // caught.
    EXPECT_EQ(c.right == c.left, c.equal);
  }
  // Index 2 is the pair of equal 3-byte blobs; a new row put before it would change what is copied
  // here.
  MpBlob copy(cases[2].left);
  EXPECT_TRUE(copy == cases[2].left);
  EXPECT_NE(copy.GetData(), cases[2].left.GetData()) << "a copy owns its own bytes";
}

// The smallest module that can be created. It declares no pins of its own, so a test decides
// exactly which plugs exist.
class Pins : public ug_base {
 public:
  ug_base* Create() override { return new Pins; }
  void ListInterface(PinList&) override {}
};

// The caller receives one reference and has to give it back with release(), which deletes the
// iterator when it returns 0. The iterator is built over the module, so the tests keep the module
// alive longer.
qnsdk::IMpPinIterator* IteratorOver(const ug_base& module) {
  void* object = nullptr;
  EXPECT_EQ(qnsdk::HandOut(new qnsdk::MpPinIterator(module), &object), qnsdk::kMpOk);
  return static_cast<qnsdk::IMpPinIterator*>(object);
}

TEST(MpPinIteratorTest, WalksThePlugsAndAnswersMinusOneAtTheEnds) {
  Pins empty;
  qnsdk::IMpPinIterator* none = IteratorOver(empty);
  // Starts at 5, so the -1 expected below must have been written by the failing call.
  std::int32_t value = 5;
  EXPECT_EQ(none->first(), -1);
  EXPECT_EQ(none->getPinId(&value), qnsdk::kMpFail);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(none->release(), 0);

  Pins module;
  // The two plugs differ in id and datatype, so an answer taken from the wrong plug shows.
  module.AddPlug(std::make_unique<UPlug>(&module, 0, 6));
  module.AddPlug(std::make_unique<UPlug>(&module, 1, 5));
  qnsdk::IMpPinIterator* it = IteratorOver(module);
  EXPECT_EQ(it->getCount(&value), qnsdk::kMpOk);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(it->first(), 0);
  it->getPinDatatype(&value);
  EXPECT_EQ(value, 6);
  ASSERT_EQ(it->next(), 0);
  it->getPinId(&value);
  EXPECT_EQ(value, 1);
  it->getPinDirection(&value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(it->next(), -1);
  // Asked again past the end, it still answers -1 and doesn't wrap round to the first plug.
  EXPECT_EQ(it->next(), -1);
  EXPECT_EQ(it->getPinDatatype(&value), qnsdk::kMpFail) << "no plug past the end";
  EXPECT_EQ(value, -1);
  EXPECT_EQ(it->getPinId(nullptr), qnsdk::kMpFail);

  void* again = nullptr;
  // Success adds a reference to the same object, so two releases are due below: the first returns
  // 1, the second 0.
  EXPECT_EQ(it->queryInterface(qnsdk::kIidMpPinIterator, &again), qnsdk::kMpOk);
  // A refused interface adds no reference and clears the out pointer, which still held the
  // iterator from the call above.
  EXPECT_EQ(it->queryInterface(qnsdk::kIidMpPlugin, &again), qnsdk::kMpNoSupport);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(it->release(), 1);
  EXPECT_EQ(it->release(), 0);  // deleted (LSan would see a leak otherwise)
}

}  // namespace blob_iterator_test
}  // namespace
}  // namespace quillon::test
