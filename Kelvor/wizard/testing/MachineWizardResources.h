/*
 * Describes the wizard's pages, the receiver file dialog and the settings file dialogs as
 * templates, and installs them as one resource module through an object's lifetime. The template
 * function has no state and can be called by itself; the class joins its result with the strings
 * and bitmaps read from the program's resources. Control ids come from the dialog classes wherever
 * code has a name for them, so a renumbered control stays in step here.
 */
#pragma once
// Test support: the machine configuration wizard's and the receiver file dialog's templates as
// Kelvor/resources/machinewizard.qrc gives them, with the program's strings and bitmaps, as the current resource module
// for as long as the object lives. Header-only.

#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "Kelvor/wizard/MachineConfigurationDialogs.h"
#include "Kelvor/wizard/SelectConfigurationDialog.h"
#include "Kelvor/wizard/SettingsFileDialogs.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"

namespace wizard::testing {

// Returns a fresh vector by value, so a caller may add or drop templates without touching what
// another caller gets.
inline std::vector<host::CDialogTemplate> MachineWizardTemplates() {
  using ui::testing::MakeControl;
  using Page = CMachineConfigurationPageDialog;
  using Summary = CMachineConfigurationSummary;
  // In the first template the list spans y 21 to 105, and the unit text, edit and text lie inside
  // that area: it holds the controls of several page kinds, and they cannot all be visible at
  // once. The heading and list ids recur in the mounting template, so the same lookup by id works
  // in both. Id 20545 also occurs twice, which is fine because an id has to be unique just within
  // its dialog. Lists with LBS_SORT order their strings themselves, so an item's index need not
  // follow the order of insertion.
  return {
      ui::testing::MakePageTemplate(
          Page::kDialogId, 257, 131, "Machine Settings",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("listbox", Page::kList, 30, 21, 197, 84, "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY),
           MakeControl("static", Page::kUnitText, 30, 44, 70, 12, "", 0),
           MakeControl("edit", Page::kEdit, 100, 42, 100, 14, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
           MakeControl("static", Page::kText, 30, 28, 197, 60, "", 0),
           MakeControl("static", Page::kNote, 5, 110, 247, 18, "", 0)}),
      ui::testing::MakePageTemplate(
          Page::kMountingDialogId, 252, 134, "Machine Settings",
          {MakeControl("static", Page::kHeading, 21, 3, 223, 23, "", 0),
           MakeControl("static", Page::kPicture, 21, 29, 71, 84, "", 0),
           MakeControl("listbox", Page::kList, 124, 31, 74, 34, "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY),
           MakeControl("static", Page::kInstruction, 124, 70, 109, 42, "", 0)}),
      ui::testing::MakePageTemplate(
          Page::kSensorsDialogId, 257, 131, "Machine Settings - Fixed Sensors",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "Fixed Sensors", 0),
           MakeControl("static", 20545, 30, 19, 197, 10, "Check the sensors that are mounted on the machine.", 0),
           MakeControl("SysTreeView32", Page::kSensorTree, 30, 31, 197, 74, "",
                       WS_TABSTOP | WS_BORDER | WS_VSCROLL | TVS_SHOWSELALWAYS),
           MakeControl("static", Page::kSensorNote, 5, 110, 247, 18, "", 0)}),
      ui::testing::MakePageTemplate(Summary::kDialogId, 257, 131, "Machine Settings",
                                    {MakeControl("static", Summary::kHeading, 5, 3, 247, 14, "Machine Settings", 0),
                                     MakeControl("listbox", Summary::kList, 5, 20, 247, 88, "",
                                                 WS_TABSTOP | WS_VSCROLL | LBS_USETABSTOPS | LBS_NOTIFY),
                                     MakeControl("static", Summary::kNote, 5, 112, 247, 12, "", 0)}),
      ui::testing::MakePageTemplate(
          CSelectConfigurationDialog::kDialogId, 257, 131, "GPS Receiver Configuration",
          {MakeControl("listbox", CSelectConfigurationDialog::kList, 30, 10, 197, 90, "",
                       WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY),
           MakeControl("static", CSelectConfigurationDialog::kLoading, 30, 106, 197, 14, "", 0)}),
      // The settings file kind choosers as settingsfiles.qrc gives them.
      ui::testing::MakePageTemplate(
          CSettingsKindDialog::kRestoreDialogId, 257, 131, "Restore Settings",
          {MakeControl("button", 20545, 20, 10, 217, 100, "Restore", BS_GROUPBOX),
           MakeControl("listbox", CSettingsKindDialog::kRestoreList, 30, 24, 197, 40, "",
                       WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY),
           MakeControl("static", CSettingsKindDialog::kRestoreDescription, 30, 72, 197, 30, "", 0)}),
      ui::testing::MakePageTemplate(
          CSettingsFileDialog::kSaveDialogId, 257, 131, "Save Settings",
          {MakeControl("button", CSettingsFileDialog::kGroup, 20, 30, 217, 40, "Item File Name", BS_GROUPBOX),
           MakeControl("edit", CSettingsFileDialog::kNameEdit, 30, 46, 197, 14, "",
                       WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL)}),
      ui::testing::MakePageTemplate(CSettingsFileDialog::kRestoreDialogId, 257, 131, "Restore Settings",
                                    {MakeControl("static", CSettingsFileDialog::kPrompt, 30, 6, 197, 12, "", 0),
                                     MakeControl("listbox", CSettingsFileDialog::kList, 30, 20, 197, 96, "",
                                                 WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY)})};
}

// Holds no data of its own: what it governs is the process-wide current module, so its scope has
// to enclose the use of the dialogs.
class CMachineWizardResources {
 public:
  CMachineWizardResources() {
    // The module is complete before it becomes current, because the strings, templates and bitmaps
    // are arguments evaluated before the call.
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        runscreen::testing::ReadProgramStrings(), MachineWizardTemplates(), runscreen::testing::ReadProgramBitmaps()));
  }
  // Leaves null behind and does not bring back an earlier module, so a test that needs another set
  // of resources installs it after this object has gone.
  ~CMachineWizardResources() { host::SetCurrentResourceModule(nullptr); }
  // With copying barred, exactly one destructor answers the constructor's call; a copy's end would
  // take the templates from dialogs still in use.
  CMachineWizardResources(const CMachineWizardResources&) = delete;
  CMachineWizardResources& operator=(const CMachineWizardResources&) = delete;
};

}  // namespace wizard::testing
