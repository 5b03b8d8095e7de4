#pragma once
// The program and bank files of a patch-owning module (a structure, through IPatchFileOwner):
// the patch commands that load and save them, with the user's file dialog and the messages the
// user sees. GUI thread only.
//
// Loading changes nothing unless the whole file is good: a file that cannot be read or is cut
// short gives "Couldn't open file: " and the reason, another plug-in's file or a file of another
// form "This file not compatible - " and its id, a chunk of a newer patch-memory version the
// patch memory's own message. Saving takes the chunk first: an owner without one gives "Save
// Disabled by plugin" and leaves an existing file untouched; the file is replaced whole or not at
// all.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon {

inline constexpr char16_t kCouldNotOpenFile[] = u"Couldn't open file: ";
inline constexpr char16_t kFileNotCompatible[] = u"This file not compatible - ";
inline constexpr char16_t kSaveDisabled[] = u"Save Disabled by plugin";

// Patch commands of the "PatchCommands" host control.
namespace patch_command {
inline constexpr std::int32_t kCopyPatch = 1;
inline constexpr std::int32_t kLoadProgram = 2;
inline constexpr std::int32_t kSaveProgram = 3;
inline constexpr std::int32_t kLoadBank = 4;
inline constexpr std::int32_t kSaveBank = 5;
}  // namespace patch_command

// Context-menu commands of a patch-owning module.
namespace patch_menu {
inline constexpr std::int32_t kLoadBank = 34909;
inline constexpr std::int32_t kSaveBank = 34910;
inline constexpr std::int32_t kLoadProgram = 34911;
inline constexpr std::int32_t kSaveProgram = 34912;
inline constexpr std::int32_t kFirstProgram =
    34927;  // program 0; kFirstProgram + 127 is program 127
}  // namespace patch_menu

class IPatchFileOwner {
 public:
  virtual ~IPatchFileOwner() = default;
  virtual std::u16string Title() = 0;
  // The four-character id files are written with and checked against.
  virtual std::int32_t GetPresetFileId() = 0;
  virtual std::int32_t GetVersion() { return 0; }
  virtual std::int32_t GetMaxPrograms() { return 128; }
  virtual void SetProgram(std::int32_t program) = 0;
  virtual std::int32_t GetCurrentProgram() = 0;
  // Programs first to last become copies of the current one.
  virtual void CopyPatchNames(std::int32_t first, std::int32_t last) = 0;
  virtual std::u16string GetCurrentProgramName() = 0;
  virtual void SetProgramName(const std::u16string& name) = 0;
  // The patch memory of the current program or of every program; empty when there is none.
  virtual std::vector<std::uint8_t> SavePatchMemory(bool program) = 0;
  // False, and nothing changed, for a block that is damaged or of a version not read.
  virtual bool LoadPatchMemory(std::span<const std::uint8_t> chunk, bool program) = 0;
  virtual void OnPatchesChanged() {}
  // A chosen file name completed as the application does for its file types.
  virtual std::u16string ResolveFilename(const std::u16string& name,
                                         const std::u16string& extension) = 0;
};

// True when the file was loaded.
bool LoadPatchFile(IPatchFileOwner& owner, bool program, const std::u16string& name);
// The same for the bytes of a file already read.
bool LoadPatchFileBytes(IPatchFileOwner& owner, bool program, std::span<const std::uint8_t> bytes);
// True when the file was written.
bool SavePatchFile(IPatchFileOwner& owner, bool program, const std::u16string& name);

// Patch command 1 runs "Patch Copy" (PatchCopyDialog.h); 2 to 5 ask the user for the file (a
// cancelled dialog ends the command silently) and load or save it; others do nothing. Saving a
// program proposes "<title> - <program name>", a bank "<title>". Neither waits for the user: the
// dialog's answer takes effect when it comes, and the owner is kept until then.
void RunPatchCommand(std::shared_ptr<IPatchFileOwner> owner, std::int32_t command);

// Menu commands 34909 to 34912 (the file commands, with nothing proposed) and 34927 to 35054
// (program 0 to 127). False for any other command.
bool RunPatchMenuCommand(std::shared_ptr<IPatchFileOwner> owner, std::int32_t commandId);

}  // namespace quillon
