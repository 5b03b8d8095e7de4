// A newer-SDK module library written on the module-side base classes, as a module author writes
// one:
//   "Test SDK3 Gain": audio In (pin 0) times audio Gain (pin 1) on audio Out (pin 2); a message
//     from the GUI half comes back to it with the id plus one. A new static gain is sent to the
//     GUI half as message kLevelMessage (a float).
//   Its GUI halves, one per drawing base: GUI pin 0 "Level" (float, out) takes the level the audio
//     half sends, which it draws as a bar (kBarColour over kBackColour, from the bottom, full
//     height at 1) and answers with message kLevelSeen (the same float); its context-menu item 3
//     ("Silence") sets the level to 0. GUI pin 1 "Scale" (float, in) is kept. "Test SDK3 Gain"
//     draws on the panel (composited), "Test SDK3 Gain Window" in a window of its own, "Test SDK3
//     Gain VstGui" asks for the graphics-host kind's host (which the panel hosts do not offer: its
//     factory refuses the GUI half), "Test SDK3 Gain NullGui" has a factory that answers success
//     with no GUI half. The audio half is the same gain for all.
//   The own-window GUI half runs a window timer (kTickMs) while its window is open and counts its
//     ticks, and counts the close requests its window gets (then closes as the base does).
//   "Test SDK3 Gate": MIDI In (pin 0) gives audio Gate (pin 1): 0.5 (5 V) while a note is held,
//     from the message's own sample.
// Exports for the tests: objects alive, process calls made, GUI initializations, answers from
// the audio half that GUI halves heard, the own-window class's state, and the own window's id,
// timer ticks and close requests.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "hosting/sdk3/MpGuiBase.h"
#include "hosting/sdk3/MpGuiWindowsGfxBase.h"
#include "hosting/sdk3/QnGuiGraphicsBases.h"
#include "hosting/sdk3/MpPluginBase.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Rects.h"

namespace {

using namespace quillon::qnsdk;

constexpr std::int32_t kLevelMessage = 1;
constexpr std::int32_t kLevelSeen = 2;
constexpr std::uint32_t kBackColour = 0x202020;
constexpr std::uint32_t kBarColour = 0x00C040;
constexpr std::int32_t kSilenceItem = 3;
constexpr std::uint32_t kTimerId = 7;
constexpr std::int32_t kTickMs = 10;

std::atomic<std::int32_t> liveObjects{0};
std::atomic<std::int64_t> processCalls{0};
std::atomic<std::int32_t> guiInitializations{0};
std::atomic<std::int32_t> answersHeard{0};
std::atomic<std::uintptr_t> ownWindow{0};
std::atomic<std::int32_t> windowTicks{0};
std::atomic<std::int32_t> windowCloses{0};

// Fills a rectangle of the panel's device context through its surface, viewport and clip (the
// library links none of the host's drawing code).
void Fill(quillon::platform::DC& dc, quillon::platform::RECT logical, std::uint32_t colour) {
  using namespace quillon::platform;
  const POINT origin = dc.ViewportOrg();
  const RECT r = IntersectRect(dc.DeviceClip(), OffsetRect(logical, origin.x, origin.y));
  for (std::int32_t y = r.top; y < r.bottom; ++y)
    for (std::int32_t x = r.left; x < r.right; ++x) dc.Target().Row(y)[x] = colour;
}

class Counted {
 public:
  Counted() { ++liveObjects; }
  ~Counted() { --liveObjects; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

class CountedModule : public MpPluginBase, private Counted {
 public:
  explicit CountedModule(IMpUnknown* host) : MpPluginBase(host) {}
  std::int32_t process(std::int32_t count, const MpEvent* events) override {
    ++processCalls;
    return MpPluginBase::process(count, events);
  }
};

class Gain final : public CountedModule {
 public:
  explicit Gain(IMpUnknown* host) : CountedModule(host) { SetSubProcess(&Gain::SubProcess); }

  std::int32_t receiveMessageFromGui(std::int32_t id, std::int32_t size,
                                     const void* data) override {
    return Host()->sendMessageToGui(id + 1, size, data);
  }

 private:
  void OnSetPins() override {
    out_.SetStreaming(in_.IsStreaming() || gain_.IsStreaming());
    if (gain_.IsStreaming() || gain_.Value() == sentLevel_) return;
    sentLevel_ = gain_.Value();
    Host()->sendMessageToGui(kLevelMessage, sizeof sentLevel_, &sentLevel_);
  }
  void SubProcess(std::int32_t position, std::int32_t count) {
    const float* in = in_.Buffer() + position;
    const float* gain = gain_.Buffer() + position;
    float* out = out_.Buffer() + position;
    for (std::int32_t i = 0; i < count; ++i) out[i] = in[i] * gain[i];
  }

  float sentLevel_ = 0.0f;
  MpAudioInPin in_{*this, 0};
  MpAudioInPin gain_{*this, 1};
  MpAudioOutPin out_{*this, 2};
};

// The rows of the bar for a level, from the bottom of `height` rows.
std::int32_t BarRows(std::int32_t height, float level) {
  return static_cast<std::int32_t>(static_cast<float>(height) * level);
}

// What every GUI half of the gain does, over its drawing base.
template <class Base>
class LevelGui : public Base, private Counted {
 public:
  template <class... Host>
  explicit LevelGui(Host... host) : Base(host...) {
    scale_.OnChange([this](std::int32_t) { this->Invalidate(); });
  }

  std::int32_t initialize() override {
    ++guiInitializations;
    return kMpOk;
  }
  std::int32_t receiveMessageFromAudio(std::int32_t id, std::int32_t size,
                                       const void* data) override {
    if (id == kLevelSeen + 1) ++answersHeard;
    if (id != kLevelMessage || size != sizeof(float)) return kMpOk;
    float level = 0.0f;
    std::memcpy(&level, data, sizeof level);
    SetLevel(level);
    return this->Host()->sendMessageToAudio(kLevelSeen, sizeof level, &level);
  }
  std::int32_t onCreateContextMenu() override {
    return this->Host()->addContextMenuItem(u"Silence", kSilenceItem, 0);
  }
  std::int32_t onContextMenu(std::int32_t index) override {
    if (index == kSilenceItem) SetLevel(0.0f);
    return kMpOk;
  }

 protected:
  float Level() const { return level_.Value(); }

 private:
  void SetLevel(float level) {
    level_.Set(level);
    this->Invalidate();
  }

  MpGuiPin<float> level_{*this, 0};
  MpGuiPin<float> scale_{*this, 1};
};

class GainGui final : public LevelGui<QnGuiCompositedGfxBase> {
 public:
  using LevelGui::LevelGui;

  std::int32_t paint(void* context) override {
    auto& dc = *static_cast<quillon::platform::DC*>(context);
    const std::int32_t width = Rect().right - Rect().left;
    const std::int32_t height = Rect().bottom - Rect().top;
    Fill(dc, {0, 0, width, height}, kBackColour);
    Fill(dc, {0, height - BarRows(height, Level()), width, height}, kBarColour);
    return kMpOk;
  }
};

class GainWindowGui final : public LevelGui<QnGuiWindowsGfxBase> {
 public:
  using LevelGui::LevelGui;

  std::int32_t openWindow(std::uintptr_t parent, std::uintptr_t* window) override {
    const std::int32_t opened = LevelGui::openWindow(parent, window);
    if (opened == kMpOk) {
      ownWindow = *window;
      SetTimer(kTimerId, kTickMs);
    }
    return opened;
  }

 private:
  void OnTimer(std::uint32_t id) override {
    if (id == kTimerId) ++windowTicks;
  }
  void OnClose() override {
    ++windowCloses;
    LevelGui::OnClose();
  }
  void OnPaint(MpPixels& pixels) override {
    pixels.Fill({0, pixels.height, 0, pixels.width}, kBackColour);
    pixels.Fill({pixels.height - BarRows(pixels.height, Level()), pixels.height, 0, pixels.width},
                kBarColour);
  }
};

// Drawn by a graphics-host kind of host; refused by hosts without one.
class GainVstGui final : public LevelGui<QnGuiVstGuiBase> {};

class Gate final : public CountedModule {
 public:
  explicit Gate(IMpUnknown* host) : CountedModule(host) { SetSubProcess(&Gate::SubProcess); }

 private:
  static constexpr float kHigh = 0.5f;

  void OnMidiMessage(std::int32_t, const std::uint8_t* bytes, std::int32_t size) override {
    if (size < 3) return;
    const std::uint8_t status = bytes[0] & 0xF0;
    const bool on = status == 0x90 && bytes[2] > 0;
    const bool off = status == 0x80 || (status == 0x90 && bytes[2] == 0);
    if (on) ++held_;
    if (off && held_ > 0) --held_;
    if (!on && !off) return;
    out_.SetStreaming(false);  // one change at this sample
    ResetSleepCountdown();
  }
  void SubProcess(std::int32_t position, std::int32_t count) {
    float* out = out_.Buffer() + position;
    const float level = held_ > 0 ? kHigh : 0.0f;
    for (std::int32_t i = 0; i < count; ++i) out[i] = level;
  }

  std::int32_t held_ = 0;
  MpMidiInPin in_{*this, 0};
  MpAudioOutPin out_{*this, 1};
};

class Factory final : public IMpFactory, private Counted {
 public:
  std::int32_t queryInterface(const MpGuid& iid, void** object) override {
    if (!(iid == kIidMpFactory || iid == kIidMpUnknown)) {
      *object = nullptr;
      return kMpNoSupport;
    }
    *object = static_cast<IMpFactory*>(this);
    addRef();
    return kMpOk;
  }
  std::int32_t addRef() override { return ++references_; }
  std::int32_t release() override {
    if (--references_ > 0) return references_;
    delete this;
    return 0;
  }
  std::int32_t createInstance(const char16_t* moduleId, std::int32_t subType, IMpUnknown* host,
                              void** object) override {
    *object = nullptr;
    if (!host) return kMpFail;
    const std::u16string_view id(moduleId);
    if (subType == kSubTypeGui) return CreateGui(id, host, object);
    if (subType != kSubTypeDsp) return kMpFail;
    MpPluginBase* made = nullptr;
    if (id.starts_with(u"Test SDK3 Gain")) made = new Gain(host);
    if (id == u"Test SDK3 Gate") made = new Gate(host);
    if (!made) return kMpFail;
    return made->queryInterface(kIidMpUnknown, object);
  }

 private:
  static std::int32_t CreateGui(std::u16string_view id, IMpUnknown* host, void** object) {
    if (id == u"Test SDK3 Gain") return (new GainGui(host))->queryInterface(kIidMpUnknown, object);
    if (id == u"Test SDK3 Gain Window")
      return (new GainWindowGui(host))->queryInterface(kIidMpUnknown, object);
    if (id == u"Test SDK3 Gain NullGui") return kMpOk;
    if (id != u"Test SDK3 Gain VstGui") return kMpFail;  // the gate has no GUI half
    auto* gui = new GainVstGui;
    gui->addRef();
    const std::int32_t given = gui->setHost(host);
    if (given == kMpOk) gui->queryInterface(kIidMpUnknown, object);
    gui->release();
    return given;
  }

  std::int32_t references_ = 1;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t MP_GetFactory(void** object) {
  *object = static_cast<IMpUnknown*>(new Factory);
  return kMpOk;
}

__attribute__((visibility("default"))) std::int32_t TestSdk3ModulesLiveObjects() {
  return liveObjects.load();
}

__attribute__((visibility("default"))) std::int64_t TestSdk3ModulesProcessCalls() {
  return processCalls.load();
}

__attribute__((visibility("default"))) std::int32_t TestSdk3ModulesGuiInitializations() {
  return guiInitializations.load();
}

__attribute__((visibility("default"))) std::int32_t TestSdk3ModulesAnswersHeard() {
  return answersHeard.load();
}

// Whether the own-window class is registered now, and how often it was.
__attribute__((visibility("default"))) bool TestSdk3ModulesWindowClassRegistered() {
  return IsMpWindowClassRegistered(MpGuiWindowsGfxBase::kWindowClass);
}

__attribute__((visibility("default"))) std::int32_t TestSdk3ModulesWindowClassRegistrations() {
  return MpWindowClassRegistrations();
}

// The last own window opened (its X window id), its timer ticks and close requests so far.
__attribute__((visibility("default"))) std::uintptr_t TestSdk3ModulesOwnWindow() {
  return ownWindow.load();
}

__attribute__((visibility("default"))) std::int32_t TestSdk3ModulesWindowTicks() {
  return windowTicks.load();
}

__attribute__((visibility("default"))) std::int32_t TestSdk3ModulesWindowCloses() {
  return windowCloses.load();
}

}  // extern "C"
