#pragma once
// The DSP side of module types, by module id: each DSP module class adds its factory with one
// self-registration line beside its code,
//
//   QUILLON_REGISTER_DSP_FACTORY(u"Float Adder2", ug_adder2);
//
// (or RegisterDspFactory(u"Float Adder2", &CreateDsp<ug_adder2>) from any static initialiser).
// The registered module type of that id takes the factory, whether the type was registered
// before or after the line ran, and learns its pins from one throw-away object; a type whose
// class has not registered a factory answers "no DSP object".
//
// CreateDspModuleById makes a module of a registered type by id (its module type set) for code
// below the registry, such as the DSP containers making their service modules; null for an
// unknown id, a type without a DSP side, or before the process registry is made
// (ModuleFactory::Instance(), which the plug-in calls at start-up).
//
// As with every self-registration, an object file that nothing else references must be linked
// whole (its static library as a whole archive, or one of its symbols referenced), or the linker
// drops the line with it.
//
// Header-only on purpose: the engine's module classes use it without linking the registry.
// Registrations run during static initialisation (one thread); creation on the thread that
// builds the DSP graph, while nothing registers.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quillon {

class ug_base;

using DspFactory = ug_base* (*)();

template <class Module>
ug_base* CreateDsp() {
  return new Module;
}

class DspFactoryTable {
 public:
  // Told of every factory added after it is set (the registry binds it to its type).
  using Listener = void (*)(std::u16string_view id, DspFactory factory);
  // Makes a module of the registered type of an id.
  using Creator = ug_base* (*)(std::u16string_view id);

  // False, keeping the first, when the id has a factory already; false for a null factory.
  static bool Register(std::u16string_view id, DspFactory factory) {
    State& s = Get();
    if (!factory || !s.factories.emplace(std::u16string(id), factory).second) return false;
    if (s.listener) s.listener(id, factory);
    return true;
  }
  static DspFactory Find(std::u16string_view id) {
    const State& s = Get();
    const auto it = s.factories.find(id);
    return it == s.factories.end() ? nullptr : it->second;
  }
  static void SetListener(Listener listener) { Get().listener = listener; }
  static void SetCreator(Creator creator) { Get().creator = creator; }
  static ug_base* Create(std::u16string_view id) {
    const Creator creator = Get().creator;
    return creator ? creator(id) : nullptr;
  }

 private:
  struct State {
    std::map<std::u16string, DspFactory, std::less<>> factories;
    Listener listener = nullptr;
    Creator creator = nullptr;
  };
  static State& Get() {
    static State state;
    return state;
  }
};

inline bool RegisterDspFactory(std::u16string_view id, DspFactory factory) {
  return DspFactoryTable::Register(id, factory);
}

inline ug_base* CreateDspModuleById(std::u16string_view id) { return DspFactoryTable::Create(id); }

}  // namespace quillon

#define QUILLON_DSP_FACTORY_JOIN2_(a, b) a##b
#define QUILLON_DSP_FACTORY_JOIN_(a, b) QUILLON_DSP_FACTORY_JOIN2_(a, b)
#define QUILLON_REGISTER_DSP_FACTORY(id, Module)                                         \
  [[maybe_unused]] static const bool QUILLON_DSP_FACTORY_JOIN_(kDspFactory_, __LINE__) = \
      ::quillon::RegisterDspFactory(id, &::quillon::CreateDsp<Module>)
