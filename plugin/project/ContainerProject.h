#pragma once
// The plug-in's view of a loaded project tree: the document's root structure, and its first
// enabled child structure as the user's top structure (HostStructure over CContainer). The
// reader installed in quillon.so. GUI thread, except SetDspProgram (audio thread).

#include <memory>

#include "plugin/project/HostStructure.h"

namespace quillon {

// Reads the tree with the document layer's loader.
std::unique_ptr<LoadedProject> ReadContainerProject(platform::CArchive& ar, std::int32_t version,
                                                    IDocument& document);

}  // namespace quillon
