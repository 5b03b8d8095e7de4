/*
 * Carries out the load, save and copy commands for a patch owner. A command becomes two flags,
 * program or bank and save or load, which travel through the file dialog to LoadPatchFile or
 * SavePatchFile. Loading reads the whole file, has ReadFxFile check it and only then touches the
 * owner; saving takes the owner's chunk before anything is written. Failures are shown to the user
 * where they are found, so callers only get a bool.
 */
#include "patches/files/PatchFiles.h"

#include "engine/text/CodePages.h"
#include "engine/text/FourCC.h"
#include "patches/CPatchManager.h"
#include "patches/dialogs/PatchCopyDialog.h"
#include "patches/files/FxpFxb.h"
#include "platform/files/Files.h"
#include "platform/files/ReplaceFile.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/os/SystemError.h"

namespace quillon {
namespace {

// Far beyond any bank of 128 programs; a larger file is not read into memory.
constexpr std::int64_t kMaxFileSize = std::int64_t{256} << 20;

std::u16string Extension(bool program) { return program ? u"fxp" : u"fxb"; }

void CouldNotOpen(const std::string& reason) {
  platform::MessageBox(kCouldNotOpenFile + Utf8StringToWstring(reason), platform::MB_ICONWARNING);
}

// Has already told the user when it returns nullopt. An empty file is no failure here; ReadFxFile
// refuses it for its missing header.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::u16string& name) {
  platform::File file;
  if (!file.Open(platform::NativePath(name), platform::FileMode::read)) {
    CouldNotOpen(platform::LastSystemErrorText());
    return std::nullopt;
  }
  const std::int64_t size = file.Size();
  // Tested before the buffer is allocated. The limit is 268435456 bytes, and a file of exactly
  // that size is still read.
  if (size < 0 || size > kMaxFileSize) {
    CouldNotOpen(size < 0 ? platform::LastSystemErrorText() : "the file is too large");
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A short read also covers a file that shrank after its size was taken.
  if (file.Read(bytes.data(), size) != size) {
    CouldNotOpen("the file could not be read to its end");
    return std::nullopt;
  }
  return bytes;
}

// The patch-memory version a chunk begins with (little-endian), or 0.
std::int32_t ChunkVersion(std::span<const std::uint8_t> chunk) {
  if (chunk.size() < 4) return 0;
  std::uint32_t v = 0;
  // Starts at the highest byte, so the bytes 01 02 00 00 give 0x0201, which is 513.
  for (int i = 3; i >= 0; --i) v = (v << 8) | chunk[static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(v);
}

// Asks for the file, then loads or saves it once chosen; a cancelled dialog ends silently.
void ChooseAndRun(std::shared_ptr<IPatchFileOwner> owner, bool program, bool save,
                  std::u16string proposal) {
  platform::BrowseForFile(
      {!save, Extension(program), std::move(proposal)},
      [owner = std::move(owner), program, save](std::optional<std::u16string> chosen) {
        // An empty name counts as a cancelled dialog.
        if (!chosen || chosen->empty()) return;
        const std::u16string name = owner->ResolveFilename(*chosen, Extension(program));
        // The results are dropped because both functions have reported their own failures.
        if (save)
          SavePatchFile(*owner, program, name);
        else
          LoadPatchFile(*owner, program, name);
      });
}

}  // namespace

bool LoadPatchFile(IPatchFileOwner& owner, bool program, const std::u16string& name) {
  // This local holds the bytes that the parsed chunk points into, so it has to live until the load
  // returns.
  const auto bytes = ReadWholeFile(name);
  return bytes && LoadPatchFileBytes(owner, program, *bytes);
}

bool LoadPatchFileBytes(IPatchFileOwner& owner, bool program, std::span<const std::uint8_t> bytes) {
  const fxfile::FxReadResult file = fxfile::ReadFxFile(bytes, program, owner.GetPresetFileId());
  // The owner has not been changed yet, so the refusals below have nothing to undo.
  switch (file.error) {
    case fxfile::FxReadError::none:
      break;
    case fxfile::FxReadError::foreignId:
    case fxfile::FxReadError::foreignForm:
      platform::MessageBox(kFileNotCompatible + FourccToString(file.fxId), platform::MB_OK);
      return false;
    case fxfile::FxReadError::truncatedHeader:
      CouldNotOpen("the file ends inside its header");
      return false;
    case fxfile::FxReadError::chunkPastEnd:
      CouldNotOpen("the file is shorter than the data it declares");
      return false;
  }
  // The name is replaced before the memory is loaded, so the old one is kept to put back if the
  // load fails. For a bank the name is not touched here.
  const std::u16string previousName = program ? owner.GetCurrentProgramName() : std::u16string();
  if (program) owner.SetProgramName(file.name);
  if (!owner.LoadPatchMemory(file.chunk, program)) {
    if (program) owner.SetProgramName(previousName);
    // LoadPatchMemory only says that it failed. The version at the start of the chunk picks the
    // message: one that can be read means damaged data, another gets the patch memory's own text.
    // A chunk under four bytes is judged as version 0.
    if (IsReadPatchMemoryVersion(ChunkVersion(file.chunk)))
      CouldNotOpen("the file's data is damaged");
    else
      platform::MessageBox(kOldPatchMemoryMessage, platform::MB_OK);
    return false;
  }
  owner.OnPatchesChanged();
  return true;
}

bool SavePatchFile(IPatchFileOwner& owner, bool program, const std::u16string& name) {
  const std::vector<std::uint8_t> chunk = owner.SavePatchMemory(program);
  if (chunk.empty()) {
    // Asked before the file is touched, so an existing file is not lost.
    platform::MessageBox(kSaveDisabled, platform::MB_OK);
    return false;
  }
  fxfile::FxFileHeader header;
  header.fxId = owner.GetPresetFileId();
  header.fxVersion = owner.GetVersion();
  // Used for banks only; WriteFxFile puts 1 into a program file.
  header.numPrograms = owner.GetMaxPrograms();
  if (program) header.name = owner.GetCurrentProgramName();
  // The complete file is built in memory first, so ReplaceFile gets header and chunk in one piece.
  const auto result = platform::ReplaceFile(platform::NativePath(name),
                                            fxfile::WriteFxFile(program, header, chunk), 0644);
  if (!result) {
    CouldNotOpen(result.error);
    return false;
  }
  return true;
}

void RunPatchCommand(std::shared_ptr<IPatchFileOwner> owner, std::int32_t command) {
  using namespace patch_command;
  // The dialog is given a plain reference. The completion handler does no work; its captured
  // pointer is what keeps the owner alive.
  if (command == kCopyPatch) {
    // The dialog keeps its owner until it ends.
    platform::ShowDialog(std::make_shared<PatchCopyDialog>(*owner),
                         [owner](platform::ModalDialog&) {});
    return;
  }
  // Must come before the flags below: an unknown command such as 9 would leave both false and be
  // run as loading a bank.
  if (command != kLoadProgram && command != kSaveProgram && command != kLoadBank &&
      command != kSaveBank)
    return;
  const bool program = command == kLoadProgram || command == kSaveProgram;
  const bool save = command == kSaveProgram || command == kSaveBank;
  std::u16string proposal;
  // Built before the call below, which moves the owner away.
  if (save)
    proposal = program ? owner->Title() + u" - " + owner->GetCurrentProgramName() : owner->Title();
  ChooseAndRun(std::move(owner), program, save, std::move(proposal));
}

bool RunPatchMenuCommand(std::shared_ptr<IPatchFileOwner> owner, std::int32_t commandId) {
  using namespace patch_menu;
  // Menu id 34930 selects program 34930 - 34927 = 3.
  if (commandId >= kFirstProgram && commandId < kFirstProgram + 128) {
    owner->SetProgram(commandId - kFirstProgram);
    return true;
  }
  // One range test is enough because the four file commands have consecutive ids, with kLoadBank
  // lowest and kSaveProgram highest. Keep that order when changing them.
  if (commandId < kLoadBank || commandId > kSaveProgram) return false;
  ChooseAndRun(std::move(owner), commandId == kLoadProgram || commandId == kSaveProgram,
               commandId == kSaveBank || commandId == kSaveProgram, {});
  // True means that the command was recognised. The user may still cancel, or the file may fail
  // later.
  return true;
}

}  // namespace quillon
