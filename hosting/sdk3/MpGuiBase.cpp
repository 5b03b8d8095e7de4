/*
 * Carries pin values between the host's raw bytes and typed members, and keeps a part's reference
 * count and host link. A value from the host is looked up by pin id, decoded by the pin's SetRaw
 * and then announced through its change callback. A value the part sets takes the other way,
 * through Set and Transmit, and does not run the callback. Pins are kept by address, so a pin must
 * stay in place for as long as the host can reach its part.
 */
#include "hosting/sdk3/MpGuiBase.h"

#include <cstring>
#include <stdexcept>

namespace quillon::qnsdk {

namespace {

// The host's raw forms: 4-byte int32 and float, 1-byte bool, UTF-16 units for text.
template <class T>
bool FromRaw(std::int32_t size, const void* data, T& value) {
  // The size must match exactly; a refused value leaves the pin's old one in place.
  if (size != static_cast<std::int32_t>(sizeof(T)) || !data) return false;
  std::memcpy(&value, data, sizeof(T));
  return true;
}

bool FromRaw(std::int32_t size, const void* data, std::u16string& value) {
  // Size 0 is an empty text and may come with null data. Otherwise 6 bytes make 3 units, and an
  // odd size is refused before the old text is touched.
  if (size < 0 || size % 2 != 0 || (size > 0 && !data)) return false;
  value.assign(static_cast<std::size_t>(size / 2), u'\0');
  if (size > 0) std::memcpy(value.data(), data, static_cast<std::size_t>(size));
  return true;
}

template <class T>
std::int32_t RawSize(const T&) {
  return static_cast<std::int32_t>(sizeof(T));
}
std::int32_t RawSize(const std::u16string& text) {
  return static_cast<std::int32_t>(text.size() * sizeof(char16_t));
}
template <class T>
const void* RawData(const T& value) {
  return &value;
}
const void* RawData(const std::u16string& text) { return text.data(); }

}  // namespace

MpGuiPinBase::MpGuiPinBase(MpGuiPartCore& owner, std::int32_t id) : owner_(owner), id_(id) {
  // RegisterPin reads Id(), so id_ must be set by now. The derived pin is not constructed yet, so
  // registering may only store the address.
  owner.RegisterPin(*this);
}

void MpGuiPinBase::Transmit(std::int32_t size, const void* data) {
  // Without a host the value stays in the pin alone; setting a host later does not send it.
  if (IMpUserInterfaceHost* host = owner_.Host()) host->pinTransmit(id_, size, data, 0);
}

template <class T>
void MpGuiPin<T>::Set(const T& value) {
  value_ = value;
  Transmit(RawSize(value_), RawData(value_));
}

template <class T>
bool MpGuiPin<T>::SetRaw(std::int32_t size, const void* data) {
  return FromRaw(size, data, value_);
}

// Set and SetRaw are defined in this file, so a pin of another value type needs its own line here
// to link.
template class MpGuiPin<std::int32_t>;
template class MpGuiPin<float>;
template class MpGuiPin<bool>;
template class MpGuiPin<std::u16string>;

// A second pin with the same id takes the first one's place in the map.
void MpGuiPartCore::RegisterPin(MpGuiPinBase& pin) { pins_[pin.Id()] = &pin; }

std::int32_t MpGuiPartCore::DropReference() {
  // The count starts at 0, so a holder must call addRef before its release. After the delete no
  // member may be read, hence the literal 0.
  if (--references_ > 0) return references_;
  delete this;
  return 0;
}

std::int32_t MpGuiPartCore::SetPinValue(std::int32_t pinId, std::int32_t voice, std::int32_t size,
                                        const void* data) {
  const auto it = pins_.find(pinId);
  // Decoding comes before the callback, so a callback reads the new value and a refused one runs
  // none.
  if (it == pins_.end() || !it->second->SetRaw(size, data)) return kMpFail;
  it->second->Changed(voice);
  return kMpOk;
}

std::int32_t MpGuiPartCore::NotifyPinValue(std::int32_t pinId, std::int32_t voice) {
  const auto it = pins_.find(pinId);
  if (it == pins_.end()) return kMpFail;
  it->second->Changed(voice);
  return kMpOk;
}

void* MpGuiPartCore::Query(IMpUnknown* host, const MpGuid& iid) {
  void* found = nullptr;
  if (!host || host->queryInterface(iid, &found) != kMpOk) return nullptr;
  return found;
}

void* MpGuiPartCore::Require(IMpUnknown* host, const MpGuid& iid) {
  void* found = Query(host, iid);
  if (!found) throw std::runtime_error(kHostNotSupported);
  return found;
}

MpGuiBase::MpGuiBase(IMpUnknown* host) {
  // During construction this call reaches MpGuiBase::setHost, not a derived override. Derived
  // classes therefore pass null here and call their own setHost.
  if (host) setHost(host);
}

std::int32_t MpGuiBase::setHost(IMpUnknown* host) {
  SetHostInterface(Require(host, kIidMpUserInterfaceHost));
  return kMpOk;
}

std::int32_t MpGuiBase::queryInterface(const MpGuid& iid, void** object) {
  if (!object) return kMpFail;
  if (iid == kIidMpUnknown || iid == kIidMpUserInterface) {
    *object = static_cast<IMpUserInterface*>(this);
  } else if (iid == kIidOldSchoolInitialisation) {
    *object = static_cast<IoldSchoolInitialisation*>(this);
  } else {
    *object = nullptr;
    return kMpNoSupport;
  }
  addRef();
  return kMpOk;
}

std::int32_t MpGuiBase2::setHost(IMpUnknown* host) {
  void* found = Query(host, kIidMpUserInterfaceHost);
  if (!found) return kMpNoSupport;
  SetHostInterface(found);
  return kMpOk;
}

std::int32_t MpGuiBase2::queryInterface(const MpGuid& iid, void** object) {
  if (!object) return kMpFail;
  if (!(iid == kIidMpUnknown || iid == kIidMpUserInterface2)) {
    *object = nullptr;
    return kMpNoSupport;
  }
  *object = static_cast<IMpUserInterface2*>(this);
  addRef();
  return kMpOk;
}

}  // namespace quillon::qnsdk
