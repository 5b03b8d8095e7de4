#pragma once
// The panel side of an older-SDK module's face. Document code cannot reach the panel, so the
// start-up wiring installs the panel's maker (WireServices, docs/services.md); a CPlugin2 makes its part when the panel first asks for it and
// owns it from then on. GUI thread only.

#include <memory>

namespace quillon {

class CPlugin2;

class IOlderSdkPanelPart {
 public:
  virtual ~IOlderSdkPanelPart() = default;
};

using OlderSdkPanelPartMaker = std::unique_ptr<IOlderSdkPanelPart> (*)(CPlugin2& document);

// Null leaves the documents without a panel part (no face on any panel). Answers the maker it
// replaces.
OlderSdkPanelPartMaker InstallOlderSdkPanelPart(OlderSdkPanelPartMaker maker);

}  // namespace quillon
