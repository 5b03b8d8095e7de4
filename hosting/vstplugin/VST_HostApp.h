#pragma once
// What a hosted VST 2 plug-in's requests reach: the module that owns its VstPluginHost.
// StartIdle, StopIdle, ChooseFile and OnUpdateDisplay come on the GUI thread; the others may come
// on whatever thread the plug-in calls its host from, and must neither block nor allocate there.

#include <cstdint>
#include <string>

#include "platform/vst2/Records.h"

namespace quillon {

class VST_HostApp {
 public:
  virtual ~VST_HostApp() = default;
  virtual void StartIdle() = 0;
  virtual void StopIdle() = 0;
  virtual void OnPluginEvents(const vst2::VstEvents* events) = 0;
  virtual std::intptr_t SetHostTime(vst2::VstTimeInfo* info) = 0;
  // Null when there is none to give.
  virtual const vst2::VstTimeInfo* GetHostTimeInfo(std::int32_t filter) = 0;
  virtual std::int32_t GetHostSampleRate() = 0;
  virtual std::int32_t GetHostBlockSize() = 0;
  // 1 when the user chose a file (its path in `chosen`).
  virtual std::int32_t ChooseFile(std::int32_t fileType, const std::u16string& initial,
                                  std::u16string& chosen) = 0;
  virtual void OnAutomate(std::int32_t index, float value) = 0;
  virtual void OnUpdateDisplay() = 0;
  virtual void OnIoChanged() = 0;
};

}  // namespace quillon
