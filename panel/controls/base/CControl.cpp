/*
 * Gives panel controls their common ground: a panel rectangle, values read and written as text by
 * datatype, and the choice of patch. A change to a title or to a plug that shapes the face goes to
 * the parent structure first and then to the control's observers as a parameter notice. Plugs are
 * looked up by name each time, so each method has its own answer for a missing one.
 */
#include "panel/controls/base/CControl.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "document/structure/CContainer.h"
#include "engine/text/NumberText.h"
#include "panel/controls/base/ControlParameter.h"
#include "platform/text/TextCodec.h"
#include "registry/IPlug.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CControl, CUG, 1)

namespace {

constexpr float kZeroBelow = 0.001f;
constexpr int kTextPrecision = 4;

// The names of the plugs whose change rebuilds the face.
constexpr const char16_t* kFacePlugs[] = {u"Appearance", u"Show Readout", u"Show Title On Panel",
                                          u"Hint"};

std::u16string FloatText(float value) {
  // Tiny values print as "0" rather than as an exponent or a negative zero.
  if (std::fabs(value) < kZeroBelow) value = 0.0f;
  std::ostringstream out;
  // The classic locale keeps the decimal point a dot whatever the global locale is.
  out.imbue(std::locale::classic());
  // Counts significant digits, not decimals: 3.14159 gives "3.142" and 12345.6 gives "1.235e+04".
  out.precision(kTextPrecision);
  out << value;
  return platform::Utf8ToUtf16(out.str());
}

bool IsFloat(std::int32_t datatype) { return datatype == kDtDouble || datatype == kDtFloat; }

}  // namespace

CControl::CControl() = default;

CControl::CControl(Module_Info* type) : CUG(type) {}

CControl::~CControl() = default;

void CControl::SerializeWithRect(platform::CArchive& ar, bool withRect) {
  CUG::Serialize(ar);
  if (withRect) panelRect_.Read(ar);
}

platform::RECT CControl::GetRect(std::int32_t viewKind) {
  return viewKind == kPanelView ? panelRect_.Get() : CUG::GetRect(viewKind);
}

void CControl::SetRect(std::int32_t viewKind, const platform::RECT& rect) {
  if (viewKind == kPanelView)
    panelRect_.Set(*this, rect);
  else
    CUG::SetRect(viewKind, rect);
}

void CControl::SetTitle(const std::u16string& text) {
  CUG::SetTitle(text);
  NotifyParentAndRefresh();
}

bool CControl::ShowTitleOnPanel() {
  IPlug* plug = FindPlugByName(u"Show Title On Panel");
  // A control without the plug shows its title.
  return !plug || plug->GetValueText() == u"1";
}

void CControl::ListProperties(IPlug* plug) {
  if (plug) OnPropertyChanged(*plug);
}

void CControl::OnPropertyChanged(IPlug& plug) {
  const std::u16string name = plug.GetName();
  for (const char16_t* facePlug : kFacePlugs)
    if (name == facePlug) return NotifyParentAndRefresh();
}

void CControl::NotifyFlag31(bool edited) {
  // The notice's data is 0 for an edit and 1 for a mere refresh, which lets observers tell them
  // apart.
  generic_parameter::Notify(generic_parameter::kChanged, edited ? 0 : 1);
}

// Text for any datatype other than enum, float or double is ignored.
void CControl::SetFromText(std::int32_t patch, const std::u16string& text) {
  if (datatype_ == kDtEnum)
    SetIntValue(patch, StringToInt(text, 10));
  else if (IsFloat(datatype_))
    SetFloatValue(patch, StringToFloat(text));
}

std::u16string CControl::ValueToText(std::int32_t patch) {
  if (datatype_ == kDtEnum) return IntToString(GetIntValue(patch));
  if (IsFloat(datatype_)) return FloatText(GetFloatValue(patch));
  return kUnsupportedText;
}

void CControl::RefreshFace() { NotifyFlag31(false); }

std::int32_t CControl::PatchCount() {
  IPlug* plug = FindPlugByName(u"Ignore Program Change");
  // A missing plug counts as "1": the control then keeps one value for all programs.
  if (!plug || plug->GetValueText() == u"1") return 1;
  return patchCount_;
}

std::int32_t CControl::CurrentPatch() {
  // With a single patch the structure's program is not asked for and slot 0 is used.
  if (PatchCount() <= 1) return 0;
  auto* structure = dynamic_cast<CContainer*>(GetParent());
  return structure ? structure->GetCurrentProgram() : 0;
}

void CControl::SetFromTextFirstPatch(const std::u16string& text) {
  // Tests the stored count rather than PatchCount(), which can answer 1 even when no patch is
  // stored.
  if (patchCount_ > 0) SetFromText(0, text);
}

void CControl::NotifyParentAndRefresh() {
  // The parent hears first, so it can react to the change before the face's observers are told to
  // refresh.
  if (CDocOb* parent = GetParent())
    parent->NotifyChange(docob_code::kChildPlugsChanged, GetHandle());
  RefreshFace();
}

std::u16string CControl::PlugText(const std::u16string& name) const {
  IPlug* plug = FindPlugByName(name);
  return plug ? plug->GetValueText() : std::u16string();
}

IGuiHostParameter* CControl::ParameterOfPlug(std::int32_t pinIndex) {
  return ControlParameterFields(*this, FindPlugById(pinIndex));
}

}  // namespace quillon
