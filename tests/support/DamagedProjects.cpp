/*
 * Builds the bytes of small project trees, sound or with one fault. Chain makes the same
 * two-module tree each time and lets a callback alter the records just before they are written, so
 * a changed count, list or partner ends up in the bytes. The table joins such builders to a part
 * of the refusal text expected for each.
 */
#include "tests/support/DamagedProjects.h"

#include <functional>

#include "platform/archive/LoadingFileVersion.h"

namespace quillon::test {

// In these pin lists the second value is the direction (0 input, 1 output), the third the datatype
// and the last the default.
std::vector<PinLayout> SourcePins() { return {{u"Out", 1, 5, 0, u"0"}}; }
std::vector<PinLayout> ThruPins() { return {{u"In", 0, 5, 0x1, u"0"}, {u"Out", 1, 5, 0, u"0"}}; }
std::vector<PinLayout> SinkPins() {
  return {{u"In", 0, 5, 0x200, u"0"}, {u"In 2", 0, 5, 0x200, u"0"}};
}

namespace {

using Damage =
    std::function<void(DocumentRecords&, ModuleRecord& root, ModuleRecord& a, ModuleRecord& b)>;

// The numbers 1 to 4 go to the root, A, B and their wire, so the cases that add records use 9 and
// 10.
std::vector<std::uint8_t> Chain(const Damage& damage) {
  DocumentRecords r(kCurrentFileVersion);
  auto& source = r.Type(u"Doc Source", 0x1100, SourcePins());
  auto& thru = r.Type(u"Doc Thru", 0x1100, ThruPins());
  auto& root = r.Structure(u"Main", 1);
  auto& a = r.Module(source, u"A", 2);
  auto& b = r.Module(thru, u"B", 3);
  ArchiveObject* wire = r.Wire(*a.plugs[0], *b.plugs[0], 4);
  for (const ArchiveObject* child : {a.record, b.record, wire}) r.AddChild(root, child);
  // Runs once the tree is complete. An empty function is allowed and leaves the tree sound.
  if (damage) damage(r, root, a, b);
  return r.WriteTree(root);
}

// The write member is a plain function pointer, so the outer lambdas cannot capture; what a case
// needs must be made inside it.
const DamagedProject kDamaged[] = {
    {"plug count beyond the plugs that follow", "end of file",
     [] { return Chain([](auto&, auto&, ModuleRecord& a, auto&) { a.plugCount = 1000; }); }},
    {"wire count beyond the wires that follow", "end of file",
     [] {
       // The plug lists one wire but claims 70000, so the reader goes on past the data.
       return Chain([](auto&, auto&, ModuleRecord& a, auto&) { a.plugs[0]->lineCount = 70000; });
     }},
    {"a wire whose driven plug does not list it", "does not list it",
     [] { return Chain([](auto&, auto&, auto&, ModuleRecord& b) { b.plugs[0]->lines.clear(); }); }},
    {"a module type no one registered", "Nobody Registers This",
     [] {
       // The expected text is the type's own name: the refusal must say which type is missing.
       return Chain([](DocumentRecords& r, ModuleRecord& root, auto&, auto&) {
         auto& unknown = r.Type(u"Nobody Registers This", 0x100, SourcePins());
         unknown.listed = false;
         r.AddChild(root, r.Module(unknown, u"U", 9).record);
       });
     }},
    {"a wire driven by an input",
     "\"B\" pin \"In\" to \"A\" pin \"Out\" is not driven by an output",
     [] {
       // Wire takes the driving plug first. Here that is B's input, with A's output as the driven
       // end, so both ends are the wrong way round.
       return Chain([](DocumentRecords& r, ModuleRecord& root, ModuleRecord& a, ModuleRecord& b) {
         r.AddChild(root, r.Wire(*b.plugs[0], *a.plugs[0], 9));
       });
     }},
    {"an output wired to itself", "\"A\" pin \"Out\" does not lead to an input",
     [] {
       return Chain([](DocumentRecords& r, ModuleRecord& root, ModuleRecord& a, auto&) {
         r.AddChild(root, r.Wire(*a.plugs[0], *a.plugs[0], 9));
       });
     }},
    {"an output wired to an output", "\"B\" pin \"Out\" does not lead to an input",
     [] {
       // Index 1 is B's "Out", the second entry of ThruPins. The driving end is a proper output,
       // so only the driven end is at fault.
       return Chain([](DocumentRecords& r, ModuleRecord& root, ModuleRecord& a, ModuleRecord& b) {
         r.AddChild(root, r.Wire(*a.plugs[0], *b.plugs[1], 9));
       });
     }},
    {"a MIDI output wired to an audio input", "joins two datatypes",
     [] {
       // The directions are right, output to input; only the datatypes differ, 2 against 5.
       return Chain([](DocumentRecords& r, ModuleRecord& root, auto&, ModuleRecord& b) {
         auto& midi = r.Type(u"Doc Midi Source", 0x100, {{u"MIDI Out", 1, 2}});
         auto& m = r.Module(midi, u"M", 9);
         r.AddChild(root, m.record);
         r.AddChild(root, r.Wire(*m.plugs[0], *b.plugs[0], 10));
       });
     }},
    {"structure plugs that disagree on their datatype", "disagree on direction or datatype",
     [] {
       // The directions 0 and 1 face each other as a pair should, and Pair links both ways, which
       // leaves the datatypes 5 and 2 as the one disagreement.
       return Chain([](DocumentRecords& r, ModuleRecord& root, auto&, auto&) {
         auto& s = r.Structure(u"S", 9);
         DocumentRecords::Pair(r.AddIoPlug(s, 0, 5), r.AddIoPlug(root, 1, 2));
         r.AddChild(root, s.record);
       });
     }},
    {"an object of the wrong class where a plug is expected", "not a plug",
     [] {
       // Declared outside the callback because A's plug list keeps its address, which Chain still
       // needs when it writes the tree after the callback has returned.
       PlugRecord notAPlug;
       return Chain([&](DocumentRecords& r, auto&, ModuleRecord& a, auto&) {
         notAPlug.record = &r.Model().Make("CDocOb").Null().Int32(7);  // a whole CDocOb record
         a.plugs.push_back(&notAPlug);
       });
     }},
    {"a structure plug whose partner does not pair back", "pair back",
     [] {
       return Chain([](DocumentRecords& r, ModuleRecord& root, auto&, auto&) {
         auto& s = r.Structure(u"S", 9);
         auto& in = r.AddIoPlug(s, 0, 5);
         auto& other = r.AddIoPlug(root, 0, 5);
         // Set by hand instead of with Pair, which would link both sides.
         in.partner = &other;  // the other names nobody
         r.AddChild(root, s.record);
       });
     }},
    {"a child that is not a document object", "not a document object",
     [] {
       return Chain([](auto&, ModuleRecord& root, ModuleRecord& a, auto&) {
         // The plug is a genuine record of the tree, but it is listed where a module, structure or
         // wire belongs.
         root.children.push_back(a.plugs[0]->record);
       });
     }},
    {"a child listed twice", "",
     [] {
       // Chain has already listed A, so this is a second reference to the same object, not a copy
       // of it.
       return Chain([](auto&, ModuleRecord& root, ModuleRecord& a, auto&) {
         root.children.push_back(a.record);
       });
     }},
};

}  // namespace

std::span<const DamagedProject> DamagedProjects() { return kDamaged; }

std::vector<std::uint8_t> SoundChainProject() { return Chain({}); }

std::vector<std::uint8_t> PinTheTypeLacksProject() {
  return Chain([](DocumentRecords& r, ModuleRecord& root, auto&, auto&) {
    // Describes "Doc Thru" again with three pins, for L alone; B was already built from the
    // two-pin description.
    auto& longer =
        r.Type(u"Doc Thru", 0x1100, {{u"In", 0, 5}, {u"Out", 1, 5}, {u"Extra", 1, 5, 0, u"3"}});
    r.AddChild(root, r.Module(longer, u"L", 9).record);
  });
}

}  // namespace quillon::test
