#pragma once
// The exception every archive error raises: a cause number (the class library's numbering, kept
// because callers and messages name them), the archive's name and, for reads, the byte offset
// where the fault was found. Thrown by value; any thread that owns the archive.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace quillon::platform {

class CArchiveException : public std::runtime_error {
 public:
  enum Cause : int {
    none = 0,
    // Damaged data outside the grammar: nesting too deep, a negative length, an object owned twice.
    genericException = 1,
    readOnly = 2,   // a write on a loading archive
    endOfFile = 3,  // a read past the last byte, or a count larger than the bytes left
    writeOnly = 4,  // a read on a storing archive
    badIndex = 5,   // a reference to an id not assigned yet, or to a record of the wrong kind
    badClass = 6,   // an unknown class name, or a class other than the one asked for
    badSchema = 7,  // a stored schema that differs from a non-versionable class's schema
  };

  CArchiveException(Cause cause, std::string fileName, std::size_t offset,
                    const std::string& detail);

  Cause GetCause() const { return cause_; }
  const std::string& GetFileName() const { return fileName_; }
  // Bytes consumed when the fault was found.
  std::size_t GetOffset() const { return offset_; }

  static const char* CauseName(Cause cause);

 private:
  Cause cause_;
  std::string fileName_;
  std::size_t offset_;
};

}  // namespace quillon::platform
