#pragma once
// GUI objects and a parameter host (a structure's patch manager, a hosted plug-in's document):
// parameters reached by handle, each a set of numbered fields (patch_field in
// PatchParameter_base.h) read and written as raw bytes; a client registered with the host hears
// every field change (handle, field, voice and the field's bytes). GUI thread only.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace quillon {

// A field's bytes; nothing for a field the parameter does not hold.
using FieldBytes = std::optional<std::vector<std::uint8_t>>;

// A plain value's bytes, and a text's UTF-16 code units without terminator.
template <class T>
std::vector<std::uint8_t> FieldBytesOf(const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::vector<std::uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}
inline std::vector<std::uint8_t> FieldBytesOfText(const std::u16string& text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return {data, data + text.size() * sizeof(char16_t)};
}

class IGuiHostClient {
 public:
  virtual ~IGuiHostClient() = default;
  virtual void OnParameterFieldChanged(std::int32_t handle, std::int32_t field, std::int32_t voice,
                                       const void* data, std::int32_t size) = 0;
};

class IGuiHostParameter {
 public:
  virtual ~IGuiHostParameter() = default;
  virtual std::int32_t GetHandle() const = 0;
  // A value per voice.
  virtual bool IsPolyphonic() const = 0;
  // -1 where the parameter has no datatype for the field.
  virtual std::int32_t GetFieldDatatype(std::int32_t field) const = 0;
  // Patch -1: the current program.
  virtual FieldBytes GetField(std::int32_t field, std::int32_t voice, std::int32_t patch) = 0;
  virtual void SetField(std::int32_t field, const void* data, std::int32_t size, std::int32_t voice,
                        std::int32_t patch) = 0;
  // A hosted plug-in's own parameter (the automation table gives it a knob whatever its value).
  virtual bool IsHostedPluginParameter() const { return false; }
};

// An enum, bool or int field (datatypes 0, 4, 8) widened to int32, a field of one byte as
// unsigned; 0 for another datatype or when the field holds nothing.
inline std::int32_t IntFieldOf(IGuiHostParameter& parameter, std::int32_t field, std::int32_t voice,
                               std::int32_t patch) {
  const std::int32_t type = parameter.GetFieldDatatype(field);
  if (type != 0 && type != 4 && type != 8) return 0;
  const FieldBytes bytes = parameter.GetField(field, voice, patch);
  if (!bytes || bytes->empty()) return 0;
  if (bytes->size() < sizeof(std::int32_t)) return (*bytes)[0];
  std::int32_t value = 0;
  std::memcpy(&value, bytes->data(), sizeof value);
  return value;
}

class IGuiHost {
 public:
  virtual ~IGuiHost() = default;
  // Registering twice keeps one entry.
  virtual void RegisterGuiClient(IGuiHostClient* client) = 0;
  virtual void UnregisterGuiClient(IGuiHostClient* client) = 0;
  // Null for a handle the host does not know.
  virtual IGuiHostParameter* GetGuiParameter(std::int32_t handle) = 0;
  // The automatable parameters of the module with that handle, in the host's own order.
  virtual std::vector<IGuiHostParameter*> GuiParametersOf(std::int32_t moduleHandle) = 0;
};

}  // namespace quillon
