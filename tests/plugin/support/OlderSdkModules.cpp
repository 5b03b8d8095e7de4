/*
 * Reads a library's bytes and writes modules of its types into a project's records. The overload
 * taking play-through parts forwards its records, top structure and handle counter to the general
 * one, which does the work.
 */
#include "tests/plugin/support/OlderSdkModules.h"

#include <fstream>
#include <iterator>

namespace quillon::test {

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty vector, not
// an error, so callers see the failure only by its size.
std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<PinLayout> GainPins() {
  return {{u"Signal In", 0, 5, 0, u"0"}, {u"Gain", 0, 6, 0, u"1"},
          {u"Signal Out", 1, 5},         {u"MIDI In", 0, 2},
          {u"MIDI Out", 1, 2},           {u"Label", 0, 1, 0, u"hello"}};
}

ModuleRecord& AddOlder(PlayThroughParts& p, const std::u16string& id, std::int32_t index,
                       const std::u16string& file, std::vector<PinLayout> pins, bool second) {
  return AddOlder(p.r, p.top, p.handle, id, index, file, std::move(pins), second);
}

// Takes one handle from the caller's counter, which is passed by reference so that the next module
// gets a fresh one. `second` must steer three things together: the number 2 in the type's fields,
// the class name CPlugin2, and the rectangle that only this class stores.
ModuleRecord& AddOlder(DocumentRecords& r, ModuleRecord& top, std::int32_t& handle,
                       const std::u16string& id, std::int32_t index, const std::u16string& file,
                       std::vector<PinLayout> pins, bool second) {
  TypeRecord& type = r.Type(id, 0x1100, std::move(pins), {}, "Module_Info_Plugin");
  type.kindFields = [index, file, second](ArchiveObject& o) {
    o.Int32(index).Int32(second ? 2 : 1).Int32(0).Wstring(u"C:\\Modules\\" + file);
  };
  ModuleRecord& module = r.Module(type, id, handle++, second ? "CPlugin2" : "CPlugin");
  if (second) module.classFields = [](ArchiveObject& o) { o.Rect(10, 10, 50, 30); };
  r.AddChild(top, module.record);
  return module;
}

}  // namespace quillon::test
