#pragma once
// Base of a plug-in's editor: the host asks it for its size, opens it inside a window of the
// host's (an X11 Window id on Linux, passed as a pointer), gives it idle time and closes it.
// GUI thread only. The plug-in installs it with AudioEffect::setEditor, which takes ownership.

#include "platform/vst2/Records.h"

namespace quillon::vst2 {

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  // Hands out the editor's rectangle, which stays owned by the editor; false when it has none.
  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  // Remembers the host's window; answers whether an editor was opened inside it.
  virtual bool open(void* parentWindow) {
    systemWindow = parentWindow;
    return false;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual void idle() {}

  bool isOpen() const { return systemWindow != nullptr; }
  AudioEffect* getEffect() const { return effect; }

 protected:
  AudioEffect* effect;
  void* systemWindow = nullptr;
  int updateFlag = 0;
};

}  // namespace quillon::vst2
