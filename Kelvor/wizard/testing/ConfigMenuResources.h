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
      {MakeControl("SysTreeView32", CConfigMenuDialog::kListControl, 6, 2, 245, 110, "",
                   WS_TABSTOP | WS_VSCROLL | TVS_SHOWSELALWAYS),
       MakeControl("static", 5516, 6, 117, 66, 10, "Software version:", 0),
       MakeControl("static", CConfigMenuDialog::kVersionText, 72, 117, 86, 10, "", 0),
       MakeControl("static", 5518, 160, 117, 42, 10, "OS version:", 0),
       MakeControl("static", CConfigMenuDialog::kOSVersionText, 202, 117, 51, 10, "", 0)});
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
