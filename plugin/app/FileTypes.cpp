/*
 * Keeps a table of file types and turns project file names into full paths. Lookups ignore the
 * case of ASCII letters and grow the table on a miss, while resolving a path needs only the data
 * folder and leaves the table alone.
 */
#include "plugin/app/FileTypes.h"

#include "engine/text/Paths.h"

namespace quillon {
namespace {

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Lower-cased text after the last "." that follows the last separator.
std::u16string ExtensionOf(const std::u16string& name) {
  const std::size_t slash = name.find_last_of(u"/\\");
  const std::size_t dot = name.find_last_of(u'.');
  // A dot before the last separator belongs to a folder: "a.b/c" has no extension, while "kit.WAV"
  // gives "wav".
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
  return Lower(name.substr(dot + 1));
}

}  // namespace

bool IsAbsoluteProjectPath(const std::u16string& name) {
  return name.find(u':') != std::u16string::npos || (!name.empty() && name.front() == u'/');
}

FileTypes::FileTypes(std::u16string dataFolder) : dataFolder_(std::move(dataFolder)) {
  static const char16_t* const kTable[][2] = {
      {u"*", u"default"},       {u"wav", u"Wave Files"},      {u"qn1", u"Quillon Files"},
      {u"mid", u"MIDI Files"},  {u"sf2", u"SoundFont Files"}, {u"dll", u"Plugin"},
      {u"fxb", u"VST Bank"},    {u"fxp", u"VST Inst"},        {u"bmp", u"Image Files"},
      {u"png", u"Image Files"}, {u"*", u"Embeddable Files"},
  };
  // Order matters: lookup takes the first match, so "*" finds "default", and the first entry lends
  // its folder to types added later.
  for (const auto& row : kTable) entries_.push_back({row[0], row[1], dataFolder_});
}

const FileType& FileTypes::ForExtension(const std::u16string& extension) {
  const std::u16string wanted = Lower(extension);
  for (const FileType& entry : entries_) {
    if (Lower(entry.extension) == wanted) return entry;
  }
  // Appending may move the entries, so a reference returned earlier is good only until the next
  // unknown extension.
  entries_.push_back({extension, extension + u" Files", entries_.front().folder});
  return entries_.back();
}

std::u16string FileTypes::Resolve(const std::u16string& name,
                                  const std::u16string& typeExtension) const {
  const std::u16string own = ExtensionOf(name);
  std::u16string result = name;
  if (own.empty()) {
    if (typeExtension.empty()) return name;
    result += u"." + typeExtension;
  }
  // Tested after the extension was added: an absolute name gets one too, but keeps its
  // backslashes.
  if (IsAbsoluteProjectPath(result)) return result;
  // Project names use "\" between folders; here it is the separator of the file system.
  for (char16_t& c : result) {
    if (c == u'\\') c = u'/';
  }
  std::size_t skip = 0;
  while (skip < result.size() && result[skip] == u'/') ++skip;
  std::u16string folder = dataFolder_;
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  // With data folder "/d/", the name "\kits\a" and type "wav" give "/d/kits/a.wav".
  return folder + u"/" + result.substr(skip);
}

}  // namespace quillon
