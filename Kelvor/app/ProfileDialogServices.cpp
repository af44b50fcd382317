#include "Kelvor/app/ProfileDialogServices.h"

#include <string>

#include "Kelvor/app/AppLog.h"
#include "SharedLib/ui/dialogs/ProfileModel.h"
#include "settings/access/SettingsExport.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

void RegisterProfileDialogServices(CRegistry* (*registry)()) {
  CProfileDialogServices services;
  services.m_createProfile = [](const std::string&) -> std::shared_ptr<CProfileEditingModel> {
    AppLog(eTraceInfo, "2D excavator profile model: not built yet - no profile");
    return nullptr;
  };
  services.m_getActiveProfile = [registry] {
    CRegistry* settings = registry();
    return settings ? settings->GetNavigationRegKey()->GetString(regid::Navigation::X2DHEXActiveProfile)
                    : std::string();
  };
  services.m_setActiveProfile = [registry](const std::string& name) {
    if (CRegistry* settings = registry())
      settings->GetNavigationRegKey()->SetString(regid::Navigation::X2DHEXActiveProfile, name, eLogIfChanged);
  };
  services.m_backupSettings = [] { BackupKelvorRegistry(); };
  services.m_getBucketFocus = [registry] {
    CRegistry* settings = registry();
    return settings ? static_cast<int>(settings->GetNavigationRegKey()->GetByte(regid::Navigation::BladeFocus)) : 2;
  };
  SetProfileDialogServices(std::move(services));
}
