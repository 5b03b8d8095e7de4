/*
 * Builds a project from document records and returns its bytes. A root holds one top structure,
 * whose IO module gets the boundary plugs that each channel's wires run between, through a cleaner
 * module. Options add a loop, an unwired input and a MIDI wire; everything is linked first and
 * written from the root at the end.
 */
#include "tests/support/HostProjects.h"

#include "tests/support/BoundaryPlug.h"

#include "platform/archive/LoadingFileVersion.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

using namespace quillon::projectwriter;

std::vector<std::uint8_t> WriteHostProject(const HostProjectOptions& options) {
  DocumentRecords r(kCurrentFileVersion);
  auto& ioType = r.Type(u"IO Mod", 0x1106, {{u"Spare", 0, 5, 0x8004D, u"0"}});
  auto& cleaner = r.Type(u"Denormal Cleaner", 0x1100,
                         {{u"Signal in", 0, 5, 0, u"0"}, {u"Signal Out", 1, 5, 0, u""}});
  auto& root = r.Structure(u"Main", 1);
  auto& top = r.Structure(options.title, 2);
  auto& io = r.Module(ioType, u"IO", 3);
  // Starts clear of the 1, 2 and 3 used above; each later module and wire takes the next number.
  std::int32_t handle = 10;
  r.AddChild(top, io.record);
  for (std::int32_t c = 0; c < options.channels; ++c) {
    auto& innerIn = BoundaryPlug(r, top, io, 0, 5);
    auto& innerOut = BoundaryPlug(r, top, io, 1, 5);
    auto& thru =
        r.Module(cleaner, u"Thru " + std::u16string(1, static_cast<char16_t>(u'1' + c)), handle++);
    r.AddChild(top, thru.record);
    // Plugs follow the order in the cleaner's type: 0 is its input, 1 its output.
    r.AddChild(top, r.Wire(innerIn, *thru.plugs[0], handle++));
    r.AddChild(top, r.Wire(*thru.plugs[1], innerOut, handle++));
    if (c == 0 && options.feedbackLoop) {
      auto& a = r.Module(cleaner, u"Loop A", handle++);
      auto& b = r.Module(cleaner, u"Loop B", handle++);
      r.AddChild(top, a.record);
      r.AddChild(top, b.record);
      r.AddChild(top, r.Wire(*a.plugs[1], *b.plugs[0], handle++));
      r.AddChild(top, r.Wire(*b.plugs[1], *a.plugs[0], handle++));
      // Nothing outside feeds the loop; its output joins the first channel's own wire at the same
      // inner plug.
      r.AddChild(top, r.Wire(*a.plugs[1], innerOut, handle++));
    }
  }
  if (options.unusedInput) BoundaryPlug(r, top, io, 0, 5);
  if (options.midiThrough) {
    auto& innerIn = BoundaryPlug(r, top, io, 0, 2);
    auto& innerOut = BoundaryPlug(r, top, io, 1, 2);
    r.AddChild(top, r.Wire(innerIn, innerOut, handle++));
  }
  r.AddChild(root, top.record);
  ProjectHeader header;
  header.uniqueId = options.uniqueId;
  header.programCount = options.programCount;
  header.canMono = options.canMono ? 1 : 0;
  header.productText = options.title;
  return r.Write(root, header);
}

}  // namespace quillon::test
