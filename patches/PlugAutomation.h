#pragma once
// How a patch manager binds the GUI plugs of older-SDK module GUIs to its parameters. The start-up
// wiring installs the panel's maker: the object it makes for a manager holds that manager's GUI patch
// automator and makes one patch-memory mapper per plug it connects. Without a maker (a build
// without the panel) plugs stay unbound. GUI thread only.

#include <cstdint>
#include <memory>

namespace quillon {

class CPatchManager;
class generic_feature;

class IPlugAutomation {
 public:
  virtual ~IPlugAutomation() = default;
  // Binds the plug's GUI value (of the plug datatype) to field `field` of the parameter with
  // that handle, in the order the mappers give; a datatype without a mapper binds nothing.
  virtual void Connect(generic_feature& plugValue, std::int32_t datatype, std::int32_t handle,
                       std::int32_t field) = 0;
};

using PlugAutomationMaker = std::unique_ptr<IPlugAutomation> (*)(CPatchManager& manager);
// Makes `maker` the one in use and answers the one before; null removes it. Called by the
// start-up wiring (WireServices).
PlugAutomationMaker InstallPlugAutomation(PlugAutomationMaker maker);
PlugAutomationMaker InstalledPlugAutomation();

}  // namespace quillon
