#pragma once
// DSP modules for registry tests: each lists a fixed set of pins, bound to a member so that the
// registry must clear the binding, and counts the objects alive.

#include <memory>

#include "engine/module/PinDatatype.h"
#include "engine/module/ug_base.h"
#include "registry/InterfaceObject.h"

namespace quillon::test {

inline int gProbesAlive = 0;

class ProbeModule : public ug_base {
 public:
  ProbeModule() { ++gProbesAlive; }
  ~ProbeModule() override { --gProbesAlive; }
  float value = 0;

 protected:
  // A pin of any datatype bound to `value`, below the typed pin lines, for the scan's rules.
  void Add(PinList& list, const char16_t* name, std::int32_t direction, std::int32_t datatype,
           PinFlags flags = {}, std::int32_t parameterId = -1, std::int32_t field = 0,
           const char16_t* metadata = u"") {
    PinDescription& pin = list.Pins().emplace_back(name, direction, datatype, &value);
    pin.SetDefaultText(u"1");
    pin.SetMetadata(metadata);
    pin.AddFlags(flags);
    if (parameterId != -1 || field != 0) pin.SetParameterBinding(parameterId, field);
  }
};

// An audio in and out.
class TwoPinProbe : public ProbeModule {
 public:
  void ListInterface(PinList& list) override {
    Add(list, u"In", kDirIn, kDtAudio);
    Add(list, u"Out", kDirOut, kDtAudio);
  }
};

}  // namespace quillon::test
