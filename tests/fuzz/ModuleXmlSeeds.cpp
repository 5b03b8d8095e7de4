// Seeds of fuzz_module_xml: module descriptions as module libraries and the built-in table
// write them (DSP and GUI pins, pin groups, every graphics interface name, parameters and the
// checks that report).

#include "tests/fuzz/FuzzSeeds.h"

namespace quillon::test {

// Saves three literal XML texts, one file each, into a folder that must already exist. They go
// from a complete document with one GUI-only module to compact ones that mix audio and GUI pins,
// groups and parameters, and last to one whose ids clash. The literals go through the text form of
// SaveSeed, so no closing zero byte is written.
bool WriteModuleXmlSeeds(const std::filesystem::path& folder) {
  SaveSeed(folder, "gui-module",
           "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
           "<PluginList>\n"
           "  <Plugin id=\"QN Structure Group\" name=\"Structure Group\" category=\"Controls\" "
           "graphicsApi=\"WPF-internal\" helpUrl=\"StructureGroup.htm\">\n"
           "    <GUI DisplayOnPanel=\"false\">\n"
           "      <Pin id=\"0\" name=\"Color\" direction=\"in\" datatype=\"string\" "
           "default=\"#40575CDB\" />\n"
           "    </GUI>\n"
           "  </Plugin>\n"
           "</PluginList>\n");
  // Pin 1 sits inside a group between pins 0 and 2, and the GUI section numbers its own pins from
  // 0 again. The second module names a library file and has no pins; the third has no id.
  SaveSeed(
      folder, "dsp-and-gui",
      "<PluginList><Plugin id=\"Gain\" name=\"Gain\" category=\"Math\" graphicsApi=\"none\">"
      "<Audio><Pin id=\"0\" name=\"Signal\" datatype=\"float\" rate=\"audio\"/>"
      "<Group name=\"More\"><Pin id=\"1\" name=\"Gain\" datatype=\"float\" "
      "default=\"0.5\"/></Group>"
      "<Pin id=\"2\" name=\"Out\" direction=\"out\" datatype=\"float\"/></Audio>"
      "<GUI DisplayOnStructure=\"false\"><Pin id=\"0\" name=\"Label\" datatype=\"string\"/></GUI>"
      "</Plugin><Plugin id=\"Lib\" imbeddedFilename=\"lib.qn1\" graphicsApi=\"HWND\"/>"
      "<Plugin graphicsApi=\"composited\"/></PluginList>");
  // The clashes: parameter 1 and audio pin 1 are each declared twice, one pin has no id, the GUI
  // pin refers to parameter 9, which is not declared, and the module "Synth" appears a second
  // time.
  SaveSeed(
      folder, "parameters-and-checks",
      "<PluginList><Plugin id=\"Synth\" polyphonicSource=\"true\" cloned=\"true\">"
      "<Parameters><Parameter id=\"1\" name=\"Gate\" datatype=\"bool\" automation=\"Voice/Gate\" "
      "isPolyphonic=\"true\" ignorePatchChange=\"true\" persistant=\"false\"/>"
      "<Parameter id=\"1\" datatype=\"enum\" metadata=\"a,b\"/></Parameters>"
      "<Audio><Pin id=\"0\" parameterId=\"1\" parameterField=\"Grab\" autoDuplicate=\"true\"/>"
      "<Pin id=\"1\" hostConnect=\"Bender\" isParameter=\"1\" automation=\"CC\"/>"
      "<Pin id=\"1\"/><Pin name=\"no id\"/></Audio>"
      "<GUI><Pin id=\"0\" parameterId=\"9\" direction=\"out\" default=\"1\"/></GUI></Plugin>"
      "<Plugin id=\"Synth\"><Audio/></Plugin></PluginList>");
  return true;
}

}  // namespace quillon::test
