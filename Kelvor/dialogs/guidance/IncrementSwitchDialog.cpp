/*
 * Builds the increment switch dialog from a set of machine facts: the constructor picks one or two
 * rows, gives each a checked edit entry bound to its setting, and hides the second row's controls
 * when one row is enough. AddRow ties each row to a focus callback, and OnCommand drives these
 * callbacks from the edits' focus notifications, so the default soft key follows the focus. The
 * dialog owns the entries and keeps plain pointers to the two value entries, through which
 * PreTranslateMessage finds a slope row. The rows share one change callback, which publishes the
 * configuration change.
 */
#include "Kelvor/dialogs/guidance/IncrementSwitchDialog.h"

#include <cmath>
#include <utility>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SwitchWiring.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/units/Utilities.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace guidance {

namespace {

constexpr UINT kRangeText = 1265;  // "The increment must be between %1 and %2."
constexpr UINT kDefaultCaption = 20310;
constexpr int kGuidanceSettingsChanged = 18;

using CStoreDistance = UI::CDistanceEditEntry<store::CAppSettings, store::CKeyID<double>>;
using CRegistryDistance = UI::CDistanceEditEntry<CRegistry, CRegEntryID>;
using CStoreSlope = UI::CSlopeEditEntry<store::CAppSettings, store::CKeyID<double>>;

// A distance in metres as the display distance unit shows it.
std::string DistanceText(double metres) {
  CDialogDistanceValueScalerFormatter formatter;
  formatter.UpdateFromDistanceUnits();
  // A scale of 1e308 means that no scale is set, so metres are then shown as they are; multiplying
  // by it would give a useless number.
  return formatter.Format(metres * (formatter.m_dScale == 1e308 ? 1.0 : formatter.m_dScale));
}

// One step of the display unit: 0.01 m, or 0.05 in either kind of feet.
double DistanceStep(int units) { return units == eMetres ? 0.01 : 0.05 / 3.2808333333; }

}  // namespace

SIncrementSwitchMachine ReadIncrementSwitchMachine() {
  SIncrementSwitchMachine m;
  m.m_bDozer = IsDozerFamily();
  m.m_bNoMastSensor = GetMastSensorType() == eNoMastSensor;
  m.m_bHorizontalOffsetMachine = IsHorizontalOffsetIncrementMachine();
  m.m_bCrossSlopeMachine = !IsUsingBladeCrossSlopeSensor();
  const CVerticalGuidanceSettings guidance;
  // Either method brings in a cross slope target, so one of the two is enough for the slope row.
  m.m_bSlopeMethodPossible = guidance.IsVerticalGuidanceMethodOffered(7) || guidance.IsVerticalGuidanceMethodOffered(8);
  m.m_bLiftAndSlopeMethod = guidance.GetVerticalGuidanceMethod() == 8;
  m.m_nDistanceUnits = GetDistanceUnits();
  m.m_nCrossSlopeUnits = ReadDisplayUnitsKey("Display.Units.Crossfall", 1);
  return m;
}

void CChangeVerticalOffsetAdjustmentDialog::CConfigurationChange::Changed() {
  PublishConfigurationChange(kGuidanceSettingsChanged, 0);
}

// Soft key 6 while a row's edit has the focus.
class CChangeVerticalOffsetAdjustmentDialog::CIncrementValueFocus : public UI::CFocusCallback {
 public:
  // The default text is copied into the callback, because the string passed to AddRow is a
  // temporary that is gone once the constructor moves on.
  CIncrementValueFocus(CChangeVerticalOffsetAdjustmentDialog& dialog, int editId, std::string defaultText)
      : m_dialog(dialog), m_nEditId(editId), m_strDefault(std::move(defaultText)) {}
  void FocusGained() override { m_dialog.ShowDefaultKey(m_nEditId, m_strDefault); }
  void FocusLost() override { m_dialog.BlankDefaultKey(); }

 private:
  CChangeVerticalOffsetAdjustmentDialog& m_dialog;
  int m_nEditId;
  std::string m_strDefault;
};

class CChangeVerticalOffsetAdjustmentDialog::CSetIncrementDefault : public UI::CSoftkeyEntry {
 public:
  CSetIncrementDefault(int editId, const std::string& text)
      : UI::CSoftkeyEntry(LoadResourceStringOrEmpty(kDefaultCaption) + "\n" + text, 0, 0),
        m_nEditId(editId),
        m_strText(text) {}
  void Released(CWnd& dialog) override {
    // Text set by the program does not count as typing, so the modify flag is set by hand;
    // otherwise the new text would look like an untouched edit.
    if (HWND edit = ::GetDlgItem(dialog.m_hWnd, m_nEditId)) {
      ::SetWindowText(edit, m_strText.c_str());
      ::SendMessage(edit, EM_SETMODIFY, TRUE, 0);
    }
  }

 private:
  int m_nEditId;
  std::string m_strText;
};

CChangeVerticalOffsetAdjustmentDialog::CChangeVerticalOffsetAdjustmentDialog(const SIncrementSwitchMachine& machine)
    : UI::CStandaloneDialog(kDialogId), m_pChange(std::make_shared<CConfigurationChange>()) {
  const bool horizontal = machine.m_bHorizontalOffsetMachine;
  // A horizontal-offset machine gets neither of the other rows, and a dozer without a mast sensor
  // has no vertical offset row.
  const bool showVertical = !((machine.m_bDozer && machine.m_bNoMastSensor) || horizontal);
  const bool showSlope = machine.m_bSlopeMethodPossible && !horizontal;
  AddEntry(std::make_unique<UI::CSetCaption>(std::string("Increment Switch Adjustment")));
  AddBlankSoftkeys(6);
  const CVerticalGuidanceKeys& keys = GetVerticalGuidanceKeys();
  store::CAppSettings& settings = store::GetAppSettings();
  if (showVertical) {
    AddRow(0, 1270, 1275,
           std::make_unique<CStoreDistance>(kFirstEdit, kFirstUnit, settings, keys.VerticalOffsetAdjustmentEntry, true,
                                            true, kRangeText, nullptr, m_pChange),
           DistanceText(DistanceStep(machine.m_nDistanceUnits)));
  }
  if (showSlope) {
    // The slope row moves up when there is no vertical row: a dozer without a mast sensor gets it
    // as row 0, with the first edit and unit controls.
    const int row = showVertical ? 1 : 0;
    const int units = machine.m_nCrossSlopeUnits;
    const Formatters::Slope formatter(static_cast<ESlopeUnits>(units));
    // A dozer in the lift and slope method is offered 0 as its default; in other cases it is the
    // display step of the cross slope unit.
    const double step = machine.m_bDozer && machine.m_bLiftAndSlopeMethod ? 0 : GetSlopeResolution(units);
    AddRow(row, machine.m_bCrossSlopeMachine ? 1271 : 3094, machine.m_bCrossSlopeMachine ? 1276 : 3092,
           std::make_unique<CStoreSlope>(
               row == 0 ? kFirstEdit : kSecondEdit, row == 0 ? kFirstUnit : kSecondUnit, settings,
               machine.m_bDozer ? keys.TargetCrossSlopeAdjustmentDozer : keys.TargetCrossSlopeAdjustmentGrader, units,
               true, true, kRangeText, nullptr, m_pChange),
           formatter.Format(step));
  }
  if (horizontal) {
    // This value lives in the registry, not in the settings store, hence the other entry type. Its
    // default is 0.1 m in whatever distance unit is displayed.
    AddRow(0, 5418, 5419,
           std::make_unique<CRegistryDistance>(kFirstEdit, kFirstUnit, *GetRegistry(),
                                               regid::CommonApplication::HOffsetAdjustment, true, true, kRangeText,
                                               nullptr, m_pChange),
           DistanceText(0.1));
  }
  // Exactly one of the two flags set means a single row. The horizontal machine has both flags
  // false, so the comparison alone would miss it.
  if (showSlope != showVertical || horizontal)
    for (int id : {kSecondEdit, kSecondUnit, kSecondLabel, kSecondDescription})
      AddEntry(std::make_unique<UI::CHideControl>(id));
}

// Defined here because the header only declares CIncrementValueFocus, and the unique pointers to
// it need the complete class to delete it.
CChangeVerticalOffsetAdjustmentDialog::~CChangeVerticalOffsetAdjustmentDialog() = default;

void CChangeVerticalOffsetAdjustmentDialog::AddRow(int row, UINT description, UINT label,
                                                   std::unique_ptr<UI::CDoubleEntryBase> entry,
                                                   const std::string& defaultText) {
  AddEntry(std::make_unique<UI::CSetControlText>(row == 0 ? kFirstDescription : kSecondDescription, description));
  AddEntry(std::make_unique<UI::CSetControlText>(row == 0 ? kFirstLabel : kSecondLabel, label));
  m_pFocus[row] = std::make_unique<CIncrementValueFocus>(*this, row == 0 ? kFirstEdit : kSecondEdit, defaultText);
  // The raw pointer is taken before the move below, which leaves the unique pointer empty. It
  // stays usable only as long as the dialog keeps the entry.
  m_pEntries[row] = entry.get();
  AddEntry(std::move(entry));
}

BOOL CChangeVerticalOffsetAdjustmentDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // When the focus goes from one edit to the other, the kill notification comes before the set
  // notification, so the key is blanked first and then shows the new row's default. The base class
  // still gets both.
  if ((code == EN_SETFOCUS || code == EN_KILLFOCUS) && (id == kFirstEdit || id == kSecondEdit)) {
    const int row = id == kFirstEdit ? 0 : 1;
    // A row that was not added has no callback, so its notifications pass straight through.
    if (m_pFocus[row]) {
      if (code == EN_SETFOCUS)
        m_pFocus[row]->FocusGained();
      else
        m_pFocus[row]->FocusLost();
    }
  }
  return UI::CStandaloneDialog::OnCommand(wParam, lParam);
}

BOOL CChangeVerticalOffsetAdjustmentDialog::PreTranslateMessage(MSG* message) {
  // A slope row in a ratio unit sees each typed character before its edit does.
  if (message->message == WM_CHAR)
    for (UI::CDoubleEntryBase* entry : m_pEntries)
      if (auto* slope = dynamic_cast<CStoreSlope*>(entry); slope && slope->GetEdit().m_hWnd == message->hwnd)
        slope->OnCharacter(static_cast<UINT>(message->wParam));
  return UI::CStandaloneDialog::PreTranslateMessage(message);
}

// Each call installs a new key entry bound to the given edit, so a press writes into the row that
// last gained the focus.
void CChangeVerticalOffsetAdjustmentDialog::ShowDefaultKey(int editId, const std::string& text) {
  SetSoftkey(kDefaultKey, std::make_unique<CSetIncrementDefault>(editId, text));
}

void CChangeVerticalOffsetAdjustmentDialog::BlankDefaultKey() { SetBlankSoftkey(kDefaultKey); }

}  // namespace guidance
