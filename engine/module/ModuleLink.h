#pragma once
// The one door between a document module and its DSP module: an object both sides share. The
// document module makes it (it lives as long as the last side that holds it), hands it over in
// CUG::Describe as ModuleDescription::link, and the DSP module takes it by its own type in
// SetupFromDescription (ModuleDescription::Link<T>). What crosses threads lives in the link, so
// neither side ever holds a pointer to the other's object. How to use it: docs/document-to-dsp.md.

namespace quillon {

class ModuleLink {
 public:
  virtual ~ModuleLink() = default;
};

}  // namespace quillon
