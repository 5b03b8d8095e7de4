// Writes the seed corpus of the archive-reader fuzz target: small toy archives from the test
// writer, in both tag forms. Usage: fuzz_archive_seeds DIRECTORY

#include <string>

#include "platform/archive/LoadingFileVersion.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/ArchiveToyClasses.h"

namespace quillon::test {
namespace {

// Builds small graphs of toy objects and saves them as archives, three per tag form and so six
// files in all. The model makes the objects and the writer follows their references from a root,
// so a model has to live until its archives are written. A leaf takes the node fields first and
// its own fields after them.
ArchiveObject& Leaf(ArchiveModel& m, const ArchiveObject* link) {
  auto& leaf = WriteToyNodeFields(m.Make("ToyLeaf"), {.value = -3, .name = u"leaf", .link = link});
  return leaf.Float(0.25f).Bool(true).Int16(-9).ByteText("text").Point(1, 2).Int32(5);
}

// The graph has cycles and shared objects: the port refers to itself, the versioned node links
// back to the root, and "listed" is reached from both the port and the narrow node.
ArchiveObject& Tree(ArchiveModel& m) {
  auto& root = m.Make("ToyNode");
  auto& port = m.Make("ToyPort");
  auto& listed = MakeToyNode(m, {.value = 8, .name = u"listed"});
  port.UInt16(3).Ref(&port).Count(1).Ref(&listed);
  auto& leaf = Leaf(m, &port);
  auto& versioned = WriteToyNodeFields(m.Make("ToyVersioned", 7),
                                       {.value = 2, .children = {&leaf}, .link = &root});
  auto& narrow = m.Make("ToyNode").Int32(4).NarrowCString("caf\xE9").Null().Ref(&listed);
  // The 300-character name is too long for its length to fit in one byte.
  return WriteToyNodeFields(root, {.value = 1,
                                   .name = std::u16string(300, u'w'),
                                   .children = {&versioned, &narrow},
                                   .link = &leaf});
}

}  // namespace

bool WriteArchiveReaderSeeds(const std::filesystem::path& dir) {
  for (const TagForm form : {TagForm::shortest, TagForm::big}) {
    const std::string suffix = form == TagForm::big ? "-big" : "";
    ArchiveModel m;
    auto& tree = Tree(m);
    SaveSeed(dir, "tree" + suffix,
             WriteToyArchive(quillon::kCurrentFileVersion, &tree, {&tree}, form));
    // At version 110000 the leaf ends with its point, without the closing Int32 that Leaf writes.
    SaveSeed(dir, "old-leaf" + suffix,
             WriteToyArchive(110000,
                             &WriteToyNodeFields(m.Make("ToyLeaf"), {})
                                  .Float(0)
                                  .Bool(false)
                                  .Int16(0)
                                  .ByteText("")
                                  .Point(0, 0),
                             {}, form));
    auto& port = m.Make("ToyPort");
    // The count of 2 covers the node and the null after it, so a list with an empty entry is read
    // too.
    port.UInt16(1).Null().Count(2).Ref(&MakeToyNode(m, {})).Null();
    SaveSeed(dir, "port" + suffix, WriteToyArchive(quillon::kCurrentFileVersion, &port, {}, form));
  }
  return true;
}

}  // namespace quillon::test
