/*
 * Opens a named file on the desktop, once per release of the trigger. OnFeatureChanged catches the
 * trigger's change to false and calls Run, which resolves the name, turns the command's enum value
 * into a verb and asks PathForVerb what to open. A refused verb and a failed opening both end as
 * one refusal text, where empty means success, so a single message box serves both.
 */
#include "panel/controls/guimodules/ui_system_command.h"

#include <system_error>

#include "document/docob/IDocument.h"
#include "engine/text/EnumList.h"
#include "platform/gui/MessageBox.h"
#include "platform/os/DesktopOpen.h"
#include "platform/text/TextCodec.h"

namespace quillon {

QUILLON_REGISTER_GUI_MODULE(ui_system_command);

namespace {
// The leading comma gives an empty first entry, the verb "none", which PathForVerb treats like
// "open".
constexpr char16_t kVerbs[] = u",edit,explore,find,open,print,properties";
}  // namespace

std::optional<std::filesystem::path> PathForVerb(std::u16string_view verb,
                                                 const std::filesystem::path& path) {
  if (verb.empty() || verb == u"open" || verb == u"edit") return path;
  if (verb != u"explore") return std::nullopt;
  std::error_code error;
  // The error_code overload does not throw: a path that cannot be examined counts as no directory,
  // so its parent is taken, as "/docs/a.txt" gives "/docs".
  return std::filesystem::is_directory(path, error) ? path : path.parent_path();
}

ui_system_command::ui_system_command() { Setup(); }

ui_system_command::ui_system_command(Module_Info* type) : GuiModule(type) { Setup(); }

void ui_system_command::Setup() {
  command_.EditMetaData([](MetaData_enum& metadata) { return metadata.SetEnumList(kVerbs); });
  MapPin(0, &trigger_);
  MapPin(1, &command_);
  MapPin(2, &filename_);
}

void ui_system_command::OnFeatureChanged(generic_feature* feature) {
  if (feature != &trigger_) return PassOn(feature);
  if (!trigger_.GetValue()) Run();
}

void ui_system_command::Run() {
  const std::u16string& name = filename_.GetValue();
  if (name.empty()) return;  // nothing chosen yet
  IDocument* document = GetDocument();
  const std::u16string resolved = document ? document->ResolveFilename(name, u"") : name;
  const std::u16string verb = EnumValueToText(kVerbs, command_.GetValue());
  const std::filesystem::path path(platform::Utf16ToUtf8(resolved));
  const std::optional<std::filesystem::path> target = PathForVerb(verb, path);
  // target is dereferenced only when it holds a path; a refused verb does not reach OpenOnDesktop.
  const std::string refusal = target ? platform::OpenOnDesktop(*target)
                                     : "the command \"" + platform::Utf16ToUtf8(verb) +
                                           "\" has no equivalent on this system";
  if (refusal.empty()) return;
  platform::MessageBox(u"\"" + GetTitle() + u"\" did not open \"" + resolved + u"\": " +
                           platform::Utf8ToUtf16(refusal) + u".",
                       platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace quillon
