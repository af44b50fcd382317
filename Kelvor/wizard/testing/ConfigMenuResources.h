/*
 * Builds two page templates from the dialogs' own control ids and bundles them with strings and
 * bitmaps into one resource module. The object's constructor makes that module current and its
 * destructor sets the current module to null. A test therefore creates the object before opening a
 * dialog that loads from it, and lets it outlive that dialog.
 */
#pragma once
// Test support: the set-up menu's dialog templates as Kelvor/resources/setupmenu.qrc gives it,
// with the program's strings and bitmaps, as the current resource module for as long as the
// object lives. Header-only.

#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "Kelvor/wizard/GradeControlMethodDialog.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"

namespace wizard::testing {

inline host::CDialogTemplate ConfigMenuTemplate() {
  using ui::testing::MakeControl;
  // Value fields start at 72, where the 66 wide labels at 6 end, and reach 251, the right edge of
  // the tree (6 + 245).
  return ui::testing::MakePageTemplate(
      CConfigMenuDialog::kDialogId, 257, 131, "Setup Menu",
      {MakeControl("SysTreeView32", CConfigMenuDialog::kListControl, 6, 2, 245, 103, "",
                   WS_TABSTOP | WS_VSCROLL | TVS_SHOWSELALWAYS),
       MakeControl("static", 5516, 6, 106, 66, 10, "Software version:", 0),
       MakeControl("static", CConfigMenuDialog::kVersionText, 72, 106, 179, 10, "", 0),
       MakeControl("static", 5518, 6, 117, 66, 10, "OS version:", 0),
       MakeControl("static", CConfigMenuDialog::kOSVersionText, 72, 117, 179, 10, "", 0)});
}

// The grade control method dialog's template as setupmenu.qrc gives it.
inline host::CDialogTemplate GradeControlMethodTemplate() {
  using ui::testing::MakeControl;
  return ui::testing::MakePageTemplate(
      CGradeControlMethodDialog::kDialogId, 257, 131, "Vertical Guidance Method",
      {MakeControl("static", CGradeControlMethodDialog::kLabel, 5, 3, 247, 12, "Select the grade control method:", 0),
       MakeControl("listbox", CGradeControlMethodDialog::kList, 5, 18, 110, 88, "",
                   WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY),
       MakeControl("static", CGradeControlMethodDialog::kPicture, 120, 18, 132, 108, "", 0)});
}

class CConfigMenuResources {
 public:
  CConfigMenuResources() {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(runscreen::testing::ReadProgramStrings(),
                                                                   {ConfigMenuTemplate(), GradeControlMethodTemplate()},
                                                                   runscreen::testing::ReadProgramBitmaps()));
  }
  // Sets null, not the module that was current before, so lifetimes must not overlap: the first
  // object to end takes the resources from the other.
  ~CConfigMenuResources() { host::SetCurrentResourceModule(nullptr); }
  // A copy would run the destructor a second time and clear the module while the first object
  // still lives.
  CConfigMenuResources(const CConfigMenuResources&) = delete;
  CConfigMenuResources& operator=(const CConfigMenuResources&) = delete;
};

}  // namespace wizard::testing
