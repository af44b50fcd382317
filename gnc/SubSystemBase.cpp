/*
 * Derives a component's log name from its dynamic type, so GNC::CADC_KWOBL reads "class
 * CADC_KWOBL".
 */
#include "gnc/SubSystemBase.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace GNC {

std::string ComponentName(const CSubSystemBase* component) {
  if (!component) return "(null)";
  // The base is polymorphic, so this names the most derived class.
  const char* mangled = typeid(*component).name();
  int status = 0;
  // The demangler allocates with malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        &std::free);
  // If demangling fails, the mangled name is used.
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  for (const std::string prefix : {"GNC::", "(anonymous namespace)::"})
    for (size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix)) name.erase(at, prefix.size());
  return "class " + name;
}

}  // namespace GNC
