#pragma once
// The kinds of update delegate a GUI pin can own. A and D are what owners register on their own
// pins (A: a callable without arguments; D: with a user value, a number and the voice), B is D
// without the voice (the patch automation: parameter handle and field), C reaches a HasGuiPins
// owner with the pin's index, and the disconnect delegate answers whether it handled a lost
// connection. GUI thread only.

#include <functional>
#include <utility>

#include "panel/pins/HasGuiPins.h"
#include "panel/pins/IGuiPin.h"

namespace quillon {

class GuiPinUpdateDelegate_A final : public IGuiPinUpdateDelegate {
 public:
  explicit GuiPinUpdateDelegate_A(std::function<void()> call) : call_(std::move(call)) {}
  void OnPinUpdate(std::int32_t) override { call_(); }

 private:
  std::function<void()> call_;
};

class GuiPinUpdateDelegate_B final : public IGuiPinUpdateDelegate {
 public:
  GuiPinUpdateDelegate_B(std::function<void(std::int32_t, std::int32_t)> call, std::int32_t user,
                         std::int32_t number)
      : call_(std::move(call)), user_(user), number_(number) {}
  void OnPinUpdate(std::int32_t) override { call_(user_, number_); }

 private:
  std::function<void(std::int32_t, std::int32_t)> call_;
  std::int32_t user_, number_;
};

class GuiPinUpdateDelegate_C final : public IGuiPinUpdateDelegate {
 public:
  GuiPinUpdateDelegate_C(HasGuiPins& owner, std::int32_t index) : owner_(owner), index_(index) {}
  void OnPinUpdate(std::int32_t voice) override { owner_.OnGuiPinUpdate(index_, voice); }

 private:
  HasGuiPins& owner_;
  std::int32_t index_;
};

class GuiPinUpdateDelegate_D final : public IGuiPinUpdateDelegate {
 public:
  GuiPinUpdateDelegate_D(std::function<void(std::int32_t, std::int32_t, std::int32_t)> call,
                         std::int32_t user, std::int32_t number)
      : call_(std::move(call)), user_(user), number_(number) {}
  void OnPinUpdate(std::int32_t voice) override { call_(user_, number_, voice); }

 private:
  std::function<void(std::int32_t, std::int32_t, std::int32_t)> call_;
  std::int32_t user_, number_;
};

class GuiPinDisconnectDelegate final : public IGuiPinUpdateDelegate {
 public:
  explicit GuiPinDisconnectDelegate(std::function<bool()> call) : call_(std::move(call)) {}
  void OnPinUpdate(std::int32_t) override {}
  bool OnPinDisconnected() override { return call_(); }

 private:
  std::function<bool()> call_;
};

}  // namespace quillon
