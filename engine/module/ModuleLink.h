#pragma once
// The one door between a document module and its DSP module: an object both sides share. The
// document module makes it (it lives as long as the last side that holds it), hands it over in
// CUG::Describe as ModuleDescription::link; the DSP module's base keeps it and gives it to every
// clone, and the module reads it by its own type (ug_base::Link<T>). What crosses threads lives in
// the link, and neither side holds a pointer to the other's object outside it: a DSP module the
// document steers attaches itself to the link and detaches before it goes (PatternLink,
// VstPluginLink). How to use it: docs/document-to-dsp.md.

namespace quillon {

class ModuleLink {
 public:
  virtual ~ModuleLink() = default;
};

}  // namespace quillon
