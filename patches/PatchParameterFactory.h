#pragma once
// The editor-side parameter made for a module's parameter description (by datatype: 0 enum,
// 1 text, 4 bool, 6 float, 8 int, 10 blob) and for a host control (0 to 24). GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace quillon {

class CDocOb;
class PatchParameter_base;
struct ParameterDescription;

// Null for a datatype without an editor-side parameter.
std::unique_ptr<PatchParameter_base> MakePatchParameter(const ParameterDescription& description,
                                                        CDocOb* owner);
// The description's metadata: the enum list of an enum parameter, the extension of a text one.
void ApplyDescriptionMetadata(PatchParameter_base& parameter, const std::u16string& metadata);
// Named after the control, with its id and automation code; the value kinds have their storage.
// Null for 13 and ids outside 0..24. The caller sets the owner and the handle.
std::unique_ptr<PatchParameter_base> MakeHostControlParameter(std::int32_t id);

}  // namespace quillon
