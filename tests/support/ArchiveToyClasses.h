#pragma once
// Persistent toy classes that use the archive the way the document classes do: owned children,
// references that do not own (shared, cyclic), a subclass with a version-gated field, a
// versionable class, an interface outside the run-time classes (like a plug interface), list
// counts and every string form. With writers for them and a loader harness shared by the archive
// tests and the archive fuzz target. Test thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/archive/CArchive.h"
#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::test {

using namespace quillon::projectwriter;

// An interface that is not a run-time class; fields of this type are checked by dynamic type.
class IToyPort {
 public:
  virtual ~IToyPort() = default;
  virtual std::uint16_t PortId() const = 0;
};

// "ToyNode", schema 1: int32 value; wide name; owned children (ToyNode references up to a null
// reference); one reference of any class that it does not own.
class ToyNode : public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(ToyNode)
 public:
  ~ToyNode() override;
  void Serialize(platform::CArchive& ar) override;

  std::int32_t value = 0;
  std::u16string name;
  std::vector<ToyNode*> children;
  platform::CObject* link = nullptr;
};

// "ToyLeaf", schema 1: the ToyNode fields; float gain; bool on; int16 small; byte text; a point
// of two int32 read raw; from version 110001 an int32 extra.
class ToyLeaf : public ToyNode {
  QUILLON_DECLARE_DYNAMIC(ToyLeaf)
 public:
  void Serialize(platform::CArchive& ar) override;

  float gain = 0;
  bool on = false;
  std::int16_t small = 0;
  std::string text;
  std::int32_t point[2] = {0, 0};
  std::int32_t extra = -1;
};

// "ToyVersioned", versionable schema 95: remembers the stored schema, then the ToyNode fields.
class ToyVersioned : public ToyNode {
  QUILLON_DECLARE_DYNAMIC(ToyVersioned)
 public:
  void Serialize(platform::CArchive& ar) override;

  std::int32_t storedSchema = -2;
};

// "ToyPort", schema 1: uint16 id; a partner (an IToyPort, not owned, may be null); a list count
// and that many owned ToyNode references.
class ToyPort : public platform::CObject, public IToyPort {
  QUILLON_DECLARE_DYNAMIC(ToyPort)
 public:
  ~ToyPort() override;
  void Serialize(platform::CArchive& ar) override;
  std::uint16_t PortId() const override { return id; }

  std::uint16_t id = 0;
  IToyPort* partner = nullptr;
  std::vector<ToyNode*> nodes;
};

// Writers: append the class's fields to a described object.
struct ToyNodeFields {
  std::int32_t value = 0;
  std::u16string name;
  std::vector<const ArchiveObject*> children;
  const ArchiveObject* link = nullptr;
};
ArchiveObject& WriteToyNodeFields(ArchiveObject& object, const ToyNodeFields& fields);
ArchiveObject& MakeToyNode(ArchiveModel& model, const ToyNodeFields& fields);

// A loaded toy archive: int32 file version, the root (any class), then references up to a null
// one (kept without owning, like the project's module-type list).
struct ToyArchive {
  std::int32_t version = 0;
  std::unique_ptr<platform::CObject> root;
  std::vector<platform::CObject*> extras;
  std::vector<std::unique_ptr<platform::CObject>> unowned;
};
// Raises CArchiveException; sets the loading file version for the duration.
ToyArchive LoadToyArchive(std::span<const std::uint8_t> bytes,
                          int maxDepth = platform::CArchive::kDefaultMaxDepth);
// The writer's counterpart: version, root, extras, null.
std::vector<std::uint8_t> WriteToyArchive(std::int32_t version, const ArchiveObject* root,
                                          std::vector<const ArchiveObject*> extras = {},
                                          TagForm form = TagForm::shortest);

}  // namespace quillon::test
