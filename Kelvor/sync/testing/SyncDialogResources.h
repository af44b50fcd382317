#pragma once
// Test support: the office synchronisation dialogs' templates and texts as
// Kelvor/resources/officesync.qrc and dialogs.qrc give them. Header-only.

#include <map>
#include <string>
#include <vector>

#include "Kelvor/sync/SyncDialogs.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"

namespace FTP::testing {

// The settings dialog's template; the progress dialog uses the shared progress template.
inline std::vector<host::CDialogTemplate> SyncDialogTemplates() {
  using ui::testing::MakeControl;
  constexpr DWORD kEdit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  host::CDialogTemplate config = ui::testing::MakePageTemplate(
      CFTPSyncConfigDialog::kDialogId, 256, 138, "",
      {MakeControl("static", 3512, 4, 11, 75, 12, "Device ID:", 0),
       MakeControl("static", CFTPSyncConfigDialog::kDeviceId, 83, 11, 165, 12, "", 0),
       MakeControl("static", 3513, 4, 29, 75, 12, "Password:", 0),
       MakeControl("edit", CFTPSyncConfigDialog::kPassword, 83, 29, 165, 12, "", kEdit | ES_PASSWORD),
       MakeControl("static", 3514, 4, 51, 75, 12, "Organization:", 0),
       MakeControl("edit", CFTPSyncConfigDialog::kOrganisation, 83, 51, 165, 12, "", kEdit),
       MakeControl("static", 3515, 4, 72, 75, 12, "Filespace:", 0),
       MakeControl("edit", CFTPSyncConfigDialog::kFilespace, 83, 72, 165, 12, "", kEdit),
       MakeControl("static", 3516, 4, 93, 75, 12, "Work Group Folder:", 0),
       MakeControl("edit", CFTPSyncConfigDialog::kWorkGroupFolder, 83, 93, 165, 12, "", kEdit)});
  config.m_nPointSize = 8;
  config.m_strFontName = "Tahoma";
  host::CDialogTemplate progress =
      ui::testing::MakePageTemplate(CProgress::kDialogId, 200, 100, "",
                                    {MakeControl("static", CProgress::kTitleControl, 10, 5, 180, 12, "", 0),
                                     MakeControl("static", CProgress::kHeadingLine1Control, 10, 22, 180, 10, "", 0),
                                     MakeControl("static", CProgress::kHeadingLine2Control, 10, 34, 180, 24, "", 0),
                                     MakeControl("msctls_progress32", CProgress::kBarControl, 10, 62, 180, 12, "", 0),
                                     MakeControl("static", CProgress::kStatusControl, 10, 80, 180, 10, "", 0)});
  return {config, progress};
}

inline std::shared_ptr<host::CResourceModule> MakeSyncDialogResources() {
  const std::map<UINT, std::string> strings = {
      {5000, "Synchronize Now"},
      {5001, "Quenrix Orvanet Settings"},
      {5002, "Synchronizing compact flash card data to Quenrix Orvanet."},
      {5123, "Press Esc to return to the Menu.\nPress Stop to interrupt the transfer."},
  };
  return ui::testing::MakeResourceModule(strings, SyncDialogTemplates());
}

}  // namespace FTP::testing
