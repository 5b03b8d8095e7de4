#pragma once
// The DSP side of module types, by module id. Each module class registers itself with one line
// beside its code (see ModuleClass.h):
//
//   QUILLON_REGISTER_MODULE(ug_adder2, u"Float Adder2", 155, 32829, ModuleFlag::carried8);
//
// giving the built-in module type of that id: its name and group string ids, its module-type flags
// (ModuleFlags.h) and the class, whose ListInterface gives the type its pins. A type of the DSP
// record form (not flagged built-in, its pins taken as a static record's) registers the same way:
//
//   QUILLON_REGISTER_RECORD_MODULE(ug_float_to_volts, u"FloatToVolts", 141, 299, ModuleFlag::onStructure);
//
// A class whose type is described elsewhere (a GUI record, the module XML) registers only its
// factory:
//
//   QUILLON_REGISTER_DSP_FACTORY(u"Container", ug_container);
//
// The registry makes the types of the module lines when it is made, and gives each factory to the
// registered type of its id, whether the type came before or after the line ran; a type whose
// class has not registered answers "no DSP object". Modules are made by id through the module
// types (ModuleTypes.h).
//
// Registrations run from static initialisers: the libraries that hold module classes are linked
// whole (quillon_add_library(... WHOLE_ARCHIVE)), or the linker drops the lines with them.
// Registrations run during static initialisation (one thread); creation on the thread that builds
// the DSP graph, while nothing registers.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/module/ModuleFlags.h"

namespace quillon {

class ug_base;

using DspFactory = ug_base* (*)();

template <class Module>
ug_base* CreateDsp() {
  auto* module = new Module;
  module->template AllowDirectRun<Module>();
  return module;
}

// How a registration line describes its type: not at all (factory only), as a built-in type, or
// as a DSP module record.
enum class ModuleTypeForm { factoryOnly, builtIn, record };

// A module type as its class's registration line gives it.
struct ModuleTypeRow {
  std::int32_t nameStringId = 0;
  std::int32_t groupStringId = 0;
  ModuleFlags flags;
};

class DspFactoryTable {
 public:
  struct Entry {
    DspFactory factory = nullptr;
    ModuleTypeForm form = ModuleTypeForm::factoryOnly;
    ModuleTypeRow row;
  };
  // Told of every factory added after it is set (the registry binds it to its type).
  using Listener = void (*)(std::u16string_view id, const Entry& entry);

  // False, keeping the first, when the id has a factory already; false for a null factory.
  static bool Register(std::u16string_view id, DspFactory factory) {
    return Add(id, Entry{factory, ModuleTypeForm::factoryOnly, {}});
  }
  static bool Register(std::u16string_view id, DspFactory factory, ModuleTypeRow row,
                       ModuleTypeForm form = ModuleTypeForm::builtIn) {
    return Add(id, Entry{factory, form, row});
  }
  static DspFactory Find(std::u16string_view id) {
    const State& s = Get();
    const auto it = s.entries.find(id);
    return it == s.entries.end() ? nullptr : it->second.factory;
  }
  // Every registration, in id order.
  static const std::map<std::u16string, Entry, std::less<>>& Entries() { return Get().entries; }
  static void SetListener(Listener listener) { Get().listener = listener; }

 private:
  struct State {
    std::map<std::u16string, Entry, std::less<>> entries;
    Listener listener = nullptr;
  };
  static State& Get() {
    static State state;
    return state;
  }
  static bool Add(std::u16string_view id, const Entry& entry) {
    State& s = Get();
    if (!entry.factory || !s.entries.emplace(std::u16string(id), entry).second) return false;
    if (s.listener) s.listener(id, entry);
    return true;
  }
};

inline bool RegisterDspFactory(std::u16string_view id, DspFactory factory) {
  return DspFactoryTable::Register(id, factory);
}

}  // namespace quillon

#define QUILLON_DSP_FACTORY_JOIN2_(a, b) a##b
#define QUILLON_DSP_FACTORY_JOIN_(a, b) QUILLON_DSP_FACTORY_JOIN2_(a, b)
#define QUILLON_REGISTER_DSP_FACTORY(id, Module)                                            \
  [[maybe_unused]] static const bool QUILLON_DSP_FACTORY_JOIN_(kDspFactory_, __COUNTER__) = \
      ::quillon::RegisterDspFactory(id, &::quillon::CreateDsp<Module>)
#define QUILLON_REGISTER_MODULE(Module, id, nameStringId, groupStringId, flags)             \
  [[maybe_unused]] static const bool QUILLON_DSP_FACTORY_JOIN_(kModuleType_, __COUNTER__) = \
      ::quillon::DspFactoryTable::Register(                                                 \
          id, &::quillon::CreateDsp<Module>,                                                \
          ::quillon::ModuleTypeRow{nameStringId, groupStringId, flags})
#define QUILLON_REGISTER_RECORD_MODULE(Module, id, nameStringId, groupStringId, flags)      \
  [[maybe_unused]] static const bool QUILLON_DSP_FACTORY_JOIN_(kModuleType_, __COUNTER__) = \
      ::quillon::DspFactoryTable::Register(                                                 \
          id, &::quillon::CreateDsp<Module>,                                                \
          ::quillon::ModuleTypeRow{nameStringId, groupStringId, flags},                     \
          ::quillon::ModuleTypeForm::record)
