// The preset text of a DSP patch manager: a "Parameters" element with one "Param" element per
// parameter ("id" the handle, "index" the host index when there is one, "val" the value of voice
// 0 in program 0 as text).

#include <tinyxml.h>

#include <string>

#include "engine/patch/DspPatchManager.h"
#include "engine/patch/dsp_patch_parameter_base.h"
#include "engine/text/XmlText.h"

namespace quillon {

std::string DspPatchManager::ExportXml() {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
  auto* root = new TiXmlElement("Parameters");
  document.LinkEndChild(root);
  for (const auto& parameter : parameters_) {
    auto* element = new TiXmlElement("Param");
    element->SetAttribute("id", parameter->Handle());
    if (parameter->HostParameterIndex() != -1)
      element->SetAttribute("index", parameter->HostParameterIndex());
    element->SetAttribute("val", parameter->GetValueText(0, 0));
    root->LinkEndChild(element);
  }
  TiXmlPrinter printer;
  printer.SetIndent(" ");
  printer.SetLineBreak("\n");
  document.Accept(&printer);
  return printer.Str();
}

bool DspPatchManager::ImportXml(std::string_view text, std::string* error) {
  TiXmlDocument document;
  if (!ParseXmlText(document, text)) {
    if (error) {
      *error = "The preset text nests its elements deeper than " + std::to_string(kMaxXmlNesting) +
               " levels; no parameter was changed.";
    }
    return false;
  }
  if (document.Error()) {
    if (error) {
      *error = "The preset text is not valid XML (" + std::string(document.ErrorDesc()) +
               ", line " + std::to_string(document.ErrorRow()) + ", column " +
               std::to_string(document.ErrorCol()) + "); no parameter was changed.";
    }
    return false;
  }
  const TiXmlElement* root = document.FirstChildElement("Parameters");
  if (!root) {
    if (error) *error = "The preset text has no \"Parameters\" element; no parameter was changed.";
    return false;
  }
  for (const TiXmlElement* element = root->FirstChildElement("Param"); element;
       element = element->NextSiblingElement("Param")) {
    int handle = -1;
    element->QueryIntAttribute("id", &handle);
    dsp_patch_parameter_base* parameter = FindParameter(handle);
    const char* value = element->Attribute("val");
    if (!parameter || !value) continue;
    // Applied to the pins, not reported back to the GUI.
    if (parameter->SetValueFromText(value, 0, 0)) parameter->OnValueChanged(0, 0, false);
  }
  return true;
}

}  // namespace quillon
