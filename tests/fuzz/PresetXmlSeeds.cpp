// Seeds of fuzz_preset_xml: the preset a patch manager with one parameter of each value type
// exports, and the same with comments, CDATA and an older declaration.

#include <cstdint>
#include <string>

#include "tests/engine/patch/PatchRig.h"
#include "tests/fuzz/FuzzSeeds.h"

namespace quillon::test {

bool WritePresetXmlSeeds(const std::filesystem::path& folder) {
  PatchRig rig;
  rig.Twin<DspParameterFloat>(22, 10).SetValueFromText("0.5", 0, 0);
  rig.Twin<DspParameterInt>(24, 11).SetValueFromText("7", 0, 0);
  rig.Twin<DspParameterBool>(23, 12).SetValueFromText("1", 0, 0);
  rig.Twin<DspParameterText>(20, 13).SetValueFromText("a <text> & \"more\"", 0, 0);
  rig.Twin<DspParameterBlob>(28, 14).SetValueFromText("AQIDBA==", 0, 0);
  rig.Twin<DspParameterEnum>(21, 15).SetValueFromText("2", 0, 0);
  const std::string exported = rig.manager.ExportXml();
  SaveSeed(folder, "exported", exported);
  SaveSeed(folder, "commented",
           "<?xml version='1.0' encoding='UTF-8'?>\n<!-- a comment -->\n<Parameters>"
           "<Param id='10' val='0.25'><![CDATA[<x>]]></Param><Unknown/></Parameters>");
  return true;
}

}  // namespace quillon::test
