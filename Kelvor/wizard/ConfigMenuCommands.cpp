/*
 * Turns a menu command number into a dialog or an action, and tells the menu through the result
 * what to do next. A command is offered first to the developer commands, then to the cases that
 * need a check or follow-up work, and last to a lookup that picks a dialog's name from the machine
 * facts. Most dialogs are run by name through m_services, which also supplies the state that the
 * checks read. The order matters: a number answered at one stage does not reach the next.
 */
#include "Kelvor/wizard/ConfigMenuCommands.h"

#include <algorithm>
#include <iterator>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/BucketDialogs.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "Kelvor/wizard/GradeControlMethodDialog.h"
#include "Kelvor/wizard/MachineConfigurationDialogs.h"
#include "Kelvor/wizard/MenuOperations.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "Kelvor/wizard/SelectConfigurationDialog.h"
#include "Kelvor/wizard/YF735FlashDownloadDialog.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "settings/schema/MachineCodes.h"

namespace {

// The commands that open one dialog whatever the machine: id, dialog, argument.
struct SDialogRow {
  int m_nCommand;
  const char* m_pszDialog;
};
// Two numbers may open the same dialog, as 3344 and 5556 do. Execute answers 14, 23, 1393, 4294,
// 4341, 5199 and 20226 before it looks here, so for those a changed row alters only the name that
// GetCommandDialogName reports, not what Execute opens.
const SDialogRow kDialogRows[] = {
    {72, "CChange2DHexMemoryIncrementsDialog"},
    {117, "CZWJAccuracyDialog"},
    {6015, "CVerticalGuidanceSetup target slope"},
    {1131, "CSmithTestDialog"},
    {1201, "CLightbarScalesDialog"},
    {1203, "CTextItemSelectionDialog"},
    {1393, "CSelectConfigurationDialog"},
    {1396, "CControlBoxRadioSettingsDialog"},
    {1430, "CSaveSettingsDialog"},
    {1670, "CValveCalibrationEntry"},
    {1685, "CChangeVerticalOffsetAdjustmentDialog"},
    {1856, "CCrossSectionDirectionDialog"},
    {1917, "CGradeToleranceDialog"},
    {1953, "CBladeRollDialog"},
    {2025, "CCableEncoderConnectionsDialog"},
    {2032, "CAvoidanceZoneConfigurationDialog"},
    {2073, "CAdjustBrightnessDialog"},
    {2086, "CBladePitchDialog"},
    {2340, "CRadioSettingsDialog"},
    {2361, "CDemoMenuDialog"},
    {2488, "CCoverageDialog"},
    {2982, "CMachineRadioSettingsDialog"},
    {3344, "CKZQColorDialog"},
    {5556, "CKZQColorDialog"},
    {3352, "CGPSDialog"},
    {3421, "CProductionReportingDialog"},
    {4048, "CDerivativeGainDialog"},
    {4294, "CBucketFocusDialog"},
    {4341, "CSelectExcavatorBucketDialog"},
    {4349, "CMeasureModeDialog"},
    {4364, "CLaserCatcherSupportDialog"},
    {4385, "CIvraConfigDialog"},
    {5000, "CFTPSyncProgressDialog"},
    {5001, "CFTPSyncConfigDialog"},
    {5199, "CGradeControlMethodDialog"},
    {5298, "CCabRotationSupportDialog"},
    {5302, "CRecordPointDialog"},
    {5310, "CrossCouplingDialog"},
    {5424, "CDipReductionDialogImpl"},
    {5425, "CLinkedElectricMastAdjustmentDialog"},
    {5442, "CWirelessConnectionWizard"},
    {5478, "CInFieldReportSettingsDialog"},
    {6014, "CBladeOnGroundAdjustDialog"},
    {20050, "CSelectDesignFileDialog"},
    {20156, "CLightbarConnectionsDialog"},
    {20184, "CUnitsDialog"},
    {20198, "CSelectLanguageDialog"},
    {20211, "COperatingHoursDialog"},
    {20226, "CMachineConfigurationSummary"},
    {20289, "CHorizontalSetupDialog"},
    {20333, "CSelectDeviceUpgradeFileDialog"},
    {20515, "CSelectBenchSensorDialog"},
    {20569, "CConfigureBuzzerDialog"},
    {31, "CConfigurePlanViewDialog"},
    // Developer page.
    {5, "CDebugLoggingEditor"},
    {14, "CCheckAvaiableMemory"},
    {21, "CFontEvaluationScreen"},
    {22, "CParamEditSelectDeviceDlg"},
    {23, "CYF735FlashDataDownloadDialog"},
    {4461, "CTindrellSettingsEditor"},
    {3032, "CPIDCommonParametersDialog"},
    {3033, "CPIDGraderGainDialog"},
    {3117, "CValveSensitivityDialog"},
};

void Log(LONG level, const char* format, int value = 0) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, value);
}

}  // namespace

// Tries the numbers whose dialog depends on the machine, then the two brand-dependent numbers,
// then the fixed table. Null means that the number names no dialog; callers must test for it.
const char* GetCommandDialogName(int command, const SConfigMenuFacts& f, UINT brandBladeFocus, UINT brandBladeWear) {
  switch (command) {
    case 237:
    case 6063:
      // An excavator or backhoe gets the guidance method page even with a 2D system; the sensor
      // selection needs both a 2D system and another kind of machine.
      return !f.IsExcavatorOrBackhoe() && f.m_b2DSystemType ? "CVerticalGuidanceSetup sensor selection"
                                                            : "CVerticalGuidanceSetup guidance method";
    case 20288: return f.m_b3DSystemType ? "CVerticalOffsetDialog" : "CElevationOffsetDlg";
    case 20306:
      // Tested first, so the mast location and the machine type have no say for these machines.
      if (f.IsExcavatorOrBackhoe()) return "CMachineDimensionsDialog";
      // Locations 0 and 4 go on to the machine type test. At location 2, for example, the general
      // selection dialog opens even for eKWOBLTTT.
      if (f.m_nMastMountingLocation != 0 && f.m_nMastMountingLocation != 4) return "CDimensionsSelectionDialog";
      if (f.m_nMachineType == eKWOBLTTT) return "CDimensionsSelectionDialogKWOBL";
      return "CBladeAndAntennaDetailsDialog";
    case 20522: return f.IsExcavatorOrBackhoe() ? "CCalibrateSensorsDialog" : "CSelectSensorCalMethodDialog";
    case 1603:
      // The order is a ranking: a machine with a total station mast gets the QYJ gains even if it
      // also has electric masts or a laser augmented system.
      if (f.HasTotalStationMast()) return "CPIDDozerLiftQYJGainDialog";
      if (f.HasElectricMasts() || IsLaserAugmentedSystemType(f.m_nSystemType)) return "CPIDDozerLiftLaserGainDialog";
      return "CPIDDozerLiftGenericGainDialog";
    case 2929:
      return f.m_bUsingBladeCrossSlopeSensor ? "CPIDDozerTiltKV755GainDialog" : "CPIDDozerTiltGenericGainDialog";
    default: break;
  }
  // These numbers arrive as arguments, so they cannot be case labels. One that equalled a case
  // above would never get here, one that equalled a table row would hide that row, and focus wins
  // over wear if both are the same.
  if (static_cast<UINT>(command) == brandBladeFocus) return "CBladeFocusDialog";
  if (static_cast<UINT>(command) == brandBladeWear) return "CBladeWearDialog";
  const auto row = std::find_if(std::begin(kDialogRows), std::end(kDialogRows),
                                [command](const SDialogRow& r) { return r.m_nCommand == command; });
  return row == std::end(kDialogRows) ? nullptr : row->m_pszDialog;
}

EMenuCommandResult CConfigMenuCommands::Execute(int command, const SConfigMenuFacts& f) {
  Log(eTraceInfo, "CConfigMenuDialog::ExecuteDialog(%i)", command);
  bool handled = false;
  // The separate flag is needed because eNothing is also a real developer answer: command 1 with
  // the developer menu off returns eNothing and is handled, so the search must stop here.
  const EMenuCommandResult developer = RunDeveloperCommand(command, f, &handled);
  if (handled) return developer;
  switch (command) {
    case 148:
      // Checked before the dialog opens; the operator gets the message and returns to the menu
      // with nothing started.
      if (!m_services.IsValveCalibrated()) {
        ShowMessageBoxStrings("Warning", "Complete a valve calibration before attempting a valve tune.",
                              "Press OK to continue.");
        return EMenuCommandResult::eReturnToMenu;
      }
      m_services.RunDialog("Valve Tune - Select Valve", 0);
      return EMenuCommandResult::eReturnToMenu;
    case 1217: return EditOperatorOptions();
    case 1431: {
      // A result of 1 simply returns to the menu. 2, zero and negative results all lead to the
      // update of the system type key.
      const INT_PTR result = m_services.RunDialog("CRestoreSettingsDialog", 0);
      // A restore that reports another result has reconfigured the program itself.
      if (result > 0 && result != 2) return EMenuCommandResult::eReturnToMenu;
      return EMenuCommandResult::eUpdateSystemTypeKey;
    }
    case 1699: return ValveSpeed(f);
    case 1393: {
      CSelectConfigurationDialog dialog(GetRootFolder(), nullptr);
      dialog.DoModal();
      return EMenuCommandResult::eReturnToMenu;
    }
    case 5199: {
      CGradeControlMethodDialog dialog;
      dialog.DoModal();
      return EMenuCommandResult::eReturnToMenu;
    }
    case 4341: {
      CSelectExcavatorBucketDialog dialog;
      dialog.DoModal();
      return EMenuCommandResult::eReturnToMenu;
    }
    case 4294: ShowBucketFocusDialog(); return EMenuCommandResult::eReturnToMenu;
    case 20226: {
      // "Machine Settings": the summary, from which F6 runs the machine configuration wizard.
      CMachineConfigurationSummary summary(m_services);
      summary.DoModal();
      return EMenuCommandResult::eReturnToMenu;
    }
    case 3034:
      // Other machine types are turned away without a message.
      if (!f.IsGrader() && !f.IsDozerType()) return EMenuCommandResult::eNothing;
      m_services.RunDialog("CZB655ConnectionsDialog", 0);
      // Runs however the dialog was closed, since its result is not read; it has to follow the
      // dialog so that the state is reset after the connections may have changed.
      m_services.ResetZB655State();
      return EMenuCommandResult::eReturnToMenu;
    case 5204:
      // The same condition guards the valve speed test; both refuse with a message of their own
      // title.
      if (m_services.AreMachineMeasurementsMissing()) {
        ShowMessageBoxStrings("Valve Calibration / Valve Tune",
                              "Machine measurement information is missing. Please enter all machine measurements "
                              "before proceeding.",
                              "Press OK to continue.");
        return EMenuCommandResult::eReturnToMenu;
      }
      m_services.RunDialog("CSelectAutoTuneOrValveCalDialog", 0);
      return EMenuCommandResult::eReturnToMenu;
    case 20070:
      // Only one diagnostics dialog may be open: a second request is dropped silently.
      if (m_services.IsDiagnosticsDialogOpen()) return EMenuCommandResult::eNothing;
      m_services.RunDialog("CDiagnosticsDialog", 0);
      return EMenuCommandResult::eReturnToMenu;
    // The argument means disable, so 163 switches Tindrell off and 5209 switches it on.
    case 163: return SwitchTindrell(true);
    case 5209: return SwitchTindrell(false);
    case 1197:
      // The defaults are put in place before the shutdown starts. The result only sends the menu
      // back; the shutdown goes on by itself.
      m_services.ResetControlsSectionToDefaults();
      Log(eTraceInfo, "ResetControlSectionToDefaults()... Starting shutdown procedure");
      m_services.StartShutdown();
      return EMenuCommandResult::eReturnToMenu;
    // Ended here so that these numbers do nothing even if a brand number happened to equal one of
    // them.
    case 15:
    case 249: return EMenuCommandResult::eNothing;
    default: break;
  }
  const char* dialog = GetCommandDialogName(command, f, m_nBrandBladeFocus, m_nBrandBladeWear);
  // A number that no stage knows ends here, with nothing opened and the menu told so.
  if (!dialog) return EMenuCommandResult::eNothing;
  int argument = 0;
  if (command == 20050) argument = 1;  // the design selection's mode
  m_services.RunDialog(dialog, argument);
  return EMenuCommandResult::eReturnToMenu;
}

// The flag is set to true in advance, so a new case counts as handled without further work, and
// only falling out of the switch clears it. The developer menu setting is consulted by 1, 2, 9, 13
// and 2000; the other commands run without it.
EMenuCommandResult CConfigMenuCommands::RunDeveloperCommand(int command, const SConfigMenuFacts& f, bool* handled) {
  *handled = true;
  const bool developerMenu = m_services.IsDeveloperMenuEnabled();
  switch (command) {
    case 1:
      if (developerMenu) m_services.RunDialog("CDevValveCalDialog", 0);
      return developerMenu ? EMenuCommandResult::eReturnToMenu : EMenuCommandResult::eNothing;
    case 2:
      if (!developerMenu) return EMenuCommandResult::eNothing;
      m_services.EnableManagerMode();
      return EMenuCommandResult::eCloseMenu;
    case 9:
      if (developerMenu) m_services.RunDialog("CLoadScratchPadDialog", 0);
      return developerMenu ? EMenuCommandResult::eReturnToMenu : EMenuCommandResult::eNothing;
    case 13:
      if (developerMenu) m_services.RunDialog("CThreadPriorityDialog", 0);
      return developerMenu ? EMenuCommandResult::eReturnToMenu : EMenuCommandResult::eNothing;
    case 23: OpenYF735FlashDataDownload(); return EMenuCommandResult::eReturnToMenu;
    case 2000:
      if (developerMenu) m_services.RunDialog("CSmithPredictorDialog", 0);
      return developerMenu ? EMenuCommandResult::eReturnToMenu : EMenuCommandResult::eNothing;
    // Mind which number of a pair means on: the higher one for 7/8 and 17/18, the lower one for
    // 10/11 and 19/20.
    case 7:
    case 8: WriteBool(ESection::eGPS, regid::GPS::KQRsOnGPSBus, command == 8); return EMenuCommandResult::eCloseMenu;
    case 10:
    case 11:
      Log(eTraceInfo, command == 10 ? "Turned SBAS Test mode on." : "Turned SBAS Test mode off.");
      m_services.SetSBASTestMode(command == 10);
      // Published after the mode is set, so a listener that reads the mode on this notice finds
      // the new one. The tilt messages below keep the same order.
      PublishConfigurationChange(37, 0);
      return EMenuCommandResult::eCloseMenu;
    case 12:
      Log(eTraceInfo, "Using ZOLK over the USB connection.");
      PublishRASManagerEvent(2, 0);
      return EMenuCommandResult::eCloseMenu;
    case 14:
      Log(eTraceInfo, "DeveloperMenuOption - Using all the RAM!");
      m_services.RunDialog("CCheckAvaiableMemory", 0);
      return EMenuCommandResult::eReturnToMenu;
    case 16: PublishSimpleUIEvent(123, 0); return EMenuCommandResult::eCloseMenu;
    case 17:
    case 18:
      m_services.SetTiltMessages(command == 18);
      PublishConfigurationChange(74, 0);
      return EMenuCommandResult::eCloseMenu;
    case 19:
    case 20:
      WriteBool(ESection::eCommonApplication, regid::CommonApplication::CPUUsageReporting, command == 19);
      return EMenuCommandResult::eCloseMenu;
    default: break;
  }
  (void)f;
  *handled = false;
  return EMenuCommandResult::eNothing;
}

// Refuses without measurements, then asks for the blade to be raised, and only then picks the
// dialog. Each early way out returns to the menu before a dialog is run.
EMenuCommandResult CConfigMenuCommands::ValveSpeed(const SConfigMenuFacts& f) {
  if (m_services.AreMachineMeasurementsMissing()) {
    ShowMessageBoxStrings("Valve Speed",
                          "Machine measurement information is missing. Please enter all machine measurements before "
                          "proceeding.",
                          "Press OK to continue.");
    return EMenuCommandResult::eReturnToMenu;
  }
  // The prompt appears only with a 3D mast, because the second half is not evaluated otherwise.
  // Any answer but OK gives up the test.
  if (f.Has3DMast() && ShowMessageBoxStrings("Valve Speed", "Raise the blade to allow enough movement.",
                                             "Press OK to continue.") != IDOK)
    return EMenuCommandResult::eReturnToMenu;
  // False only for guidance method 7 without a 3D mast. That case opens CValveSpeedDialog with
  // argument 1; method 7 with a 3D mast opens the selection with 0. Method 11 makes this true as
  // well, but the branch below comes first and opens CValveSpeedDialog with 0.
  const bool selectValve = f.m_nVerticalGuidanceMethod != 7 || f.Has3DMast();
  // A towed scraper on one receiver with the lift valve alone has only that valve to test.
  if (f.m_bTowedScraperFourValves || f.m_nVerticalGuidanceMethod == 11)
    m_services.RunDialog("CValveSpeedDialog", 0);
  else
    m_services.RunDialog(selectValve ? "CValveSpeedSelectValveDialog" : "CValveSpeedDialog", selectValve ? 0 : 1);
  return EMenuCommandResult::eReturnToMenu;
}

EMenuCommandResult CConfigMenuCommands::EditOperatorOptions() {
  // Without an options object the command does nothing.
  if (!m_pOptions) return EMenuCommandResult::eNothing;
  // The options object lends its flags to the dialog through the callback, so this class never
  // holds a copy of them.
  const auto changed =
      m_pOptions->Edit([this](std::vector<BYTE>* flags) { return m_services.RunOptionsDialog(flags); });
  // With no change nothing is saved or announced, and the costly reinitialisation is avoided.
  if (changed->empty()) return EMenuCommandResult::eReturnToMenu;
  // Saved before the notice goes out, so a listener that reads the stored options gets the new
  // ones.
  m_pOptions->Save();
  PublishOptionsChange(0, 0);
  return EMenuCommandResult::eReinitialiseInstallation;
}

// The steps must stay in this order: controls to manual, reconfiguration begun, setting written,
// modules made again.
EMenuCommandResult CConfigMenuCommands::SwitchTindrell(bool disable) {
  // The control modules are made again: nothing automatic may carry over into them.
  m_services.PutControlsToManual();
  m_services.BeginReconfiguration(2355);  // "Updating"
  // The stored setting is a negative one, true meaning off. It is written before the modules are
  // recreated, so that modules reading it as they start find the new value.
  WriteBool(ESection::eMachineApplication, regid::MachineApplication::DisableTindrell, disable);
  m_services.RecreateThreadedModules();
  return EMenuCommandResult::eReturnToMenu;
}
