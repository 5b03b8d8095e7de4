#pragma once
// "System Command2": when "Trigger" is released (turns false), opens the file named by
// "Filename" (completed as the application completes file names of its type) with the desktop's
// application for it. The "Command" verbs: none, "open" and "edit" open the file, "explore" opens
// the folder it is in (or the folder itself); "find", "print" and "properties" have no desktop
// equivalent here and are refused. Nothing runs through a shell, the name is one argument, and
// only a folder or a readable document that is not a program is opened (platform/os/
// DesktopOpen.h); a refusal is told in a message box. An empty
// "Filename" opens nothing. GUI thread only.

#include <filesystem>
#include <optional>
#include <string>

#include "panel/controls/guimodules/GuiModule.h"

namespace quillon {

class ui_system_command final : public GuiModule {
  QUILLON_DECLARE_DYNAMIC(ui_system_command)

 public:
  ui_system_command();
  explicit ui_system_command(Module_Info* type);

  void OnFeatureChanged(generic_feature* feature) override;

 private:
  void Setup();
  void Run();

  BoolVariable trigger_{this};
  EnumVariable command_{this};
  TextVariable filename_{this};
};

// What a verb of the command list opens for a resolved path; nullopt for a verb refused here.
std::optional<std::filesystem::path> PathForVerb(std::u16string_view verb,
                                                 const std::filesystem::path& path);

}  // namespace quillon
