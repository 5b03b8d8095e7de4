#pragma once
// A plug on a structure boundary: a plug of the structure module outside, or of the structure's
// IO module inside, paired with the plug on the other side. Its direction and datatype are its
// own (audio input until the first wire); the first wire to a spare pairs it with the far side's
// spare plug, settles both directions, datatypes and names, and each side makes a new spare.
// Questions about GUI pins, lists and ranges are answered by the plugs it leads to.
//
// Persistent as "CPlugIO4", schema 1: the CPlug4 record, uint16 direction, uint16 datatype, the
// partner reference. GUI thread only.

#include <cstdint>

#include "document/plugs/CPlug4.h"

namespace quillon {

class CPlugIO4 final : public CPlug4, public IPlugIO {
  QUILLON_DECLARE_DYNAMIC(CPlugIO4)

 public:
  CPlugIO4() = default;
  CPlugIO4(CUG* owner, IPlugDescriptionDecorator* description) : CPlug4(owner, description) {}

  void Serialize(platform::CArchive& ar) override;

  IPlug* GetPartner() const override { return partner_; }
  CPlugIO4* Partner() const { return partner_; }
  // Pairs the two plugs with each other (either may be null to unpair one side).
  static void Pair(CPlugIO4* a, CPlugIO4* b);
  void SetDirection(std::int32_t direction) { direction_ = direction; }
  void SetDatatype(std::int32_t datatype) { datatype_ = datatype; }

  bool IsRemovableSpare() override { return IsSpare(); }
  bool IsSpare() override;
  bool HasPinFlag40() override { return true; }
  bool IsGuiPin() override;
  bool IsIoPlug() override { return true; }
  bool IsIdleIoPlug() override;
  bool AutoDuplicates() override { return true; }
  std::int32_t GetDatatype() override { return datatype_; }
  std::u16string GetFileExtension() override;
  std::u16string GetListText() override;
  std::int32_t GetDirection() override { return direction_; }
  PinRange GetRange() override;
  void SetName(const std::u16string& text) override;
  void AddLine(ILine* line) override;
  void OnPlugRemoving() override;
  void NotifyUpstream(IPlug* from, std::int32_t code) override;
  void NotifyDownstream(IPlug* from, std::int32_t code) override;
  IPlug* FindPlugInDirection(std::int32_t direction) override;
  void* GetGuiVariable() override;
  void* GetGuiControl() override { return nullptr; }

 private:
  // The far side's spare plug for a wire whose other end is `other`; null when there is none.
  CPlugIO4* FarSideSpare(IPlug& other);
  void PairWith(CPlugIO4& partner, IPlug& other);

  CPlugIO4* partner_ = nullptr;
  std::int32_t direction_ = 0;
  std::int32_t datatype_ = 5;
};

}  // namespace quillon
