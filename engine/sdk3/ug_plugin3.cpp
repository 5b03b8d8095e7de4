#include "engine/sdk3/ug_plugin3.h"

namespace quillon {

ug_plugin3::~ug_plugin3() { SetModule(nullptr); }

void ug_plugin3::SetModule(qnsdk::IMpPlugin* module) {
  if (module_) module_->release();
  module_ = module;
}

std::int32_t ug_plugin3::queryInterface(const qnsdk::MpGuid& iid, void** object) {
  if (!object) return qnsdk::kMpFail;
  if (iid == qnsdk::kIidMpUnknown) {
    *object = static_cast<qnsdk::IMpUnknown*>(this);
    return qnsdk::kMpOk;
  }
  *object = nullptr;
  return qnsdk::kMpNoSupport;
}

}  // namespace quillon
