#pragma once
// The older way a host is given to a module's part (audio or GUI): after construction, before
// the part is used.

#include <cstdint>

#include "engine/sdk3/Sdk3Interfaces.h"

namespace quillon::qnsdk {

inline constexpr MpGuid kIidOldSchoolInitialisation{
    0xC5D7A04B, 0x3E11, 0x4B9D, {0x93, 0x6F, 0x0C, 0x5E, 0x2B, 0x87, 0x41, 0xAA}};

class IoldSchoolInitialisation : public IMpUnknown {
 public:
  virtual std::int32_t setHost(IMpUnknown* host) = 0;
};

}  // namespace quillon::qnsdk
