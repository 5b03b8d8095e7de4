/*
 * Ties a watcher to one parameter through its embedded helper, which Attach registers and either
 * the destructor or the parameter's destruction notice removes.
 */
#include "panel/controls/ParamWatcher.h"

#include "document/features/generic_parameter.h"

namespace quillon {

ParamWatcher::~ParamWatcher() {
  if (parameter_) parameter_->Detach(&helper_);
}

void ParamWatcher::Attach(generic_parameter* parameter) {
  parameter_ = parameter;
  if (parameter_) parameter_->Attach(&helper_);
  OnParameterChanged();
}

void ParamWatcher::Helper::OnNotify(Notifier* source, std::int32_t code, std::int32_t) {
  switch (code) {
    case Notifier::kDestroyed:
      if (source == nullptr || source != owner_.parameter_) return;  // another notifier
      // Clears the pointer first, so the destructor will not touch a dead parameter; `source`
      // still reaches it for the Detach.
      owner_.Attach(nullptr);
      source->Detach(this);
      return;
    case generic_parameter::kChanged:
      owner_.OnParameterChanged();
      return;
    case generic_parameter::kAccessChanged:
      owner_.OnAccessChanged();
      return;
    default:
      return;
  }
}

}  // namespace quillon
