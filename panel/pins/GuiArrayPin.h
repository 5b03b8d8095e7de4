#pragma once
// Per-voice GUI pins: an output holds one value per voice (0..127); an input reads and writes the
// output it follows and holds nothing. Setting a voice of the output tells every joined input's
// delegates with that voice (not the output's own); an input's raw write goes to its output and
// then to the output's own delegates. Joining an input runs its delegates once per voice.
//
// An input joins only an output of its own value type (anything else leaves it without a source,
// unlisted, and answers false). Without a source, or for a voice outside 0..127, a raw write is
// ignored and a raw read gives T's default. GUI thread only.

#include <array>

#include "document/features/variable.h"
#include "panel/pins/GuiPinValue.h"
#include "panel/pins/IGuiPin.h"

namespace quillon {

inline constexpr std::int32_t kGuiPinVoices = 128;

inline bool IsGuiPinVoice(std::int32_t voice) { return voice >= 0 && voice < kGuiPinVoices; }

// What an output tells each joined input.
class VoiceObserver : public generic_control {
 public:
  virtual void NotifyVoiceUpdate(std::int32_t voice) = 0;
};

template <class T, int N = kGuiPinVoices>
class StoragePolicyOutput : public generic_feature {
 public:
  explicit StoragePolicyOutput(GuiPin& pin) : pin_(pin) {}

  // Ignored for a voice outside 0..N-1 or an equal value.
  void SetVoiceValue(std::int32_t voice, const T& value) {
    if (voice < 0 || voice >= N || SameFeatureValue(values_[voice], value)) return;
    values_[voice] = value;
    NotifyVoice(voice);
  }
  const T& GetVoiceValue(std::int32_t voice) const {
    static const T kDefault{};
    return voice >= 0 && voice < N ? values_[voice] : kDefault;
  }
  // The owning pin's own delegates, with the voice.
  void NotifyPinDelegates(std::int32_t voice) { pin_.NotifyUpdate(voice); }

 private:
  void NotifyVoice(std::int32_t voice);
  GuiPin& pin_;
  std::array<T, N> values_{};
};

template <class T, int N = kGuiPinVoices>
class StoragePolicyInput : public VoiceObserver {
 public:
  using source_type = StoragePolicyOutput<T, N>;
  explicit StoragePolicyInput(GuiPin& pin) : pin_(pin) {}

  bool Attach(generic_feature* feature) override {
    auto* output = dynamic_cast<source_type*>(feature);
    if (output == nullptr) return false;
    source_ = output;
    followed_ = output;
    generic_control::Attach(output);
    for (std::int32_t voice = 0; voice < N; ++voice) pin_.NotifyUpdate(voice);
    return true;
  }
  void Detach() override { Forget(followed_); }
  void OnFeatureGone(generic_feature* feature) override { Forget(feature); }
  void OnUnlisted(generic_feature* feature) override { Forget(feature); }
  generic_feature* GetFeature() const override { return followed_; }
  void NotifyVoiceUpdate(std::int32_t voice) override { pin_.NotifyUpdate(voice); }
  bool IsConnected() const { return source_ != nullptr; }
  source_type* Source() const { return source_; }

 protected:
  void Leave() {
    generic_feature* old = followed_;
    Forget(old);
    if (old) old->RemoveObserver(this);
  }

 private:
  void Forget(generic_feature* feature) {
    if (feature != followed_) return;
    source_ = nullptr;
    followed_ = nullptr;
  }
  GuiPin& pin_;
  source_type* source_ = nullptr;
  generic_feature* followed_ = nullptr;  // source_ as a generic_feature (see control_std)
};

template <class T, int N>
void StoragePolicyOutput<T, N>::NotifyVoice(std::int32_t voice) {
  this->CallObservers([voice](generic_control& observer) {
    if (auto* input = dynamic_cast<VoiceObserver*>(&observer)) input->NotifyVoiceUpdate(voice);
  });
}

template <class T, template <class, int> class Policy, int N = kGuiPinVoices>
class GuiArrayPin;

template <class T, int N>
class GuiArrayPin<T, StoragePolicyOutput, N> final : public GuiPin,
                                                     public StoragePolicyOutput<T, N> {
 public:
  GuiArrayPin() : StoragePolicyOutput<T, N>(static_cast<GuiPin&>(*this)) {}
  // Delegates first (GuiPin is destroyed after this body), then the inputs are detached.
  ~GuiArrayPin() override { ReleaseDelegates(); }

  void SetFromText(const std::u16string&) override {}
  void SetFromRaw(const void* data, std::int32_t size, std::int32_t voice) override {
    T value{};
    if (GuiPinValue<T>::FromRaw(data, size, value)) this->SetVoiceValue(voice, value);
  }
  void GetRaw(void** data, std::int32_t* size, std::int32_t voice) override {
    CopyRaw(this->GetVoiceValue(voice), data, size);
  }
  std::int32_t GetDatatype() const override { return GuiPinValue<T>::kDatatype; }
  std::int32_t GetDirection() const override { return kGuiPinOut; }
};

template <class T, int N>
class GuiArrayPin<T, StoragePolicyInput, N> final : public GuiPin, public StoragePolicyInput<T, N> {
 public:
  GuiArrayPin() : StoragePolicyInput<T, N>(static_cast<GuiPin&>(*this)) {}
  ~GuiArrayPin() override {
    ReleaseDelegates();
    this->Leave();
  }

  void SetFromText(const std::u16string&) override {}
  void SetFromRaw(const void* data, std::int32_t size, std::int32_t voice) override {
    T value{};
    auto* source = this->Source();
    if (!source || !IsGuiPinVoice(voice) || !GuiPinValue<T>::FromRaw(data, size, value)) return;
    source->SetVoiceValue(voice, value);
    source->NotifyPinDelegates(voice);
  }
  void GetRaw(void** data, std::int32_t* size, std::int32_t voice) override {
    auto* source = this->Source();
    CopyRaw(source ? source->GetVoiceValue(voice) : T{}, data, size);
  }
  std::int32_t GetDatatype() const override { return GuiPinValue<T>::kDatatype; }
  std::int32_t GetDirection() const override { return kGuiPinIn; }
};

}  // namespace quillon
