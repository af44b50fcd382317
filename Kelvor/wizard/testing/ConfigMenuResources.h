#pragma once
// Test support: the set-up menu's dialog template as Kelvor/resources/setupmenu.qrc gives it,
// with the program's strings and bitmaps, as the current resource module for as long as the
// object lives. Header-only.

#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"

namespace wizard::testing {

inline host::CDialogTemplate ConfigMenuTemplate() {
  using ui::testing::MakeControl;
  return ui::testing::MakePageTemplate(
      CConfigMenuDialog::kDialogId, 257, 131, "Setup Menu",
      {MakeControl("SysTreeView32", CConfigMenuDialog::kListControl, 6, 2, 245, 103, "",
                   WS_TABSTOP | WS_VSCROLL | TVS_SHOWSELALWAYS),
       MakeControl("static", 5516, 6, 106, 66, 10, "Software version:", 0),
       MakeControl("static", CConfigMenuDialog::kVersionText, 72, 106, 179, 10, "", 0),
       MakeControl("static", 5518, 6, 117, 66, 10, "OS version:", 0),
       MakeControl("static", CConfigMenuDialog::kOSVersionText, 72, 117, 179, 10, "", 0)});
}

class CConfigMenuResources {
 public:
  CConfigMenuResources() {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        runscreen::testing::ReadProgramStrings(), {ConfigMenuTemplate()}, runscreen::testing::ReadProgramBitmaps()));
  }
  ~CConfigMenuResources() { host::SetCurrentResourceModule(nullptr); }
  CConfigMenuResources(const CConfigMenuResources&) = delete;
  CConfigMenuResources& operator=(const CConfigMenuResources&) = delete;
};

}  // namespace wizard::testing
