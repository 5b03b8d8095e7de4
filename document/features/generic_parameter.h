#pragma once
// The datatype-driven value interface of the panel-control documents: a value text turned into a
// normalised 0..1 position and a display text, and back. Enum (0), double (3) and bool (4) are
// interpreted here; every other datatype keeps its value text as it is. The subclass supplies the
// value text, its datatype and, for enums, the enum-list text.
//
// Observers (a Notifier) are told code 31 when a mouse grab on the control starts (1) or ends
// (0) and code 8 when the parameter is destroyed. GUI thread only.

#include <cstdint>
#include <string>

#include "engine/notify/Notifier.h"

namespace quillon {

class generic_parameter : public Notifier {
 public:
  // Notices to the parameter's observers: its value changed or a grab started (data 1) or
  // ended (0); its access changed.
  static constexpr std::int32_t kChanged = 31;
  static constexpr std::int32_t kAccessChanged = 38;

  generic_parameter() = default;
  // Notifies observers code 8, then the Notifier part detaches those left.
  ~generic_parameter() override;

  // Enum: the value's index / (entries - 1) (0 with fewer than two entries or an unknown value);
  // double: the value x 0.1 (volts / 10); bool: 1 for the text "1", else 0; others 0.
  virtual float GetNormalized();
  // Bool: "1" above 0.5, else "0". Enum: the entry at floor((entries - 0.00001) x), with x taken
  // within 0..1 (a NaN as 0). Others: nothing.
  virtual void SetNormalized(float x);
  // Bool: "true" above 0.5, else "false". Enum: the text of the entry at the integer part of
  // entries x x, kept within the list. Others: GetValueText, whatever x is.
  virtual std::u16string NormalizedToText(float x);
  // Enum: the text of the current value's entry; bool: "true" or "false"; others GetValueText.
  virtual std::u16string GetDisplayText();
  // The first and last value of GetListText.
  virtual std::int32_t GetEnumFirstValue();
  virtual std::int32_t GetEnumLastValue();

  virtual std::u16string GetValueText() = 0;
  virtual void SetValueText(const std::u16string& text) = 0;
  // A module datatype code.
  virtual std::int32_t GetDatatype() = 0;
  // The enum-list text of an enum value.
  virtual std::u16string GetListText() = 0;
  // Whether the user may change the value (faces show a read-only one as such).
  virtual bool IsWritable() { return true; }
  // The hint a face shows as its tooltip; empty for none.
  virtual std::u16string GetHintText() { return {}; }

  void SendGrabStart() { Notify(kChanged, 1); }
  void SendGrabEnd() { Notify(kChanged, 0); }
};

}  // namespace quillon
