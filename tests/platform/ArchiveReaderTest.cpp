/*
 * Feeds byte archives to the reader and checks the object graph it builds or the cause it gives
 * for refusing them. The input comes from hand-written hex files, from archives built with
 * ArchiveModel and WriteToyArchive, and from short byte arrays. LoadToyArchive returns the root,
 * the extra objects, the objects without an owner and the file version, while LoadFailure reduces
 * a load to its cause for the truncated, malformed and nested inputs. Two tests near the end drive
 * CArchive directly, to check store mode and the state after FinishLoad.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "tests/support/ArchiveToyClasses.h"
#include "tests/support/HexBytes.h"

namespace quillon::test {
namespace {

using platform::CArchive;
using platform::CArchiveException;
using platform::CObject;

std::vector<std::uint8_t> Golden(const char* name) {
  return ReadHexFile(std::filesystem::path(QUILLON_GOLDEN_DIR) / name);
}

// Returns `none` when the load succeeds and discards what was loaded. Only CArchiveException is
// caught, so an exception of another type escapes and fails the test instead of passing for a
// cause.
CArchiveException::Cause LoadFailure(std::span<const std::uint8_t> bytes,
                                     int maxDepth = CArchive::kDefaultMaxDepth) {
  try {
    LoadToyArchive(bytes, maxDepth);
  } catch (const CArchiveException& e) {
    return e.GetCause();
  }
  return CArchiveException::none;
}

TEST(ArchiveReader, ReadsHandWrittenSharedAndCyclicReferences) {
  const auto loaded = LoadToyArchive(Golden("shared-and-cyclic.hex"));
  EXPECT_EQ(loaded.version, 120960);
  auto* root = dynamic_cast<ToyNode*>(loaded.root.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->value, 7);
  EXPECT_EQ(root->name, u"Root");
  ASSERT_EQ(root->children.size(), 2u);
  ToyNode* a = root->children[0];
  auto* b = dynamic_cast<ToyLeaf*>(root->children[1]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->GetRuntimeClass(), &ToyNode::RuntimeClass());
  EXPECT_EQ(a->value, 1);
  EXPECT_EQ(a->name, u"A");
  EXPECT_EQ(a->link, root);  // referred to while its own fields were being read
  EXPECT_EQ(b->value, -1);
  EXPECT_EQ(b->name, u"caf\u00e9");
  EXPECT_EQ(b->link, a);
  EXPECT_EQ(b->gain, 0.5f);
  EXPECT_TRUE(b->on);
  EXPECT_EQ(b->small, -2);
  EXPECT_EQ(b->text, "hi");
  EXPECT_EQ(b->point[0], 3);
  EXPECT_EQ(b->point[1], -4);
  EXPECT_EQ(b->extra, 0x12345678);
  EXPECT_EQ(root->link, b);
  ASSERT_EQ(loaded.extras.size(), 1u);
  // The extra reference resolves to the child already read, not to a second copy. Nothing is left
  // unowned, since both children are kept by the root.
  EXPECT_EQ(loaded.extras[0], a);
  EXPECT_TRUE(loaded.unowned.empty());
}

TEST(ArchiveReader, ReadsHandWrittenBigTagsAndAnyVersionableSchema) {
  const auto loaded = LoadToyArchive(Golden("big-tags-and-versionable.hex"));
  auto* port = dynamic_cast<ToyPort*>(loaded.root.get());
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->id, 9);
  // The partner is the port itself, so the port has to be known by its id before its own fields
  // are complete.
  EXPECT_EQ(port->partner, port);
  ASSERT_EQ(port->nodes.size(), 2u);
  auto* first = dynamic_cast<ToyVersioned*>(port->nodes[0]);
  auto* second = dynamic_cast<ToyVersioned*>(port->nodes[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->storedSchema, 7);
  EXPECT_EQ(second->storedSchema, 7);  // a class back-reference keeps the stored schema
  EXPECT_EQ(first->value, 5);
  EXPECT_EQ(first->name, u"ab");
  EXPECT_EQ(first->link, nullptr);
  EXPECT_EQ(second->value, 6);
  EXPECT_EQ(second->name, u"");
  EXPECT_EQ(second->link, first);
}

TEST(ArchiveReader, TruncationAtEveryOffsetIsEndOfFile) {
  for (const char* name : {"shared-and-cyclic.hex", "big-tags-and-versionable.hex"}) {
    const auto bytes = Golden(name);
    // The loop stops one short of the full size, so every proper prefix is tried, from the empty
    // archive on. Each must report endOfFile; a partial load or another cause counts as a failure.
    for (std::size_t size = 0; size < bytes.size(); ++size)
      EXPECT_EQ(LoadFailure(std::span(bytes).first(size)), CArchiveException::endOfFile)
          << name << " cut at " << size;
  }
}

// `root` builds its records inside the model it is given and returns a pointer to one of them, so
// the model must outlive the writing of the archive.
struct MalformedCase {
  const char* what;
  std::function<const ArchiveObject*(ArchiveModel&)> root;
  CArchiveException::Cause cause;
};

// A root ToyNode whose only child is `child`.
const ArchiveObject* Holding(ArchiveModel& m, const ArchiveObject* child) {
  return &MakeToyNode(m, {.value = 0, .name = u"", .children = {child}});
}

// In the cases with hand-written tags the ToyNode class record takes id 1 and the root object id
// 2. Tag 0x0001 therefore names a class where an object is wanted, 0x8002 (class bit plus id 2)
// names an object where a class is wanted, and 0x0050 asks for id 80 when only two are assigned.
const MalformedCase kMalformed[] = {
    {"unknown class name",
     [](ArchiveModel& m) { return &WriteToyNodeFields(m.Make("ToyNope"), {}); },
     CArchiveException::badClass},
    {"class name of 64 bytes", [](ArchiveModel& m) { return &m.Make(std::string(64, 'N')); },
     CArchiveException::badClass},
    {"non-versionable class with another schema",
     [](ArchiveModel& m) { return &WriteToyNodeFields(m.Make("ToyNode", 2), {}); },
     CArchiveException::badSchema},
    {"new object of a class not derived from the one asked for",
     [](ArchiveModel& m) {
       // The port is complete in itself, with an id, a null partner and an empty list, so its
       // class is the only thing wrong with it as a child.
       auto& port = m.Make("ToyPort");
       port.UInt16(1).Null().Count(0);
       return Holding(m, &port);
     },
     CArchiveException::badClass},
    {"back-reference to an object of another class",
     [](ArchiveModel& m) {
       // The port is first written through the link of `a`, which accepts it. As the second child
       // it is then only a back-reference, so the class must be checked on that path too; with the
       // children swapped this would repeat the case above.
       auto& port = m.Make("ToyPort");
       port.UInt16(1).Null().Count(0);
       auto& a = MakeToyNode(m, {.link = &port});
       return &MakeToyNode(m, {.children = {&a, &port}});
     },
     CArchiveException::badClass},
    {"object that lacks the interface a field needs",
     [](ArchiveModel& m) {
       auto& port = m.Make("ToyPort");
       port.UInt16(1).Ref(&MakeToyNode(m, {})).Count(0);
       return &port;
     },
     CArchiveException::badClass},
    {"back-reference past the ids assigned",
     [](ArchiveModel& m) { return &m.Make("ToyNode").Int32(0).Wstring(u"").Null().Tag(0x0050); },
     CArchiveException::badIndex},
    {"back-reference that names a class record",
     [](ArchiveModel& m) { return &m.Make("ToyNode").Int32(0).Wstring(u"").Null().Tag(0x0001); },
     CArchiveException::badIndex},
    {"class back-reference that names an object",
     [](ArchiveModel& m) { return &m.Make("ToyNode").Int32(0).Wstring(u"").Tag(0x8002); },
     CArchiveException::badIndex},
    {"class back-reference to id 0",
     [](ArchiveModel& m) { return &m.Make("ToyNode").Int32(0).Wstring(u"").Tag(0x8000); },
     CArchiveException::badIndex},
    {"big back-reference past the ids assigned",
     [](ArchiveModel& m) {
       // Tag 0x7FFF announces a 32-bit id. The class bit of that form is the top one, so
       // 0x40000000 is still an object id, far past the two assigned.
       return &m.Make("ToyNode").Int32(0).Wstring(u"").Null().Tag(0x7FFF).UInt32(0x40000000);
     },
     CArchiveException::badIndex},
    {"child kept by two owners",
     [](ArchiveModel& m) {
       // The inner node is read first and keeps `a`; the root then lists the same object again
       // through a back-reference.
       auto& a = MakeToyNode(m, {});
       return &MakeToyNode(m, {.children = {&MakeToyNode(m, {.children = {&a}}), &a}});
     },
     CArchiveException::genericException},
    {"object kept as a child of itself",
     [](ArchiveModel& m) {
       // The record is made before its fields, because the child list needs its address. In the
       // archive the child becomes a back-reference to an object still being read.
       auto& root = m.Make("ToyNode");
       return &WriteToyNodeFields(root, {.children = {&root}});
     },
     CArchiveException::genericException},
    {"list count beyond the bytes left",
     [](ArchiveModel& m) { return &m.Make("ToyPort").UInt16(1).Null().Count(100000); },
     CArchiveException::endOfFile},
    {"wide string longer than the bytes left",
     [](ArchiveModel& m) {
       // FF FE FF marks a wide string and 0x40 gives 64 characters, which need 128 bytes, but only
       // 100 follow here.
       return &m.Make("ToyNode")
                   .Int32(0)
                   .Bytes({0xFF, 0xFE, 0xFF, 0x40})
                   .Bytes(std::vector<std::uint8_t>(100, 0));
     },
     CArchiveException::endOfFile},
    {"wide string with a 64-bit length",
     [](ArchiveModel& m) {
       // After the marker, FF, then FFFF, then FFFFFFFF each pass on to a wider length, ending in
       // the 64-bit value 2^63. Doubling that to get bytes wraps to 0 in 64 bits, so a check of
       // the doubled size alone would let it through.
       return &m.Make("ToyNode").Int32(0).Bytes(
           {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x80});
     },
     CArchiveException::endOfFile},
    {"negative byte text length",
     [](ArchiveModel& m) {
       // The -1 sits where the length of the byte text belongs, after the node fields, gain, flag
       // and small number. It must be refused as a bad length, not reported as a lack of bytes.
       auto& leaf = WriteToyNodeFields(m.Make("ToyLeaf"), {});
       leaf.Float(0).Bool(false).Int16(0).Int32(-1);
       return &leaf;
     },
     CArchiveException::genericException},
};

TEST(ArchiveReader, MalformedArchivesFailWithTheirCause) {
  for (const auto& c : kMalformed) {
    // Each case gets a fresh model, so records and ids from one case cannot reach the next.
    ArchiveModel model;
    const auto bytes = WriteToyArchive(kCurrentFileVersion, c.root(model));
    EXPECT_EQ(LoadFailure(bytes), c.cause) << c.what;
  }
}

TEST(ArchiveReader, NestingIsBoundedByTheMaximumDepth) {
  // Builds the chain from the innermost node outwards: the first pass has no child, and each later
  // node holds the one before it. The result has `depth` nodes nested in each other.
  auto chain = [](int depth) {
    ArchiveModel model;
    const ArchiveObject* node = nullptr;
    for (int i = 0; i < depth; ++i)
      node = &MakeToyNode(
          model,
          {.value = i, .children = node ? std::vector{node} : std::vector<const ArchiveObject*>{}});
    return WriteToyArchive(kCurrentFileVersion, node);
  };
  // The limit is inclusive: with a maximum of 8, eight nested nodes load and the ninth is refused.
  EXPECT_EQ(LoadFailure(chain(8), 8), CArchiveException::none);
  EXPECT_EQ(LoadFailure(chain(9), 8), CArchiveException::genericException);
  // The default bound itself fits the stack of an ordinary thread, sanitizers included.
  EXPECT_EQ(LoadFailure(chain(CArchive::kDefaultMaxDepth)), CArchiveException::none);
  EXPECT_EQ(LoadFailure(chain(CArchive::kDefaultMaxDepth + 1)),
            CArchiveException::genericException);
}

TEST(ArchiveReader, ObjectsNobodyKeepsAreHandedBackAtTheEnd) {
  ArchiveModel model;
  // The stray is reached only through a link, and a link does not own its target. The loader
  // therefore hands the object back in `unowned`, which has to stay alive for as long as the
  // root's link is followed.
  auto& stray = MakeToyNode(model, {.value = 42});
  const auto loaded =
      LoadToyArchive(WriteToyArchive(kCurrentFileVersion, &MakeToyNode(model, {.link = &stray})));
  ASSERT_EQ(loaded.unowned.size(), 1u);
  EXPECT_EQ(static_cast<ToyNode*>(loaded.root.get())->link, loaded.unowned[0].get());
  EXPECT_EQ(static_cast<ToyNode*>(loaded.unowned[0].get())->value, 42);
}

TEST(ArchiveReader, FileVersionGatesFieldsDuringTheLoadAndIsCurrentAfterwards) {
  // The two versions sit on either side of the gate: 110000 has no `extra` in the file and leaves
  // it at -1, while 110001 stores and reads 77. The writer must follow the same gate, or the
  // reader would run out of step with the bytes.
  for (const std::int32_t version : {110000, 110001}) {
    ArchiveModel model;
    auto& leaf = WriteToyNodeFields(model.Make("ToyLeaf"), {});
    leaf.Float(0).Bool(false).Int16(0).ByteText("").Point(0, 0);
    if (version > 110000) leaf.Int32(77);
    const auto loaded = LoadToyArchive(WriteToyArchive(version, &leaf));
    EXPECT_EQ(static_cast<ToyLeaf*>(loaded.root.get())->extra, version > 110000 ? 77 : -1);
    EXPECT_EQ(LoadingFileVersion(), kCurrentFileVersion);
  }
  const auto bytes = Golden("shared-and-cyclic.hex");
  // Half an archive makes the load throw midway, so the version must be put back when an exception
  // leaves the load as well as after a normal end.
  EXPECT_EQ(LoadFailure(std::span(bytes).first(bytes.size() / 2)), CArchiveException::endOfFile);
  EXPECT_EQ(LoadingFileVersion(), kCurrentFileVersion);
}

// The toy's Serialize reads its fields, so running it on a storing archive must raise writeOnly at
// once and leave the archive empty.
TEST(ArchiveReader, StoringArchiveRefusesEveryReadBeforeAnyByte) {
  CArchive ar(CArchive::store);
  ToyNode node;
  try {
    node.Serialize(ar);
    ADD_FAILURE() << "a storing archive was read";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::writeOnly);
  }
  EXPECT_TRUE(ar.GetBytes().empty());
  EXPECT_THROW(ar.ReadObject(), CArchiveException);
}

TEST(ArchiveReader, NoObjectIsReadAfterTheLoadFinished) {
  // These bytes start a valid new object: the new-class tag, schema 1, name length 7 and
  // "ToyNode". The refusal thus comes from FinishLoad; without it the reader would accept the
  // class and run out of bytes in the fields, which is endOfFile and not the cause expected here.
  const std::uint8_t bytes[] = {0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00, 'T',
                                'o',  'y',  'N',  'o',  'd',  'e'};
  CArchive ar(bytes);
  ar.FinishLoad();
  try {
    ar.ReadObject();
    ADD_FAILURE() << "read after the end of the load";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::genericException);
  }
}

TEST(ArchiveReader, ExceptionNamesArchiveCauseAndOffset) {
  // The first four bytes are the version, 0x0001D880 or 120960, and the next two a reference to
  // object 5 before any id is assigned. The reported offset is 6 because the tag has been consumed
  // by the time its id is rejected.
  const std::uint8_t bytes[] = {0x80, 0xD8, 0x01, 0x00, 0x05, 0x00};
  try {
    LoadToyArchive(bytes);
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.GetCause(), CArchiveException::badIndex);
    EXPECT_EQ(e.GetFileName(), "toy");
    EXPECT_EQ(e.GetOffset(), 6u);
    EXPECT_STREQ(e.what(), "Archive \"toy\": bad index at byte 6 (object id 5 not assigned yet)");
  }
}

}  // namespace
}  // namespace quillon::test
