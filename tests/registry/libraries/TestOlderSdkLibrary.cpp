// Older-SDK module libraries for the tests, written as an outside module author would, from the
// interface alone (its own declarations, not the host's header). Two builds:
//   QUILLON_TEST_OLDER_GEN=1  exports "main": one module, "QN Older1 Gain", described by opcode 9
//   QUILLON_TEST_OLDER_GEN=2  exports "makeModule" and "getModuleProperties" for eight indices:
//     0 "QN Older2 Gain"     full record, module flags 0x180, DSP flags 0x2, a GUI part
//     1 "QN Older2 Props9"   the record names it; id, info text and flags come from opcode 9,
//                            its SDK version (3) from opcode 11
//     2 "QN Older2 Named"    no id anywhere: opcode 5 fills all 256 bytes, opcode 4 gives the id
//     3 "QN Older2 Endless"  its pin listing never answers 0
//     4 "QN Older2 BadType"  a pin of datatype 77
//     5                      a descriptor without the magic
//     6                      beyond the module table: "makeModule" answers null
//     7 "QN Older2 Knob"     out = in x "Level", a float patch parameter of its GUI part that its
//                            DSP part reads too; the GUI part logs each value it is told of and
//                            writes values the tests hand it ("quillonTestKnobWrite")
//     8 "QN Older2 Asker"    only with QUILLON_TEST_ASKER (a library of its own, so that the
//                            others list the same modules): the gain, whose every Process asks its
//                            VST host (opcode 15) for audioMasterVendorSpecific, index 0x514E
//                            ("QN"): a host that holds the call holds the audio thread inside the
//                            block. In that library, the first DSP part made (an engine's
//                            build) after "quillonTestHoldNextBuild" waits in "makeModule"
//                            until "quillonTestLetBuildGo" ("quillonTestBuildHeld": it waits)
// Both gain modules: 0 audio in, 1 float "Gain", 2 audio out, 3 MIDI in, 4 MIDI out, 5 text
// "Label"; out = in x gain, MIDI passed on. Every dispatcher call, event and answer of interest
// goes to a log that the tests read through "quillonTestLog".
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

namespace {

using Callback = std::intptr_t (*)(void*, std::int32_t, std::intptr_t, std::intptr_t, void*, float);

struct Dsp1 {
  char magic[4];
  std::int32_t padding;
  Callback dispatcher;
  std::intptr_t reserved1[4];
  void* host;
  std::intptr_t reserved2[4];
  void (*subProcess)(void*, std::int32_t, std::int32_t);
};
struct Event {
  std::int32_t time, type, parm1, parm2, parm3, zero;
};
struct Dsp2 {
  char magic[4];
  std::int32_t padding;
  std::intptr_t reserved1;
  void* host;
  void* object;
  std::intptr_t reserved2;
  Callback dispatcher;
  void (*subProcess)(void*, std::int32_t, std::int32_t);
  void (*event)(void*, const Event*);
};
struct Gui {
  char magic[4];
  std::int32_t padding;
  std::intptr_t reserved;
  Callback dispatcher;
  void* host;
};
struct Properties {
  const char* name;
  const char* id;
  const char* infoText;
  std::int32_t dspFlags, moduleFlags, sdkVersion;
};
struct Pin {
  void* variable;
  std::int32_t direction, datatype;
  const char* name;
  const char* defaultValue;
  const char* metadata;
  std::int32_t flags, reserved;
};
struct Face {
  std::int32_t width, height;
  void* face;
};
struct Surface {
  std::uint32_t* pixels;
  std::int32_t stride;
  std::int32_t left, top, right, bottom;
};

std::string callLog;
void Log(const std::string& line) { callLog += line + "\n"; }
// Not std::to_string of an integer: its digit table is a symbol unique to the process, and the
// loader would never unload the library.
std::string N(std::intptr_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%jd", static_cast<std::intmax_t>(v));
  return text;
}

#ifdef QUILLON_TEST_ASKER
// The next DSP part made once armed waits until let go, a minute at most. Polled: a semaphore's
// shared waiter table is a symbol unique to the process, and the library would never unload.
enum : int { kBuildFree, kBuildArmed, kBuildHeld, kBuildLetGo };
std::atomic<int> buildHold{kBuildFree};

void HoldIfArmed() {
  int armed = kBuildArmed;
  if (!buildHold.compare_exchange_strong(armed, kBuildHeld)) return;
  for (int ms = 0; ms < 60000 && buildHold.load() == kBuildHeld; ++ms)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  buildHold.store(kBuildFree);
}
#endif

// One gain module instance.
struct Gain {
  Callback host = nullptr;
  void* self = nullptr;  // the descriptor the host knows
  float* in = nullptr;
  float gain = 1.0f;
  float* out = nullptr;
  char* label = nullptr;
  bool gen1 = false;
  bool asksHost = false;
  std::int32_t inState = 0;

  std::intptr_t Call(std::int32_t op, std::intptr_t index = 0, std::intptr_t value = 0,
                     void* pointer = nullptr, float option = 0) {
    return host(self, op, index, value, pointer, option);
  }
  // The output's state follows the signal input's.
  void Announce(std::int32_t time) {
    Call(0, 2, inState == 2 ? 2 : 1, reinterpret_cast<void*>(static_cast<std::intptr_t>(time)));
  }
  void OnEvent(const Event& e) {
    Log("E" + N(e.type) + " " + N(e.parm1) + " " + N(e.parm2) + " " + N(e.parm3));
    if (e.type == 0) {
      if (e.parm3 == 0) inState = e.parm1;
      if (gen1 && e.parm3 == 1) std::memcpy(&gain, &e.parm2, 4);
      if (e.parm3 == 5 && label) Log("label " + std::string(label));
      if (e.parm3 != 5) Announce(e.time);
    } else if (e.type == 2) {
      const std::intptr_t bytes = gen1 ? e.parm3 : e.parm1;
      Call(4, 4, bytes, reinterpret_cast<void*>(static_cast<std::intptr_t>(e.time)));
    }
  }
  void Process(std::int32_t offset, std::int32_t count) {
    for (std::int32_t i = offset; i < offset + count; ++i) out[i] = in[i] * gain;
    if (!asksHost) return;
    // The VST call record: opcode, index, value, pointer, option.
    struct {
      std::int32_t opcode, index;
      std::intptr_t value;
      void* pointer;
      float option;
    } vendorCall{35, 0x514E, 0, nullptr, 0};
    Call(15, 0, 0, &vendorCall);
  }
  std::intptr_t DescribePin(std::intptr_t index, Pin& pin) {
    switch (index) {
      case 0:
        pin = {&in, 0, 5, "Signal In", "0", nullptr, 0, 0};
        return 1;
      case 1:
        pin = {&gain, 0, 6, "Gain", "1", nullptr, 0, 0};
        return 1;
      case 2:
        pin = {&out, 1, 5, "Signal Out", nullptr, nullptr, 0, 0};
        return 1;
      case 3:
        pin = {nullptr, 0, 2, "MIDI In", nullptr, nullptr, 0, 0};
        return 1;
      case 4:
        pin = {nullptr, 1, 2, "MIDI Out", nullptr, nullptr, 0, 0};
        return 1;
      case 5:
        pin = {&label, 0, 1, "Label", "hello", nullptr, 0, 0};
        return 1;
      default:
        return 0;
    }
  }
  std::intptr_t Dispatch(std::int32_t op, std::intptr_t index, std::intptr_t value, void* pointer,
                         float option) {
    if (op != 6 && op != 7)
      Log("D" + N(op) + " " + N(index) + " " + N(value) + " " +
          N(static_cast<std::intptr_t>(option)));
    switch (op) {
      case 0:
        // Opcodes the host does not know, and the version.
        Log("H99=" + N(Call(99)) + " H-1=" + N(Call(-1)) + " H22=" + N(Call(gen1 ? 22 : 99)) +
            " H24=" + N(Call(24)));
        return 0;
      case 6:
        return DescribePin(index, *static_cast<Pin*>(pointer));
      case 7:
        OnEvent(*static_cast<const Event*>(pointer));
        return 0;
      case 9: {
        auto& p = *static_cast<Properties*>(pointer);
        p.name = "Older Gain 1";
        p.id = "QN Older1 Gain";
        p.infoText = "first generation";
        return 1;
      }
      case 11:
        return 1;
      case 12:
        Log("sdk " + N(value) + " " + std::string(static_cast<const char*>(pointer), index));
        return 0;
      default:
        return 0;
    }
  }
};

// The knob's DSP part: 0 "Level" (a GUI-side float parameter the DSP side reads), 1 audio in,
// 2 audio out.
struct Knob {
  Callback host = nullptr;
  void* self = nullptr;
  float level = 0.5f;
  std::int32_t inState = 0;
  float* in = nullptr;
  float* out = nullptr;

  void OnEvent(const Event& e) {
    if (e.type != 0) return;
    if (e.parm3 == 0) Log("knob level " + std::to_string(level));
    if (e.parm3 == 1) inState = e.parm1;
    // The output's state follows the signal input's.
    host(self, 0, 2, inState == 2 ? 2 : 1,
         reinterpret_cast<void*>(static_cast<std::intptr_t>(e.time)), 0);
  }
  void Process(std::int32_t offset, std::int32_t count) {
    for (std::int32_t i = offset; i < offset + count; ++i) out[i] = in[i] * level;
  }
  std::intptr_t DescribePin(std::intptr_t index, Pin& pin) {
    switch (index) {
      case 0:
        pin = {&level, 0, 6, "Level", "0.5", nullptr, 0x400 | 0x8000, 0};
        return 1;
      case 1:
        pin = {&in, 0, 5, "Signal In", "0", nullptr, 0, 0};
        return 1;
      case 2:
        pin = {&out, 1, 5, "Signal Out", nullptr, nullptr, 0, 0};
        return 1;
      default:
        return 0;
    }
  }
};

#if QUILLON_TEST_OLDER_GEN == 1

// The descriptor first: the host's descriptor pointer is the module's address.
struct Module1 {
  Dsp1 descriptor{};
  Gain gain;
};
std::deque<Module1> modules1;  // the library owns its modules until it is unloaded

Gain& Of(void* descriptor) { return static_cast<Module1*>(descriptor)->gain; }

std::intptr_t Dispatch1(void* d, std::int32_t op, std::intptr_t index, std::intptr_t value,
                        void* pointer, float option) {
  return Of(d).Dispatch(op, index, value, pointer, option);
}

void SubProcess1(void* d, std::int32_t offset, std::int32_t count) { Of(d).Process(offset, count); }

#else

// Modules of the second generation: index 0 is the gain (one instance per call), the others
// exercise the host's reading of a module's description.
struct Module2 {
  Gain gain;
  Knob knob;
  Dsp2 descriptor{};
  std::int32_t index = 0;
};
std::deque<Module2> modules2;  // the library owns its modules until it is unloaded

std::intptr_t Dispatch2(void* d, std::int32_t op, std::intptr_t index, std::intptr_t value,
                        void* pointer, float option) {
  auto* m = static_cast<Module2*>(static_cast<Dsp2*>(d)->object);
  switch (m->index) {
    case 0:
    case 8:
      return m->gain.Dispatch(op, index, value, pointer, option);
    case 1:
      if (op == 9) {
        auto& p = *static_cast<Properties*>(pointer);
        p.id = "QN Older2 Props9";
        p.infoText = "via opcode 9";
        p.moduleFlags = 0;
        p.dspFlags = 0x2;
        return 1;
      }
      if (op == 11) return 3;
      if (op == 6 && index == 0) {
        *static_cast<Pin*>(pointer) = {nullptr, 1, 5, "Out", nullptr, nullptr, 0, 0};
        return 1;
      }
      return 0;
    case 2:
      if (op == 5) std::memset(pointer, 'N', 256);
      if (op == 4) std::strcpy(static_cast<char*>(pointer), "QN Older2 Named");
      return 0;
    case 3:
      return op == 6 ? 1 : 0;
    case 4:
      if (op == 6 && index == 0) {
        *static_cast<Pin*>(pointer) = {nullptr, 0, 77, "Odd", nullptr, nullptr, 0, 0};
        return 1;
      }
      return 0;
    case 7:
      return op == 6 ? m->knob.DescribePin(index, *static_cast<Pin*>(pointer)) : 0;
    default:
      return 0;
  }
}

void SubProcess2(void* object, std::int32_t offset, std::int32_t count) {
  auto* m = static_cast<Module2*>(object);
  if (m->index == 0 || m->index == 8) m->gain.Process(offset, count);
  if (m->index == 7) m->knob.Process(offset, count);
}
void Event2(void* object, const Event* e) {
  auto* m = static_cast<Module2*>(object);
  if (m->index == 0 || m->index == 8) m->gain.OnEvent(*e);
  if (m->index == 7) m->knob.OnEvent(*e);
}

// The GUI part of the gain: a 40 x 20 face, one run-time pin, and the answers the tests check.
struct GainGui {
  Gui descriptor{};
  Callback host = nullptr;
  std::intptr_t Call(std::int32_t op, std::intptr_t index = 0, std::intptr_t value = 0,
                     void* pointer = nullptr, float option = 0) {
    return host(&descriptor, op, index, value, pointer, option);
  }
};
GainGui gui;
GainGui knobGui;  // the knob's GUI part: its pin 0 is "Level"

std::intptr_t KnobGuiDispatch(void*, std::int32_t op, std::intptr_t index, std::intptr_t, void*,
                              float) {
  if (op == 7 && index == 0) {
    float value = 0;
    knobGui.Call(14, 0, 0, &value);
    Log("knob gui " + std::to_string(value));
  }
  return 0;
}

std::intptr_t GuiDispatch(void*, std::int32_t op, std::intptr_t index, std::intptr_t value,
                          void* pointer, float option) {
  Log("G" + N(op) + " " + N(index) + " " + N(value) + " " + N(static_cast<std::intptr_t>(option)));
  if (op == 0) {
    gui.Call(3, 40, 20);
    gui.Call(8, 6, 1, const_cast<char*>("Extra"));
    Log("pins=" + N(gui.Call(5)) + " len=" + N(gui.Call(17, 5, 0)) + " h25=" + N(gui.Call(25)) +
        " h14=" + N(gui.Call(14, 99, 0)) + " h40=" + N(gui.Call(40)));
  }
  if (op == 2 && pointer && index) {
    // Blue with a white frame, written only inside the clip.
    const auto& face = *static_cast<const Face*>(pointer);
    const auto& s = *reinterpret_cast<const Surface*>(index);
    for (std::int32_t y = s.top; y < s.bottom; ++y)
      for (std::int32_t x = s.left; x < s.right; ++x) {
        const bool edge = x == 0 || y == 0 || x == face.width - 1 || y == face.height - 1;
        s.pixels[(y - s.top) * s.stride + (x - s.left)] = edge ? 0xFFFFFF : 0x2040C0;
      }
    Log("paint " + N(face.width) + "x" + N(face.height));
  }
  if (op >= 3 && op <= 5) {
    std::int32_t flags = 0;
    std::memcpy(&flags, &option, 4);
    Log("mouse " + N(op) + " " + N(index) + " " + N(value) + " " + N(flags));
    if (op == 3) gui.Call(18, 0, 0, pointer);
    if (op == 4) {
      Log("held=" + N(gui.Call(20, 0, 0, pointer)));
      gui.Call(19, 0, 0, pointer);
    }
  }
  return 0;
}

#endif

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* quillonTestLog() { return callLog.c_str(); }
__attribute__((visibility("default"))) void quillonTestResetLog() { callLog.clear(); }
#ifdef QUILLON_TEST_ASKER
__attribute__((visibility("default"))) void quillonTestHoldNextBuild() {
  buildHold.store(kBuildArmed);
}
__attribute__((visibility("default"))) bool quillonTestBuildHeld() {
  return buildHold.load() == kBuildHeld;
}
// Lets a held build go on, or disarms a hold not met yet.
__attribute__((visibility("default"))) void quillonTestLetBuildGo() {
  if (buildHold.exchange(kBuildLetGo) != kBuildHeld) buildHold.store(kBuildFree);
}
#endif
#if QUILLON_TEST_OLDER_GEN == 2
// The knob's GUI part sets "Level" as a user's drag would.
__attribute__((visibility("default"))) void quillonTestKnobWrite(float value) {
  knobGui.Call(15, 0, 0, nullptr, value);
}
#endif

#if QUILLON_TEST_OLDER_GEN == 1

__attribute__((visibility("default"))) void* OlderMain(Callback host) __asm__("main");
void* OlderMain(Callback host) {
  Module1& m = modules1.emplace_back();
  std::memcpy(m.descriptor.magic, "{PNQ", 4);
  m.descriptor.dispatcher = &Dispatch1;
  m.descriptor.subProcess = &SubProcess1;
  m.gain.gen1 = true;
  m.gain.host = host;
  m.gain.self = &m.descriptor;
  // Before the host writes itself into the descriptor the call reaches it as the pending one.
  Log("main H24=" + N(host(&m.descriptor, 24, 0, 0, nullptr, 0)));
  return &m.descriptor;
}

#else

#ifdef QUILLON_TEST_ASKER
constexpr std::int32_t kLastIndex = 8;
#else
constexpr std::int32_t kLastIndex = 7;
#endif

__attribute__((visibility("default"))) std::int32_t getModuleProperties(std::int32_t index,
                                                                        Properties* p) {
  static const char* const kIds[] = {"QN Older2 Gain",
                                     "",
                                     "",
                                     "QN Older2 Endless",
                                     "QN Older2 BadType",
                                     "QN Older2 BadMagic",
                                     "QN Older2 Gone",
                                     "QN Older2 Knob",
                                     "QN Older2 Asker"};
  if (index < 0 || index > kLastIndex) return 0;
  p->id = kIds[index];
  if (index == 0) {
    p->name = "Older Gain 2";
    p->infoText = "second generation";
    p->moduleFlags = 0x180;
    p->dspFlags = 0x2;
    p->sdkVersion = 2;
  }
  if (index == 1) p->name = "Named By Record";
  if (index == 8) {
    p->name = "Older Asker";
    p->sdkVersion = 2;
  }
  if (index == 7) {
    p->name = "Older Knob";
    p->infoText = "knob";
    p->sdkVersion = 2;
  }
  return 1;
}

__attribute__((visibility("default"))) void* makeModule(std::int32_t index, std::int32_t part,
                                                        Callback host, void* hostPointer) {
  if (index < 0 || index == 6 || index > kLastIndex) return nullptr;
  if (part == 2) {
    if (index != 0 && index != 7) return nullptr;
    GainGui& part2 = index == 0 ? gui : knobGui;
    part2 = GainGui{};
    std::memcpy(part2.descriptor.magic, "MPNQ", 4);
    part2.descriptor.dispatcher = index == 0 ? &GuiDispatch : &KnobGuiDispatch;
    part2.descriptor.host = hostPointer;
    part2.host = host;
    return &part2.descriptor;
  }
#ifdef QUILLON_TEST_ASKER
  HoldIfArmed();
#endif
  Module2* m = &modules2.emplace_back();
  m->index = index;
  std::memcpy(m->descriptor.magic, index == 5 ? "XPNQ" : "{PNQ", 4);
  m->descriptor.host = hostPointer;
  m->descriptor.object = m;
  m->descriptor.dispatcher = &Dispatch2;
  m->descriptor.subProcess = &SubProcess2;
  m->descriptor.event = &Event2;
  m->gain.host = host;
  m->gain.self = &m->descriptor;
  m->gain.asksHost = index == 8;
  m->knob.host = host;
  m->knob.self = &m->descriptor;
  return &m->descriptor;
}

#endif

}  // extern "C"
