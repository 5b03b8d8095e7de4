#pragma once
// The mix-in through which a panel face follows one document control's parameter: its observer
// stays registered on the parameter and turns the parameter's notices into two calls the face
// overrides. Code 31 (value changed) calls OnParameterChanged, 38 (access changed)
// OnAccessChanged, and 8 from the watched parameter (it is being destroyed) clears the watch,
// with one last OnParameterChanged, after which the face works on nothing (GetParameter is null).
// Either side may go first. GUI thread only.

#include <cstdint>

#include "engine/notify/Notifier.h"

namespace quillon {

class generic_parameter;

class ParamWatcher {
 public:
  ParamWatcher() : helper_(*this) {}
  ParamWatcher(const ParamWatcher&) = delete;
  ParamWatcher& operator=(const ParamWatcher&) = delete;
  // Leaves the watched parameter.
  virtual ~ParamWatcher();

  // The value changed (also once at Attach, and once with no parameter when it went away).
  virtual void OnParameterChanged() = 0;
  virtual void OnAccessChanged() {}
  // Watches `parameter` (null only clears the pointer) and shows its value at once. Meant for a
  // watcher that watches nothing yet.
  virtual void Attach(generic_parameter* parameter);

  generic_parameter* GetParameter() const { return parameter_; }

 private:
  class Helper final : public Notifiable {
   public:
    explicit Helper(ParamWatcher& owner) : owner_(owner) {}
    void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;

   private:
    ParamWatcher& owner_;
  };

  generic_parameter* parameter_ = nullptr;
  Helper helper_;
};

}  // namespace quillon
