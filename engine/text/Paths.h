#pragma once
// Path splitting and joining on wide text. Both '\' and '/' are separators wherever a path is
// scanned. Reentrant, any thread (FileExists touches the file system: not the audio thread).

#include <string>
#include <string_view>

namespace quillon {

// True when the file opens for reading (it is closed again at once). An empty path, a folder or
// a path with an embedded zero character gives false. '\' is read as '/'.
bool FileExists(std::u16string_view path);

// The lower-cased text after the last '.' of the last path component; a '.' in the first
// character of the path does not count ("Sound.WAV" -> "wav", ".wav" -> "", "C:\Dir.x\File" -> "").
std::u16string GetFileExtension(std::u16string_view path);
// The path before the last '.' of its last component; the whole path without one.
std::u16string StripExtension(std::u16string_view path);
// The text after the last separator of either kind, else the whole path; "" when that is "." or
// "..".
std::u16string FileNameFromPath(std::u16string_view path);
// folder keeps its trailing separator: "C:\x\a.wav" -> "C:\x\", "a", "wav".
void SplitPath(std::u16string_view path, std::u16string& folder, std::u16string& name,
               std::u16string& extension);
// A non-empty folder without a trailing separator gets '\'; one leading separator of the file
// is dropped.
std::u16string CombinePath(std::u16string_view folder, std::u16string_view file);

}  // namespace quillon
