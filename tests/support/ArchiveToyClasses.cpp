/*
 * Reads toy object graphs back from an archive and writes the byte streams they come from.
 * LoadToyArchive takes the version, the root and then the extra references, while
 * ToyNode::Serialize pulls its fields in the order WriteToyNodeFields puts them down. Children
 * read from the stream are reported with Adopt under the object that will delete them, and
 * references that do not own are left unreported.
 */
#include "tests/support/ArchiveToyClasses.h"

#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/LoadingFileVersion.h"

namespace quillon::test {

using platform::CArchive;
using platform::CObject;

QUILLON_IMPLEMENT_SERIAL(ToyNode, CObject, 1)
QUILLON_IMPLEMENT_SERIAL(ToyLeaf, ToyNode, 1)
QUILLON_IMPLEMENT_SERIAL(ToyVersioned, ToyNode, 95 | platform::kVersionableSchema)
QUILLON_IMPLEMENT_SERIAL(ToyPort, CObject, 1)

ToyNode::~ToyNode() {
  for (ToyNode* child : children) delete child;
}

void ToyNode::Serialize(CArchive& ar) {
  ar >> value;
  ArchiveReadWstring(ar, name);
  // The list carries no count: a null reference ends it. Two children are stored as reference,
  // reference, null, and the link follows.
  while (ToyNode* child = ar.ReadObjectAs<ToyNode>()) {
    ar.Adopt(this, child);
    children.push_back(child);
  }
  link = ar.ReadObject();
}

void ToyLeaf::Serialize(CArchive& ar) {
  ToyNode::Serialize(ar);
  ar >> gain >> on >> small;
  ArchiveReadString(ar, text);
  ar.ReadBytes(point, sizeof point);
  // A file of version 110000 does not hold this field and leaves extra at -1; one of 110001 does.
  // Reading it regardless would eat the bytes of whatever comes next.
  if (LoadingFileVersion() > 110000) ar >> extra;
}

void ToyVersioned::Serialize(CArchive& ar) {
  storedSchema = ar.GetObjectSchema();
  ToyNode::Serialize(ar);
}

ToyPort::~ToyPort() {
  for (ToyNode* node : nodes) delete node;
}

void ToyPort::Serialize(CArchive& ar) {
  ar >> id;
  partner = ar.ReadObjectAs<IToyPort>();
  const std::uint32_t count = ar.ReadCount(2);
  for (std::uint32_t i = 0; i < count; ++i) {
    ToyNode* node = ar.ReadObjectAs<ToyNode>();
    // A null entry still uses up one of the count, so a count of 3 with one null leaves two nodes.
    if (!node) continue;
    ar.Adopt(this, node);
    nodes.push_back(node);
  }
}

ArchiveObject& WriteToyNodeFields(ArchiveObject& object, const ToyNodeFields& fields) {
  object.Int32(fields.value).Wstring(fields.name);
  for (const ArchiveObject* child : fields.children) object.Ref(child);
  object.Null().Ref(fields.link);
  return object;
}

ArchiveObject& MakeToyNode(ArchiveModel& model, const ToyNodeFields& fields) {
  return WriteToyNodeFields(model.Make("ToyNode"), fields);
}

ToyArchive LoadToyArchive(std::span<const std::uint8_t> bytes, int maxDepth) {
  CArchive ar(bytes, "toy");
  ar.SetMaxDepth(maxDepth);
  ToyArchive loaded;
  ar >> loaded.version;
  // Must be in place before the first ReadObject, because ToyLeaf::Serialize asks for the version
  // while the objects are being read.
  LoadingFileVersionScope version(loaded.version);
  CObject* root = ar.ReadObject();
  ar.Adopt(nullptr, root);
  while (CObject* extra = ar.ReadObject()) loaded.extras.push_back(extra);
  loaded.unowned = ar.FinishLoad();
  loaded.root.reset(root);
  return loaded;
}

std::vector<std::uint8_t> WriteToyArchive(std::int32_t version, const ArchiveObject* root,
                                          std::vector<const ArchiveObject*> extras, TagForm form) {
  ArchiveWriter writer(form);
  writer.Archive() << version;
  writer.WriteObject(root);
  for (const ArchiveObject* extra : extras) writer.WriteObject(extra);
  writer.WriteObject(nullptr);
  return writer.TakeBytes();
}

}  // namespace quillon::test
