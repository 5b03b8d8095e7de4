// The hosted-plug-in probe described in HostedProbePlugin.h.

#include "tests/support/testplugins/HostedProbePlugin.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/vst2/AEffect.h"
#include "platform/vst2/Opcodes.h"
#include "platform/vst2/Records.h"

#ifndef QUILLON_PROBE_VARIANT
// A build that names no variant gets the plain plug-in, since none of the comparisons with 1 to 6
// below match 0.
#define QUILLON_PROBE_VARIANT 0
#endif

#if QUILLON_PROBE_VARIANT == 6
#include <X11/Xlib.h>
#endif

namespace quillon::test::hostedprobe {
namespace {

using namespace quillon::vst2;

// Steers two answers that have to agree: effGetVstVersion gives 1 instead of 2300, and Create
// leaves the replacing flag out.
constexpr bool kVersion1 = QUILLON_PROBE_VARIANT == 1;

// Static, so it outlives every Probe: a test can still read it after effClose. Create clears none
// of the counters, so a second instance in the same loaded library adds to the first one's counts.
ProbeRecord record;

// One instance of the plug-in. The AEffect the host holds is a member, and its object field points
// back here, which is how the static callbacks find their state through Of. Create allocates it
// and effClose deletes it, so the host's AEffect pointer dies with it.
struct Probe {
  AEffect effect{};
  audioMasterCallback host = nullptr;
  std::int32_t program = 0;
  // One row of parameters per program. Changing program only changes which row is read and
  // written, so nothing is copied and each program keeps its own edits.
  std::array<std::array<float, kParams>, kPrograms> values{};
  std::array<std::string, kPrograms> names;
  // The host's own list, not a copy. It is set by effProcessEvents and dropped by the next Run, so
  // the host must keep the list and its events alive until that block has ended.
  const VstEvents* pending = nullptr;
  std::thread caller;
  // Atomic because effClose sets it on the host's thread while the caller thread polls it.
  std::atomic<bool> stopCaller{false};
};

Probe* Of(AEffect* e) { return static_cast<Probe*>(e->object); }

#if QUILLON_PROBE_VARIANT == 6
// Null means that no editor window is open, and drawing and closing then return at once. There is
// one connection for the whole library, not one for each Probe.
Display* editorDisplay = nullptr;
GC editorGc = nullptr;

// A window of the editor's own inside the one the host gave, as a plug-in's GUI toolkit makes:
// the server fills it, or (drawOnIdle) nothing does until an idle call answers its exposure.
void MakeEditorWindow(std::uintptr_t parent) {
  // Events selected on this connection arrive in its own queue, so the host's event loop never
  // sees the editor's exposures and cannot answer them.
  editorDisplay = XOpenDisplay(nullptr);
  if (!editorDisplay) return;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = kEditorColour;
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask;
  // XCreateWindow reads only the attributes named in the mask. With drawOnIdle the background is
  // None, so the server paints nothing and the exposure is reported here; otherwise the server
  // fills the window with the pixel and no Expose events are selected.
  const unsigned long mask = record.drawOnIdle ? CWBackPixmap | CWEventMask : CWBackPixel;
  record.editorWindow =
      XCreateWindow(editorDisplay, parent, 0, 0, kEditorWidth, kEditorHeight, 0, CopyFromParent,
                    InputOutput, CopyFromParent, mask, &attributes);
  editorGc = XCreateGC(editorDisplay, record.editorWindow, 0, nullptr);
  XSetForeground(editorDisplay, editorGc, kIdleDrawnColour);
  XMapWindow(editorDisplay, record.editorWindow);
  // Waits until the server has handled the creation and mapping, so the window already exists for
  // the host's separate connection when effEditOpen returns.
  XSync(editorDisplay, False);
  record.editorMadeWindow = true;
}

// The exposures waiting on the editor's connection, each painted over.
void DrawExposed() {
  if (!editorDisplay || !record.drawOnIdle) return;
  // XNextEvent blocks on an empty queue, so it is called only while XPending reports something; an
  // idle call with no exposure returns without waiting.
  while (XPending(editorDisplay) > 0) {
    XEvent event;
    XNextEvent(editorDisplay, &event);
    // Some events, such as MappingNotify, reach a client that never selected them.
    if (event.type != Expose) continue;
    const XExposeEvent& e = event.xexpose;
    XFillRectangle(editorDisplay, e.window, editorGc, e.x, e.y, static_cast<unsigned>(e.width),
                   static_cast<unsigned>(e.height));
    ++record.exposesDrawn;
  }
  XSync(editorDisplay, False);
}

void CloseEditorWindow() {
  if (!editorDisplay) return;
  // The graphics context and the window belong to the connection, so they go before it is closed.
  // Only editorWindow is reset: editorMadeWindow stays true, and a test can still see after
  // closing that a window was made.
  XFreeGC(editorDisplay, editorGc);
  XDestroyWindow(editorDisplay, record.editorWindow);
  XCloseDisplay(editorDisplay);
  editorDisplay = nullptr;
  editorGc = nullptr;
  record.editorWindow = 0;
}
#else
void MakeEditorWindow(std::uintptr_t) {}
void DrawExposed() {}
void CloseEditorWindow() {}
#endif

std::intptr_t EditorDispatch(Probe& p, std::int32_t opcode, void* ptr) {
  // Static because the host receives its address and reads it after the call. The bottom edge
  // comes before the right one, hence height before width.
  static ERect rect{0, 0, kEditorHeight, kEditorWidth};
  switch (opcode) {
    case effEditGetRect:
      *static_cast<ERect**>(ptr) = &rect;
      return 1;
    case effEditOpen:
      ++record.editorOpens;
      record.editorThread = std::this_thread::get_id();
      record.editorParent = reinterpret_cast<std::uintptr_t>(ptr);
      if (record.drawInParent) MakeEditorWindow(record.editorParent);
      // The request goes out before effEditOpen has returned, so the host's callback runs nested
      // inside its own dispatcher call.
      if (record.askIdleAtOpen) p.host(&p.effect, audioMasterNeedIdle, 0, 0, nullptr, 0.0f);
      return 1;
    case effEditClose:
      ++record.editorCloses;
      CloseEditorWindow();
      return 0;
    case effEditIdle:
      if (record.editorThread.load() != std::this_thread::get_id()) ++record.editorIdlesElsewhere;
      ++record.editorIdles;
      DrawExposed();
      return 0;
    case effIdle:
      ++record.pluginIdles;
      return record.keepIdle ? 1 : 0;
    default:
      return 0;
  }
}

// Copies the terminator too and cuts nothing, so the buffer behind ptr must hold the whole text.
// The display of parameter 0 is 60 letters, one digit and the terminator: 62 bytes.
void CopyText(void* ptr, const std::string& text) {
  std::memcpy(ptr, text.c_str(), text.size() + 1);
}

// Copies contents rather than pointers, so a test can inspect the events after the host has reused
// its buffers. Of 70 events the first 64 are kept. A dump of 3000 bytes is recorded with dumpBytes
// 3000 but only its first 2048 bytes.
void RecordEvents(const VstEvents* events) {
  record.eventCount = std::min(events->numEvents, kMaxEvents);
  for (std::int32_t i = 0; i < record.eventCount; ++i) {
    const VstEvent* e = eventAt(*const_cast<VstEvents*>(events), static_cast<std::size_t>(i));
    ReceivedEvent& r = record.events[static_cast<std::size_t>(i)];
    // Clears what an earlier call left in the slot, so a short dump is not followed by old bytes.
    r = {};
    r.type = e->type;
    r.deltaFrames = e->deltaFrames;
    r.byteSize = e->byteSize;
    if (e->type == kVstMidiType) {
      std::memcpy(r.midiData.data(), reinterpret_cast<const VstMidiEvent*>(e)->midiData, 4);
    } else if (e->type == kVstSysExType) {
      const auto* s = reinterpret_cast<const VstMidiSysexEvent*>(e);
      r.dumpBytes = s->dumpBytes;
      std::memcpy(r.dump.data(), s->sysexDump,
                  static_cast<std::size_t>(std::clamp<std::int32_t>(s->dumpBytes, 0, 2048)));
    }
  }
}

std::intptr_t Dispatch(AEffect* e, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                       void* ptr, float opt) {
  Probe& p = *Of(e);
  switch (opcode) {
    case effClose:
      // The caller thread uses the Probe, so it is told to stop and joined before the delete.
      // Destroying a std::thread that is still joinable would also end the process.
      p.stopCaller = true;
      if (p.caller.joinable()) p.caller.join();
      delete &p;
      return 0;
    case effSetProgram:
      ++record.setProgramCalls;
      // A number outside 0 to 7 is counted above but leaves the current program alone, which keeps
      // p.program valid as an index everywhere else.
      if (value >= 0 && value < kPrograms) p.program = static_cast<std::int32_t>(value);
      return 0;
    case effGetProgram:
      return p.program;
    case effSetProgramName:
      p.names[static_cast<std::size_t>(p.program)] = static_cast<const char*>(ptr);
      return 0;
    case effGetProgramName:
      CopyText(ptr, p.names[static_cast<std::size_t>(p.program)]);
      return 0;
    case effGetProgramNameIndexed:
      ++record.indexedNameCalls;
      if (index < 0 || index >= kPrograms) return 0;
      CopyText(ptr, p.names[static_cast<std::size_t>(index)]);
      return 1;
    case effGetParamName:
      if (index < 0 || index >= kParams) return 0;
      CopyText(ptr, kParameterNames[index]);
      return 0;
    case effGetParamDisplay:
      // Far longer than the interface's 8 bytes, as many plug-ins write.
      CopyText(ptr, std::string(60, 'd') + std::to_string(index));
      return 0;
    case effSetSampleRate:
      record.sampleRate = opt;
      return 0;
    case effSetBlockSize:
      record.setBlockSize = value;
      return 0;
    case effMainsChanged:
      if (value != 0) ++record.resumes;
      return 0;
    case effProcessEvents:
      RecordEvents(static_cast<const VstEvents*>(ptr));
      // The copy above serves the test, this pointer the echo. A second call before the next block
      // replaces it, so only the last list is echoed.
      p.pending = static_cast<const VstEvents*>(ptr);
      return 1;
    case effGetVstVersion:
      return kVersion1 ? 1 : 2300;
    case effGetEffectName:
      CopyText(ptr, "Hosted Probe");
      return 1;
    case effEditGetRect:
    case effEditOpen:
    case effEditClose:
    case effEditIdle:
    case effIdle:
      // Without the editor variant effEditGetRect also answers 0 and leaves ptr unwritten.
      return QUILLON_PROBE_VARIANT == 6 ? EditorDispatch(p, opcode, ptr) : 0;
    case effCanDo:
      return std::string(static_cast<const char*>(ptr)) == "sendVstMidiEvent" ? 1 : -1;
    case effGetInputProperties:
    case effGetOutputProperties: {
      auto* properties = static_cast<VstPinProperties*>(ptr);
      CopyText(properties->label, opcode == effGetInputProperties ? "Probe In" : "Probe Out");
      return 1;
    }
    default:
      return 0;
  }
}

void SetParameter(AEffect* e, std::int32_t index, float value) {
  if (index >= 0 && index < kParams)
    Of(e)->values[static_cast<std::size_t>(Of(e)->program)][static_cast<std::size_t>(index)] =
        value;
}

float GetParameter(AEffect* e, std::int32_t index) {
  if (index < 0 || index >= kParams) return 0.0f;
  return Of(e)->values[static_cast<std::size_t>(Of(e)->program)][static_cast<std::size_t>(index)];
}

// A note-on of key 60, velocity 1, as MIDI the plug-in sends from a thread of its own.
struct OtherThreadNote {
  OtherThreadNote() {
    note.type = kVstMidiType;
    note.byteSize = sizeof(VstMidiEvent);
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 1;
    events.numEvents = 1;
    // Points into this same object, so a copied or moved OtherThreadNote would still refer to the
    // old note. Both users build it in place on their thread's stack.
    eventAt(events, 0) = reinterpret_cast<VstEvent*>(&note);
  }
  VstEvents events{};
  VstMidiEvent note{};
};

// A host call from a thread of the plug-in's own while the block runs.
void CallFromOtherThread(Probe& p) {
  std::thread other([&p] {
    OtherThreadNote note;
    p.host(&p.effect, audioMasterProcessEvents, 0, 0, &note.events, 0.0f);
    p.host(&p.effect, audioMasterGetTime, 0, 0, nullptr, 0.0f);
    p.host(&p.effect, audioMasterAutomate, 0, 0, nullptr, 0.5f);
    p.host(&p.effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
    ++record.otherThreadCalls;
  });
  // The block does not return until the other thread's calls have. A host that makes other threads
  // wait for the end of the block would hang here.
  other.join();
}

// Rounds of host calls from a thread of the plug-in's own until the plug-in is closed.
void StartCaller(Probe& p) {
  p.caller = std::thread([&p] {
    OtherThreadNote note;
    // Relaxed is enough, as the flag guards no other data and the join in effClose orders the
    // thread's end before the delete.
    while (!p.stopCaller.load(std::memory_order_relaxed)) {
      p.host(&p.effect, audioMasterGetTime, 0, 0, nullptr, 0.0f);
      record.keptSampleRate.store(p.host(&p.effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f),
                                  std::memory_order_relaxed);
      p.host(&p.effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
      p.host(&p.effect, audioMasterProcessEvents, 0, 0, &note.events, 0.0f);
      std::this_thread::yield();
    }
  });
}

// Shared by both process callbacks. The audio is finished before the host is called back with
// events, and calls from other threads come last.
void Run(AEffect* e, float** inputs, float** outputs, std::int32_t frames, bool replacing) {
  Probe& p = *Of(e);
  const std::thread::id self = std::this_thread::get_id();
  const std::thread::id before = record.processThread.exchange(self);
  // A default id means that no block has run yet, so the first block is not taken for a change of
  // thread.
  if (before != std::thread::id() && before != self) record.audioThreadChanged = true;
  ++record.blocks;
  record.lastBlockSize = frames;
  // The initial Gain of 0.5 gives 2 x 0.5 = 1, which passes the input through unchanged.
  const float gain = 2.0f * p.values[static_cast<std::size_t>(p.program)][0];
  for (std::int32_t c = 0; c < e->numOutputs; ++c)
    for (std::int32_t i = 0; i < frames; ++i) {
      const float sample = c < e->numInputs ? inputs[c][i] * gain : 0.0f;
      outputs[c][i] = replacing ? sample : outputs[c][i] + sample;
    }
  if (p.pending && !record.quiet)
    p.host(e, audioMasterProcessEvents, 0, 0, const_cast<VstEvents*>(p.pending), 0.0f);
  // Cleared even when quiet skipped the echo, so the list is never sent with a later block.
  p.pending = nullptr;
  if (record.callFromOtherThread) CallFromOtherThread(p);
  // The joinable test keeps it to one thread for each Probe. Clearing keepCalling later does not
  // stop that thread; only effClose does.
  if (record.keepCalling && !p.caller.joinable()) StartCaller(p);
}

void ProcessReplacing(AEffect* e, float** in, float** out, std::int32_t frames) {
  Run(e, in, out, frames, true);
}
void ProcessAdding(AEffect* e, float** in, float** out, std::int32_t frames) {
  Run(e, in, out, frames, false);
}

// Asks the host with a null effect because no AEffect exists yet, and does so before the variants
// part, so those that answer null or a wrong record still store the host's answers. Variant 2
// exports no entry and leaves this unused.
[[maybe_unused]] AEffect* Create(audioMasterCallback host) {
  record.versionInEntry = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
  host(nullptr, audioMasterGetVendorString, 0, 0, record.vendorInEntry.data(), 0.0f);
  if (QUILLON_PROBE_VARIANT == 3) return nullptr;
  if (QUILLON_PROBE_VARIANT == 4) {
    // A host must not touch a record without the magic, so nothing here needs closing.
    static AEffect notAPlugin{};
    notAPlugin.magic = 0x12345678;
    return &notAPlugin;
  }
  auto* p = new Probe;
  p->host = host;
  AEffect& e = p->effect;
  e.magic = kEffectMagic;
  e.dispatcher = &Dispatch;
  e.process = &ProcessAdding;
  e.processReplacing = &ProcessReplacing;
  e.setParameter = &SetParameter;
  e.getParameter = &GetParameter;
  e.numPrograms = kPrograms;
  e.numParams = kParams;
  e.numInputs = QUILLON_PROBE_VARIANT == 5 ? 65 : 1;
  e.numOutputs = 1;
  // processReplacing is set in every variant, so this flag alone tells the host whether it may be
  // called.
  e.flags = kVersion1 ? 0 : effFlagsCanReplacing;
  if (QUILLON_PROBE_VARIANT == 6) e.flags |= effFlagsHasEditor;
  e.uniqueID = kUniqueId;
  e.version = 7;
  e.object = p;
  for (std::size_t i = 0; i < kPrograms; ++i) {
    p->names[i] = "Program " + std::to_string(i);
    p->values[i] = {0.5f, 0.0f, 0.0f, 0.0f};
  }
  return &e;
}

}  // namespace
}  // namespace quillon::test::hostedprobe

// Exported in every variant, including the one without a plug-in entry, so a test can reach the
// record even when loading the plug-in is meant to fail.
extern "C" __attribute__((visibility("default"))) quillon::test::hostedprobe::ProbeRecord*
QuillonHostedProbe() {
  return &quillon::test::hostedprobe::record;
}

#if QUILLON_PROBE_VARIANT != 2
extern "C" __attribute__((visibility("default"))) quillon::vst2::AEffect* VSTPluginMain(
    quillon::vst2::audioMasterCallback host) {
  return quillon::test::hostedprobe::Create(host);
}
#endif
