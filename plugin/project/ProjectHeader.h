#pragma once
// The project-wide values stored before the document tree, and their reader. Fields are gated by
// the file version V; versions outside 80..120960 are refused with the user's message.
// GUI thread, under the construction lock (the loading file version is process-wide).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/files/imbedded_file.h"
#include "document/skins/StoredSkins.h"
#include "platform/archive/CArchive.h"

namespace quillon {

inline constexpr std::int32_t kOldestFileVersion = 80;

struct ProjectHeader {
  std::int32_t version = 0;
  std::u16string documentName;
  bool flagA = false;
  bool flagB = true;
  std::u16string uniqueIdText;
  std::u16string secondName;
  bool flagC = false;
  std::u16string aboutText;
  bool canMono = true;
  std::int32_t editorWidth = 0;
  std::int32_t editorHeight = 0;
  std::int32_t flags = 0;  // bit 0 synth, bit 1 stereo pin pairs, bit 3 host time info
  std::int32_t programCount = 64;
  std::u16string vendorText;
  std::u16string thirdText;
  std::string byteText1;  // UTF-8
  std::string byteText2;
  std::u16string productText;
  bool hasSkins = false;
  std::vector<StoredSkin> skins;  // kept for the panel

  bool IsSynth() const { return (flags & 1) != 0; }
  bool HasStereoPins() const { return (flags & 2) != 0; }
  bool WantsTimeInfo() const { return (flags & 8) != 0; }
};

using EmbeddedFileList = std::vector<std::unique_ptr<imbedded_file>>;

// The message for a version outside the accepted range, or nullopt when V is accepted. A number
// no release could have (below 0 or from 1000000) says the file is not a project at all.
std::optional<std::u16string> RefusedVersionMessage(std::int32_t version);

// Reads the version and, when it is accepted, every header field up to and including the byte
// before the root, leaving the loading file version at V; the embedded files go to `embedded`.
// A refused version shows its message (information icon) and answers false with nothing more
// read. Archive errors propagate (CArchiveException). A skin flag of 1 is followed by the skins.
bool ReadProjectHeader(platform::CArchive& ar, ProjectHeader& header, EmbeddedFileList& embedded);

}  // namespace quillon
