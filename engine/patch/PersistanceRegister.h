#pragma once
// The process-wide register that recreates persistent parameter objects from their int class id.
//
// Ids in use (the editor-side ids stand in the project archive in front of each parameter, so
// they are a file format and must keep these values):
//   0 editor int/enum, 1 editor text/file name, 4 editor bool, 6 editor float, 8 editor int,
//   10 editor blob, 20 DSP text, 21 DSP enum, 22 DSP float, 23 DSP bool, 24 DSP int,
//   25 host program, 26 host program name, 27 host program names list, 28 DSP blob.
//
// Each class registers itself from its own source file at library load:
//   namespace { const bool kRegistered = RegisterPersistentClass<MyParameter>(22); }
// The register is made on first use, so the order of static initialisation does not matter, and
// is destroyed at process exit. That .cpp must also define something the program uses, or the
// linker drops it from the static library together with its registration.
// Filled during static initialisation, before any other thread exists; read-only afterwards.

#include <cstdint>
#include <map>
#include <memory>

namespace quillon {

// The common base of every class the register makes.
class PersistentObject {
 public:
  virtual ~PersistentObject() = default;
};

// The factory of one persistent class.
class PersistanceRegister_base {
 public:
  virtual ~PersistanceRegister_base() = default;
  virtual std::unique_ptr<PersistentObject> Create() const = 0;
};

template <typename T>
class PersistanceRegister final : public PersistanceRegister_base {
 public:
  std::unique_ptr<PersistentObject> Create() const override { return std::make_unique<T>(); }
};

class PersistanceRegisterMap {
 public:
  PersistanceRegisterMap() = default;
  PersistanceRegisterMap(const PersistanceRegisterMap&) = delete;
  PersistanceRegisterMap& operator=(const PersistanceRegisterMap&) = delete;

  static PersistanceRegisterMap& Instance();

  // False, keeping the first factory, when the id is already registered or the factory is null.
  bool Register(std::int32_t id, std::unique_ptr<PersistanceRegister_base> factory);
  // A new object of the id's class; null for an unknown id.
  std::unique_ptr<PersistentObject> Create(std::int32_t id) const;

  // A new object of the id's class when that class is a T; null otherwise, so an id of the
  // other side's classes never yields a wrongly typed object.
  template <typename T>
  std::unique_ptr<T> CreateAs(std::int32_t id) const {
    std::unique_ptr<PersistentObject> object = Create(id);
    if (!dynamic_cast<T*>(object.get())) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
  }

 private:
  std::map<std::int32_t, std::unique_ptr<PersistanceRegister_base>> factories_;
};

template <typename T>
bool RegisterPersistentClass(std::int32_t id) {
  return PersistanceRegisterMap::Instance().Register(id,
                                                     std::make_unique<PersistanceRegister<T>>());
}

}  // namespace quillon
