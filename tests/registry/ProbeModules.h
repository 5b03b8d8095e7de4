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
  void Add(InterfaceList& list, const char16_t* name, std::int32_t direction, std::int32_t datatype,
           std::uint32_t flags = 0, std::int32_t parameterId = -1, std::int32_t field = 0,
           const char16_t* metadata = u"") {
    auto pin = std::make_unique<InterfaceObject>(&value, name, direction, datatype, u"1", metadata,
                                                 flags, u"");
    if (parameterId != -1 || field != 0) pin->SetParameterBinding(parameterId, field);
    list.push_back(std::move(pin));
  }
};

// An audio in and out.
class TwoPinProbe : public ProbeModule {
 public:
  void ListInterface(InterfaceList& list) override {
    Add(list, u"In", kDirIn, kDtAudio);
    Add(list, u"Out", kDirOut, kDtAudio);
  }
};

}  // namespace quillon::test
