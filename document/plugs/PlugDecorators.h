#pragma once
// The per-plug decorators that the shared pin description inserts on demand: an own default
// (rank 40, removes itself when set back to the default below it), an own name (rank 20) and an
// own pin index (rank 50, auto-duplicated plugs of newer-SDK modules). Each is persistent under
// its own name, schema 1: the decorator part, then its one field. GUI thread only.

#include <cstdint>
#include <string>

#include "document/plugs/PlugDescriptionDecorator.h"

namespace quillon {

class Plug_decorator_default final : public PlugDescriptionDecorator {
  QUILLON_DECLARE_DYNAMIC(Plug_decorator_default)

 public:
  Plug_decorator_default() = default;
  void Serialize(platform::CArchive& ar) override;
  std::int32_t GetRank() override { return kRankDefault; }
  std::u16string GetDefault(IPlug&) override { return default_; }
  // A new text is stored, the owner told (unless quietly) and marked modified, the default
  // pushed to a GUI pin's variable; back at the default below, the decorator leaves the chain
  // (and is deleted: do not touch it afterwards).
  void SetDefault(IPlug& plug, const std::u16string& text) override { Set(plug, text, false); }
  void SetDefaultQuietly(IPlug& plug, const std::u16string& text) override {
    Set(plug, text, true);
  }

 private:
  void Set(IPlug& plug, const std::u16string& text, bool quietly);
  std::u16string default_;
};

class Plug_decorator_namable final : public PlugDescriptionDecorator {
  QUILLON_DECLARE_DYNAMIC(Plug_decorator_namable)

 public:
  Plug_decorator_namable() = default;
  void Serialize(platform::CArchive& ar) override;
  std::int32_t GetRank() override { return kRankNamable; }
  std::u16string GetName(IPlug&) override { return name_; }
  // Stores the name; once the document has loaded the plug's observers hear code 10, the owner
  // refreshes its plugs and is marked modified.
  void SetName(IPlug& plug, const std::u16string& text) override;

 private:
  std::u16string name_;
};

class Plug_decorator_autoduplicate final : public PlugDescriptionDecorator {
  QUILLON_DECLARE_DYNAMIC(Plug_decorator_autoduplicate)

 public:
  Plug_decorator_autoduplicate() = default;
  explicit Plug_decorator_autoduplicate(std::int32_t pinIndex) : pinIndex_(pinIndex) {}
  void Serialize(platform::CArchive& ar) override;
  std::int32_t GetRank() override { return kRankAutoduplicate; }
  std::int32_t GetPinIndex(IPlug&) override { return pinIndex_; }
  void SetPinIndex(IPlug&, std::int32_t index) override { pinIndex_ = index; }

 private:
  std::int32_t pinIndex_ = -1;
};

}  // namespace quillon
