#pragma once
// A soft key that calls a bound function object once per press; releasing it does nothing.

#include <memory>
#include <string>
#include <utility>

#include "SharedLib/ui/entries/SoftkeyEntry.h"

namespace UI {

template <class Function>
class CFunctorSoftkey : public CSoftkeyEntry {
 public:
  CFunctorSoftkey(std::string caption, Function function, int commandValue)
      : CSoftkeyEntry(std::move(caption), 0, commandValue), m_function(std::move(function)) {}
  void Pressed(CWnd& /*dialog*/) override { m_function(); }

 private:
  Function m_function;
};

// caption: with a line break where the key shows two lines ("Restore\nDefaults").
template <class Function>
std::unique_ptr<CSoftkeyEntry> MakeFunctorSoftkey(std::string caption, Function function, int commandValue) {
  return std::make_unique<CFunctorSoftkey<Function>>(std::move(caption), std::move(function), commandValue);
}

}  // namespace UI
