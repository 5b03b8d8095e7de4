#pragma once
// Archive descriptions of the registry's stored records as a project of a given file version
// holds them: a pin description ("InterfaceObject") and a module type ("Module_Info") with two
// DSP pins, one GUI pin and two parameters. One thread.

#include <cstdint>
#include <string>

#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::projectwriter {

ArchiveObject& PinRecord(ArchiveModel& model, std::int32_t version, std::int32_t index,
                         std::u16string name);

// `className` names a kind that reads this record first; its own fields are appended by the caller.
ArchiveObject& ModuleTypeRecord(ArchiveModel& model, std::int32_t version,
                                std::u16string id = u"Ext", std::string className = "Module_Info");

}  // namespace quillon::projectwriter
