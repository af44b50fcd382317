/*
 * Starts the in-field report's settings dialog with a template lookup and a command value worked
 * out from the operator options, and returns the dialog's result.
 */
#include "Kelvor/app/InFieldReportLauncher.h"

#include <string>

#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/app/ReportTemplate.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/reporting/InFieldReportDialogs.h"
#include "settings/schema/CommonSections.h"

INT_PTR RunInFieldReport(const std::string& languageResource) {
  using reporting::CInFieldReportSettingsDialog;
  const std::string language = GetLanguageName(languageResource);
  const int command = HasOperatorOptionsList() && !IsOperatorOptionSelected(CInFieldReportSettingsDialog::kReportOption)
                          ? CInFieldReportSettingsDialog::kRestrictedCommand
                          : 0;
  return reporting::RunInFieldReportSettingsDialog(
      [language](const std::string& name) {
        // The loaded file's name is read at each lookup, whereas the language is a copy taken
        // before the dialog opens.
        return FindReportTemplate(name, language, ReadString(ESection::eNavigation, regid::Navigation::LoadedFile));
      },
      command);
}
