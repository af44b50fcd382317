#pragma once
// Test support: paints the screen once the front sheet's windows (its soft-key panel too) have
// taken their queued messages, so that a picture shows the whole sheet. Header-only.

#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"

namespace dialogs::testing {

inline void PaintSettled() {
  int runs = 0;
  ui::testing::CDrivenWindowTimers::PumpUntil([&] { return ++runs > 3; });
  ui::testing::CModalScript::Paint();
}

}  // namespace dialogs::testing
