/*
 * Turns a datatype code into a shared factory without state of its own, which then picks one of
 * four pin templates for its value type. Callers must test the table's answer for null before they
 * call CreatePin on it.
 */
#include "panel/pins/GuiPinFactory.h"

#include <array>

#include "panel/pins/GuiArrayPin.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"

namespace quillon {

namespace {

template <class T>
class ClassFactoryImp final : public ClassFactory {
 public:
  // Any direction other than kGuiPinOut gives an input; an unknown code is not reported.
  std::unique_ptr<IGuiPin> CreatePin(std::int32_t direction, bool polyphonic) const override {
    if (polyphonic && direction == kGuiPinOut)
      return std::make_unique<GuiArrayPin<T, StoragePolicyOutput>>();
    if (polyphonic) return std::make_unique<GuiArrayPin<T, StoragePolicyInput>>();
    if (direction == kGuiPinOut) return std::make_unique<GuiPinOut<T>>();
    return std::make_unique<GuiPinIn<T>>();
  }
};

}  // namespace

const ClassFactory* GuiPinFactoryTable(std::int32_t datatype) {
  static const ClassFactoryImp<std::int32_t> enumFactory, intFactory;
  static const ClassFactoryImp<std::u16string> textFactory;
  static const ClassFactoryImp<double> doubleFactory;
  static const ClassFactoryImp<bool> boolFactory;
  static const ClassFactoryImp<float> floatFactory;
  static const ClassFactoryImp<MpBlob> blobFactory;
  // The position is the datatype, so the null entries must stay to keep later ones in place.
  static const std::array<const ClassFactory*, 11> table = {
      &enumFactory,  &textFactory, nullptr,     &doubleFactory, &boolFactory, nullptr,
      &floatFactory, nullptr,      &intFactory, nullptr,        &blobFactory};
  // Tested before the cast, which would turn -1 into a huge index.
  if (datatype < 0 || datatype >= static_cast<std::int32_t>(table.size())) return nullptr;
  return table[static_cast<std::size_t>(datatype)];
}

}  // namespace quillon
