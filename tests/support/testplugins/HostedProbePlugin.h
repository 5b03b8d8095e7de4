#pragma once
// The hosted-plug-in probe (HostedProbePlugin.cpp): a plain VST 2 plug-in written against the
// raw record, built in variants for the hosting tests, that records what its host did to it.
// Tests read the record through the exported C function QuillonHostedProbe(), found with dlsym
// in the same library the host loaded (one record per loaded library).
//
// Default build: version 2, replacing, 1 input and 1 output, output = input x 2 x "Gain", 4
// parameters (see kParameterNames), 8 programs of their own values named "Program <n>" (not
// chunks), no editor rectangle, no effCopyProgram. The block's events are echoed to the host.
// Variants (QUILLON_PROBE_VARIANT): 1 version 1 without replacing (accumulates); 2 no entry at
// all; 3 an entry answering null; 4 a record with a wrong magic; 5 65 inputs; 6 an editor of
// kEditorWidth x kEditorHeight that, when the test asks, puts an X11 window of its own into the
// window it is given (on a display connection of its own, as plug-ins do): filled by the server
// in kEditorColour, or (drawOnIdle) without a background, its Expose events read and answered
// with kIdleDrawnColour only in effEditIdle, as many plug-in GUI toolkits do.

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace quillon::test::hostedprobe {

inline constexpr std::int32_t kUniqueId = 0x516E5032;  // 'QnP2'
inline constexpr std::int32_t kParams = 4;
inline constexpr std::int32_t kPrograms = 8;
inline constexpr std::int32_t kMaxEvents = 64;
inline constexpr std::int32_t kEditorWidth = 200;
inline constexpr std::int32_t kEditorHeight = 120;
inline constexpr std::uint32_t kEditorColour = 0x3060C0;
inline constexpr std::uint32_t kIdleDrawnColour = 0x30C060;
inline constexpr const char* kParameterNames[kParams] = {
    "Gain", "Nineteen Characters", "A Name Of Thirty Characters Xy", "Accnt\xC3\xA9 Name"};

struct ReceivedEvent {
  std::int32_t type;
  std::int32_t deltaFrames;
  std::int32_t byteSize;
  std::array<std::uint8_t, 4> midiData;
  std::int32_t dumpBytes;
  std::array<std::uint8_t, 2048> dump;
};

struct ProbeRecord {
  // Answers the host gave inside the entry call.
  std::intptr_t versionInEntry = 0;
  std::array<char, 256> vendorInEntry{};
  // Calls.
  std::atomic<std::int32_t> setProgramCalls{0};
  std::atomic<std::int32_t> indexedNameCalls{0};
  std::atomic<std::int32_t> resumes{0};
  std::atomic<std::int32_t> blocks{0};
  std::atomic<std::int32_t> lastBlockSize{0};
  float sampleRate = 0.0f;
  std::intptr_t setBlockSize = 0;
  // The thread of the last process call, and whether a call into the plug-in's audio side ever
  // came from another thread than the one before it.
  std::atomic<std::thread::id> processThread{};
  std::atomic<bool> audioThreadChanged{false};
  // Events of the last processEvents call.
  std::int32_t eventCount = 0;
  std::array<ReceivedEvent, kMaxEvents> events{};
  // Set by the test: each process call also calls the host from a thread of its own (MIDI to the
  // host, time info, automation) and waits for it; then the answers it got.
  std::atomic<bool> callFromOtherThread{false};
  std::atomic<std::int32_t> otherThreadCalls{0};
  // Set by the test: the next process call starts a thread of the plug-in's own that keeps
  // calling the host (time, sample rate, block size, MIDI) until the plug-in is closed, as an
  // editor's timer does; then the last sample rate it was told. Relaxed: nothing here puts the
  // thread in step with the host, as nothing does in a real plug-in.
  std::atomic<bool> keepCalling{false};
  std::atomic<std::intptr_t> keptSampleRate{0};
  // Set by the test: the echo of events to the host is skipped.
  std::atomic<bool> quiet{false};
  // The editor (variant 6): the window effEditOpen was given, calls, and the window the editor
  // made in it (0 when it made none). Set by the test: make that window, and draw it only from
  // effEditIdle; ask for idle calls at open and answer effIdle with 1 (go on) while `keepIdle` is
  // set. Then the Expose events the idle calls read.
  std::uintptr_t editorParent = 0;
  std::int32_t editorOpens = 0;
  std::int32_t editorCloses = 0;
  std::int32_t editorIdles = 0;
  std::int32_t pluginIdles = 0;
  unsigned long editorWindow = 0;
  bool editorMadeWindow = false;
  std::int32_t exposesDrawn = 0;
  bool drawInParent = false;
  bool drawOnIdle = false;
  bool askIdleAtOpen = false;
  bool keepIdle = false;
  // The thread of the last effEditOpen, and the effEditIdle calls that came on another thread.
  std::atomic<std::thread::id> editorThread{};
  std::atomic<std::int32_t> editorIdlesElsewhere{0};
};

}  // namespace quillon::test::hostedprobe

extern "C" quillon::test::hostedprobe::ProbeRecord* QuillonHostedProbe();
