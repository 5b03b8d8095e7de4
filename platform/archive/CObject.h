#pragma once
// Persistent objects. Every persistent class has a run-time class (archive name, schema, base
// class, factory); `IsKindOf` tests against it. Readable classes register themselves by name from
// their own source file during static initialisation (QUILLON_IMPLEMENT_SERIAL) into a
// function-static list made on first use, so the order of initialisation between files does not
// matter. Lookups run afterwards, from any thread.
//
// A static library whose classes only register themselves must be linked whole (or have one of
// its symbols referenced), or the linker drops the registrations with the unreferenced object.
//
// Declaring a class:
//   class CUG : public CDocOb { QUILLON_DECLARE_DYNAMIC(CUG) ... };        // header
//   QUILLON_IMPLEMENT_SERIAL(CUG, CDocOb, 1)                                 // source file
// The archive name is the class's name; the factory is its default constructor (which may be
// private). A class that is only tested against, never read, uses QUILLON_IMPLEMENT_DYNAMIC.

#include <cstdint>
#include <string_view>

namespace quillon::platform {

class CArchive;
class CObject;

// A readable class flagged versionable accepts any stored schema; it may ask the archive for the
// stored one (CArchive::GetObjectSchema).
inline constexpr std::uint32_t kVersionableSchema = 0x80000000u;
// The schema of run-time classes that cannot be read from an archive.
inline constexpr std::uint32_t kNoSchema = 0xFFFFu;

struct CRuntimeClass {
  const char* className;
  std::uint32_t schema;  // low 16 bits as stored, optionally | kVersionableSchema
  const CRuntimeClass* baseClass;
  CObject* (*create)();  // null for classes that cannot be read

  // True for the class itself and every class it derives from.
  bool IsDerivedFrom(const CRuntimeClass* base) const;
  bool IsVersionable() const { return (schema & kVersionableSchema) != 0; }
  std::uint16_t StoredSchema() const { return static_cast<std::uint16_t>(schema & 0xFFFFu); }

  // The registered class of exactly that name, or null.
  static const CRuntimeClass* FromName(std::string_view name);
};

// Enters a readable class in the process-wide list. False, and the list unchanged, when the class
// cannot be created or its name is taken already.
bool RegisterRuntimeClass(const CRuntimeClass& cls);

class CObject {
 public:
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  // Reads (or writes) the object's fields; a derived class reads its base class's fields first.
  virtual void Serialize(CArchive& ar);

  bool IsKindOf(const CRuntimeClass* cls) const;
  static const CRuntimeClass& RuntimeClass();

  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

 protected:
  CObject() = default;
};

}  // namespace quillon::platform

#define QUILLON_DECLARE_DYNAMIC(Class)                             \
 public:                                                           \
  static const ::quillon::platform::CRuntimeClass& RuntimeClass(); \
  const ::quillon::platform::CRuntimeClass* GetRuntimeClass() const override;

#define QUILLON_IMPLEMENT_RUNTIME_CLASS_(Class, Base, Schema, Create)                             \
  const ::quillon::platform::CRuntimeClass& Class::RuntimeClass() {                               \
    static const ::quillon::platform::CRuntimeClass kClass{#Class, Schema, &Base::RuntimeClass(), \
                                                           Create};                               \
    return kClass;                                                                                \
  }                                                                                               \
  const ::quillon::platform::CRuntimeClass* Class::GetRuntimeClass() const {                      \
    return &RuntimeClass();                                                                       \
  }

#define QUILLON_IMPLEMENT_DYNAMIC(Class, Base) \
  QUILLON_IMPLEMENT_RUNTIME_CLASS_(Class, Base, ::quillon::platform::kNoSchema, nullptr)

#define QUILLON_IMPLEMENT_SERIAL(Class, Base, Schema)                                           \
  QUILLON_IMPLEMENT_RUNTIME_CLASS_(Class, Base, Schema,                                         \
                                   []() -> ::quillon::platform::CObject* { return new Class; }) \
  [[maybe_unused]] static const bool kQuillonRegistered##Class =                                \
      ::quillon::platform::RegisterRuntimeClass(Class::RuntimeClass());
