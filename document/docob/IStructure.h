#pragma once
// The child list of a structure, as the document base and its iterators use it. The structure
// document implements it; everything that holds children is a structure. GUI thread only.

#include <list>

namespace quillon {

class CDocOb;

// Wires stand after everything else; see the structure document for the order rule.
using DocObList = std::list<CDocOb*>;

class IStructure {
 public:
  virtual ~IStructure() = default;
  virtual const DocObList& GetChildren() const = 0;
  // Observers of the object are told code 8 until they detach, then the first list entry holding
  // it is removed; the object is not deleted.
  virtual void RemoveChild(CDocOb* object) = 0;
};

}  // namespace quillon
