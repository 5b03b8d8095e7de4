#pragma once
// What a file dialog may hand back: one absolute path of a file, as a person picks one. The
// answer comes from outside the plug-in (a dialog program's output), so anything else is refused:
// an empty or relative path, "." or ".." steps, control characters (a second line smuggled in),
// a folder, a file to open that is not there, a file to save in a folder that is not there.
// Any thread.

#include <string>
#include <string_view>

namespace quillon {

enum class FileUse { open, save };

// Empty when the answer names a file the dialog could have offered; else why not, in words.
std::u16string RefuseChosenFile(std::u16string_view answer, FileUse use);

}  // namespace quillon
