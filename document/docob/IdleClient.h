#pragma once
// A receiver of the application's idle calls (one per GUI timer tick while it is listed).
// GUI thread only.

namespace quillon {

class IdleClient {
 public:
  virtual ~IdleClient() = default;
  // True to stay listed; false to be dropped by the application.
  virtual bool OnIdle() = 0;
};

}  // namespace quillon
