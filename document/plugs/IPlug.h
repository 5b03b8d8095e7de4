#pragma once
// A plug of a document module (the plug interface itself is registry/IPlug.h), its wires, and the
// plug on a structure boundary. The plug and wire documents implement these. GUI thread only.

#include "registry/IPlug.h"

namespace quillon {

// A wire: the driving end and the driven end; either may be null while the wire is being made
// or taken apart.
class ILine {
 public:
  virtual ~ILine() = default;
  virtual IPlug* GetFrom() const = 0;
  virtual IPlug* GetTo() const = 0;
};

// A plug on a structure boundary (the IO plug), paired with the plug on the other side.
class IPlugIO {
 public:
  virtual ~IPlugIO() = default;
  // The paired plug, or null.
  virtual IPlug* GetPartner() const = 0;
};

}  // namespace quillon
