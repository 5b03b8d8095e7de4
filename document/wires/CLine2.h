#pragma once
// One wire of a structure: a driving plug, a driven plug and the bend points of its drawing. It
// lives in its structure's child list (after the modules); both plugs list it. A wire owns
// neither plug: deleting it frees its bend points only, while Delete unwires it first (both
// plugs forget it, then hear that it is gone, which may remove a spare plug).
//
// Persistent as "CLine2", schema 1: CDocOb record, from and to plug references; from version
// 118900 int32 n and n points; from version 120550 the routing mode. GUI thread only.

#include <cstdint>
#include <vector>

#include "document/docob/CDocOb.h"
#include "document/plugs/IPlug.h"

namespace quillon {

class CLine2 final : public CDocOb, public ILine {
  QUILLON_DECLARE_DYNAMIC(CLine2)

 public:
  CLine2() = default;
  // A wire between two plugs: the direction is picked, then the from plug and the to plug are
  // told (AddLine). The module type is the registered "Line".
  CLine2(IPlug* a, IPlug* b);

  void Serialize(platform::CArchive& ar) override;
  // Off both plugs (which hear of it), out of its structure, then destroyed.
  void Delete() override;
  platform::RECT GetRect(std::int32_t viewKind) override;
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override;
  void MoveBy(std::int32_t viewKind, std::int32_t dx, std::int32_t dy) override;
  // Moves the bend points near the selected end's module when exactly one end's module is selected.
  void MoveByForward(std::int32_t viewKind, std::int32_t dx, std::int32_t dy) override;
  std::u16string GetTitle() override { return u"Line"; }

  IPlug* GetFrom() const override { return from_; }
  IPlug* GetTo() const override { return to_; }
  // The plug is going: the end that names it is cleared.
  void ForgetEnd(IPlug* plug);
  const std::vector<platform::POINT>& BendPoints() const { return points_; }
  std::int32_t RoutingMode() const { return routingMode_; }

 private:
  IPlug* from_ = nullptr;
  IPlug* to_ = nullptr;
  std::vector<platform::POINT> points_;
  std::int32_t routingMode_ = 1;
  platform::RECT rect_{};
};

}  // namespace quillon
