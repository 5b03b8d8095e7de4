#pragma once
// The file-type table and file-name resolution. Every folder follows from the plug-in's own
// library file: each type's folder starts as the plug-in data folder. Names from projects may
// use "\" as separator; a name with ":" or starting with "/" counts as absolute.
// GUI thread; Resolve reads only the data folder, which never changes, so modules may call it
// from the audio thread's set-up as well.

#include <cstddef>
#include <string>
#include <vector>

namespace quillon {

struct FileType {
  std::u16string extension;  // as given
  std::u16string description;
  std::u16string folder;
};

class FileTypes {
 public:
  // `dataFolder` ends in a separator.
  explicit FileTypes(std::u16string dataFolder);

  // The entry whose extension matches, ignoring case; an unknown extension gets an entry
  // {extension, extension + " Files", entry 0's folder}, appended once.
  const FileType& ForExtension(const std::u16string& extension);
  const std::vector<FileType>& Entries() const { return entries_; }
  const std::u16string& DataFolder() const { return dataFolder_; }

  // The full path of a file name: `typeExtension` is appended when the name has no extension of
  // its own (an empty one means the name's own, and leaves such a name unchanged); a relative
  // name is joined to the data folder with exactly one separator.
  std::u16string Resolve(const std::u16string& name, const std::u16string& typeExtension) const;

 private:
  std::u16string dataFolder_;
  std::vector<FileType> entries_;
};

// True for "C:\x", "\\server\x" style names with ":" and for names starting with "/".
bool IsAbsoluteProjectPath(const std::u16string& name);

}  // namespace quillon
