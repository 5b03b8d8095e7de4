#pragma once
// Built-in module types in test projects as a project stores them: the pins and flags the
// registry gives them. Test thread only.

#include <string>

#include "platform/gfx/RectPoint.h"
#include "tests/support/PlayThroughProjects.h"

namespace quillon::test {

TypeRecord& RegisteredType(DocumentRecords& r, const std::u16string& id);

// A panel control of the registered type `id`, read as `className`, at `at` on the panel.
ModuleRecord& AddControl(PlayThroughParts& p, const std::u16string& id,
                         const std::string& className, const platform::RECT& at);

}  // namespace quillon::test
