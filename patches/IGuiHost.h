#pragma once
// GUI objects and the patch memory: a client registered with a patch manager hears every field
// change of its parameters (handle, field, voice and the field's bytes). GUI thread only.

#include <cstdint>

namespace quillon {

class IGuiHostClient {
 public:
  virtual ~IGuiHostClient() = default;
  virtual void OnParameterFieldChanged(std::int32_t handle, std::int32_t field, std::int32_t voice,
                                       const void* data, std::int32_t size) = 0;
};

}  // namespace quillon
