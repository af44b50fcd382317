#pragma once
// Test support: the map recording options dialog's template as Kelvor/resources/coverage.qrc
// gives it. Header-only.

#include "Kelvor/coverage/CoverageOptionsDialog.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"

namespace coverage::testing {

inline host::CDialogTemplate CoverageOptionsTemplate() {
  using ui::testing::MakeControl;
  return ui::testing::MakePageTemplate(
      CCoverageOptionsDialog::kDialogId, 210, 133, "Map Recording Options",
      {MakeControl("static", CCoverageOptionsDialog::kLabel, 5, 3, 200, 12, "Map Using:", 0),
       MakeControl("listbox", CCoverageOptionsDialog::kList, 5, 17, 200, 40, "",
                   WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY),
       MakeControl("static", CCoverageOptionsDialog::kDescription, 5, 62, 200, 66, "Error - String Missing!", 0)});
}

}  // namespace coverage::testing
