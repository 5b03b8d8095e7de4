/*
 * Runs the open/save dialog over one folder at a time. Browse resolves the folder, fills entries_
 * and shows it as list rows; rows and entries_ keep the same order, so Selected can turn a row
 * index back into an entry. Commands and double clicks end up in Browse, to change folder, or in
 * Accept, which checks the name and sets chosen_ before ending the dialog. For a save over an
 * existing file, replacing_ carries the question from one Accept to the next.
 */
#include "platform/gui/FileChooserDialog.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/files/Files.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

namespace fs = std::filesystem;

namespace {

// Folds ASCII letters only; other characters keep their case, so the result doesn't depend on the
// locale.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::u16string Trimmed(const std::u16string& text) {
  // Only spaces are trimmed, and a text of nothing but spaces gives an empty one. For " a b "
  // first is 1 and the last non-space is 3, so 3 characters from index 1 remain: "a b".
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// Both slash kinds are refused, and so is an embedded null, at which a system call would stop
// reading the path. An empty name passes; Accept deals with that case before it asks.
bool NameOnly(const std::u16string& name) {
  return name != u"." && name != u".." && name.find_first_of(u"/\\") == std::u16string::npos &&
         name.find(u'\0') == std::u16string::npos;
}

// The nearest folder at or above `path` that exists.
fs::path ExistingFolder(fs::path path) {
  std::error_code error;
  // Links and ".." are resolved first, so each parent_path step below climbs the real tree.
  path = fs::weakly_canonical(fs::absolute(path, error), error);
  while (!path.empty() && !fs::is_directory(path, error)) {
    // The root is its own parent; without this stop an unreadable root would loop for ever.
    if (path == path.parent_path()) break;
    path = path.parent_path();
  }
  return path.empty() ? fs::path("/") : path;
}

}  // namespace

fs::path StartFolder(const FileDialogRequest& request, const fs::path& fallback) {
  const fs::path proposed = NativePath(request.proposedName);
  std::error_code error;
  // A bare or empty proposed name is not absolute and so starts in the fallback folder.
  if (proposed.is_absolute() && fs::is_directory(proposed.parent_path(), error))
    return proposed.parent_path();
  return fallback;
}

FileChooserDialog::FileChooserDialog(const FileDialogRequest& request, fs::path folder)
    : request_(request), folder_(ExistingFolder(std::move(folder))) {}

std::u16string FileChooserDialog::Caption() const { return request_.open ? u"Open" : u"Save As"; }

DialogTemplate FileChooserDialog::Template() const {
  using K = DialogControlKind;
  DialogTemplate t{260, 186, {}};
  // Each row gives kind, id, text, x, y, width, height and, for OK, the default button flag. At
  // the default units of 6 by 13 the dialog is 260 * 6 / 4 = 390 by 186 * 13 / 8 = 302 pixels.
  t.controls = {
      // The name first: it has the focus when the dialog comes up; Tab goes on to the list.
      {K::label, kNameLabel, u"File name:", 7, 148, 40, 10},
      {K::edit, kNameEdit, {}, 50, 146, 203, 13},
      {K::label, kFolderLabel, {}, 7, 7, 246, 10},
      {K::list, kList, {}, 7, 20, 246, 120},
      {K::label, kMessageLabel, {}, 7, 166, 136, 10},
      {K::button, kOk, request_.open ? u"Open" : u"Save", 147, 164, 50, 14, true},
      {K::button, kCancel, u"Cancel", 203, 164, 50, 14},
  };
  return t;
}

void FileChooserDialog::OnInitDialog() {
  // Only the last part of a proposed path goes in the field, since Accept refuses a name with
  // separators.
  SetItemText(kNameEdit, Utf8ToUtf16(NativePath(request_.proposedName).filename().string()));
  Browse(folder_);
}

void FileChooserDialog::Browse(fs::path folder) {
  folder_ = ExistingFolder(std::move(folder));
  entries_.clear();
  // At the root there is nothing above to go to, so ".." is left out.
  if (folder_.has_parent_path() && folder_ != folder_.parent_path())
    entries_.push_back({u"..", true});
  std::vector<Entry> folders, files;
  const std::u16string wanted = Lower(request_.extension);
  std::error_code error;
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const std::u16string name = Utf8ToUtf16(it->path().filename().string());
    if (name.empty() || name.front() == u'.') continue;
    // symlink_status: a link is never listed, so nothing listed leads out of the folder.
    const fs::file_status status = it->symlink_status(error);
    // A folder goes on to the file test below but fails is_regular_file, so it is listed once.
    if (fs::is_directory(status)) folders.push_back({name, true});
    const std::u16string extension = Utf8ToUtf16(it->path().extension().string());
    // The extension is compared without case: a request for "fxp" lists "Lead.FXP". An empty
    // requested extension lists every regular file.
    if (fs::is_regular_file(status) && (wanted.empty() || Lower(extension) == u"." + wanted))
      files.push_back({name, false});
  }
  const auto byName = [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  std::vector<std::u16string> items;
  for (std::vector<Entry>* group : {&folders, &files})
    entries_.insert(entries_.end(), group->begin(), group->end());
  // The slash is for display only; the entry keeps the bare name, which is later joined to
  // folder_.
  for (const Entry& e : entries_)
    items.push_back(e.folder && e.name != u".." ? e.name + u"/" : e.name);
  SetListItems(kList, std::move(items));
  SetSelection(kList, -1);
  SetItemText(kFolderLabel, Utf8ToUtf16(folder_.string()));
  SetItemText(kMessageLabel, {});
  // A question about replacing a file does not outlive the listing it was asked in.
  replacing_.clear();
}

const FileChooserDialog::Entry* FileChooserDialog::Selected() const {
  const std::int32_t index = GetSelection(kList);
  return index >= 0 && index < static_cast<std::int32_t>(entries_.size())
             ? &entries_[static_cast<std::size_t>(index)]
             : nullptr;
}

void FileChooserDialog::OnCommand(std::int32_t controlId) {
  switch (controlId) {
    case kList:
      // Selecting a folder leaves the name field as it is.
      if (const Entry* e = Selected(); e && !e->folder) SetItemText(kNameEdit, e->name);
      break;
    case kOk:
      Accept();
      break;
    case kCancel:
      EndDialog(IDCANCEL);
      break;
    default:
      break;
  }
}

void FileChooserDialog::OnDoubleClick(std::int32_t controlId) {
  const Entry* e = controlId == kList ? Selected() : nullptr;
  if (!e) return;
  if (e->folder) {
    // The argument is a new path, complete before Browse clears entries_ and with it the entry e
    // points to.
    Browse(e->name == u".." ? folder_.parent_path() : folder_ / NativePath(e->name));
    return;
  }
  SetItemText(kNameEdit, e->name);
  Accept();
}

void FileChooserDialog::Accept() {
  const std::u16string typed = Trimmed(GetItemText(kNameEdit));
  if (typed.empty()) {
    // With no name typed, OK on a selected folder acts as a double click on it. A selected file
    // does nothing here.
    if (const Entry* e = Selected(); e && e->folder) OnDoubleClick(kList);
    return;
  }
  if (!NameOnly(typed)) {
    SetItemText(kMessageLabel, kNameRefused);
    return;
  }
  std::u16string name = typed;
  // With "fxp" requested, "lead" becomes "lead.fxp", while "lead.v2" already has an extension and
  // stays as typed.
  if (!request_.extension.empty() && NativePath(name).extension().empty())
    name += u"." + request_.extension;
  const fs::path path = folder_ / NativePath(name);
  std::error_code error;
  // The link itself is examined, not its target, so a typed link name is not a regular file and is
  // refused for both opening and saving.
  const fs::file_status status = fs::symlink_status(path, error);
  if (request_.open && !fs::is_regular_file(status)) {
    SetItemText(kMessageLabel, kNotFound);
    return;
  }
  if (!request_.open && fs::exists(status) && !fs::is_regular_file(status)) {
    SetItemText(kMessageLabel, kNotAFile);
    return;
  }
  // The first press stores the path and asks; a second press with the same path gets past this
  // test. Another existing name typed in between differs from replacing_ and is asked about in
  // turn.
  if (!request_.open && fs::exists(status) && path != replacing_) {
    replacing_ = path;
    SetItemText(kMessageLabel, kReplace);
    return;
  }
  chosen_ = path;
  EndDialog(IDOK);
}

}  // namespace quillon::platform
