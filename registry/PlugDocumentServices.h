#pragma once
// What the shared pin descriptions need of the document layer beyond the plug interface: the
// per-plug decorators they insert, the spare-plug option of a plug's owning structure and the DSP
// pin of a plug. The start-up wiring installs the document layer's (DocumentPlugServices in
// document/plugs/CPlug4.h; docs/services.md); without one, descriptions insert no decorators and
// answer the owner questions with false / null.
// GUI thread.

#include <cstdint>

namespace quillon {

class IPlug;
class IPlugDescriptionDecorator;
class UPlug;

class PlugDocumentServices {
 public:
  virtual ~PlugDocumentServices() = default;
  // New decorators, owned by the plug whose chain they join.
  virtual IPlugDescriptionDecorator* MakeDefaultDecorator() = 0;
  virtual IPlugDescriptionDecorator* MakeNamableDecorator() = 0;
  virtual IPlugDescriptionDecorator* MakeAutoduplicateDecorator(std::int32_t pinIndex) = 0;
  // True when the plug's owner is a structure whose spare-plug option is set.
  virtual bool OwnerHidesSparePlugs(IPlug& plug) = 0;
  // The owner module's DSP pin that corresponds to the plug, or null.
  virtual UPlug* DspPlugOf(IPlug& plug) = 0;

  // The installed services (null when none). Installing replaces the previous one and answers it.
  static PlugDocumentServices* Installed();
  static PlugDocumentServices* Install(PlugDocumentServices* services);
};

}  // namespace quillon
