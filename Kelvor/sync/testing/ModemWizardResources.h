/*
 * Builds a wizard's four page templates directly in code, so a test can have them without loading
 * a resource file. One function returns them by value, and each call makes a fresh vector that a
 * caller may change without affecting the next.
 */
#pragma once
// Test support: the modem settings wizard's templates as Kelvor/resources/modem.qrc gives them.
// Header-only.

#include <vector>

#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"

namespace modem::testing {

// The control ids are unique only within a page: 20587 is the top caption on three of the four
// pages, so look a control up through its own page.
inline std::vector<host::CDialogTemplate> ModemWizardTemplates() {
  using ui::testing::MakeControl;
  using ui::testing::MakePageTemplate;
  // Shared by the five edit fields; the PIN and password fields add ES_PASSWORD to it, which masks
  // what is typed.
  constexpr DWORD kEdit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  // The entry page's rows are 22 units apart, with each label 2 units below its edit field's top:
  // edits at 6, 28, 50, 72 and 94, labels at 8, 30, 52, 74 and 96.
  return {
      MakePageTemplate(
          5434, 256, 131, "",
          {MakeControl("static", 20587, 5, 3, 246, 14, "", SS_CENTER),
           MakeControl("listbox", 598, 5, 20, 246, 106, "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY)}),
      MakePageTemplate(20663, 256, 131, "",
                       {MakeControl("static", 20587, 5, 3, 246, 14, "", SS_CENTER),
                        MakeControl("SysTreeView32", 20664, 5, 20, 246, 106, "",
                                    WS_TABSTOP | WS_BORDER | WS_VSCROLL | TVS_SHOWSELALWAYS)}),
      MakePageTemplate(
          5415, 256, 131, "",
          {MakeControl("static", 5464, 5, 8, 70, 12, "PIN:", 0),
           MakeControl("edit", 5450, 80, 6, 170, 14, "", kEdit | ES_PASSWORD),
           MakeControl("static", 5462, 5, 30, 70, 12, "Dial String:", 0),
           MakeControl("edit", 5452, 80, 28, 170, 14, "", kEdit), MakeControl("static", 5460, 5, 52, 70, 12, "APN:", 0),
           MakeControl("edit", 5454, 80, 50, 170, 14, "", kEdit),
           MakeControl("static", 5458, 5, 74, 70, 12, "Username:", 0),
           MakeControl("edit", 3509, 80, 72, 170, 14, "", kEdit),
           MakeControl("static", 5456, 5, 96, 70, 12, "Password:", 0),
           MakeControl("edit", 3510, 80, 94, 170, 14, "", kEdit | ES_PASSWORD)}),
      MakePageTemplate(5416, 256, 131, "",
                       {MakeControl("static", 20587, 5, 3, 246, 14, "", SS_CENTER),
                        MakeControl("static", 5417, 5, 40, 246, 24, "Modem settings are now complete.", SS_CENTER)}),
  };
}

}  // namespace modem::testing
