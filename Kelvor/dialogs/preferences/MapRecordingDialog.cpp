/*
 * Lets the operator choose what is mapped and set the values that belong to the chosen mode.
 * OnAfterInit reads the stored settings, lists the modes that the options and the machine allow,
 * and selects the stored one. A new selection arrives in OnNotify, which has RememberChoices save
 * the old mode's list boxes before Refresh shows the controls of the new mode; the order matters
 * because two modes share one list box. OnOK makes all its checks before its first write, then
 * stores what differs and announces it. OnCancel asks first when AnythingChanged finds an edit.
 */
#include "Kelvor/dialogs/preferences/MapRecordingDialog.h"

#include <cmath>
#include <string>
#include <utility>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/SmartDialog.h"
#include "SharedLib/units/Utilities.h"
#include "host/controls/Controls.h"
#include "settings/RegKey.h"
#include "settings/dialog/RegEntryTree.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace preferences {

namespace {

// The edit's number as typed, not rounded.
constexpr double kNotRounded = 1e308;

namespace C = regid::Coverage;
namespace Dim = regid::Dimensions;

constexpr UINT kLiftRangeText = 25;       // "Target lift thickness must be between %1 and %2."
constexpr UINT kRipperRangeText = 28112;  // "The ripped width must be between %1 and %2."
// This and the next two are kinds for PublishConfigurationChange: 1 goes out with an edited ripped
// width, 21 with a switch to the ripper mode, 27 with changed passes, target or lift thickness.
constexpr int kRipperWidthStored = 1;
constexpr int kRipperModeChosen = 21;
constexpr int kCoverageParametersChanged = 27;
// Decides both whether the Reset Map key is offered and whether its caption is grey.
constexpr int kResetMapOption = 129;

struct SMode {
  const char* m_szText;
  const char* m_szDescription;
  int m_nOption;
  UINT m_nBrandDescription = 0;  // the string the set-up may word its own way; 0: none
};
// The index is the mode number that is stored in TerrainRecordingMode and compared throughout the
// code, so rows must keep their places. The display order is set by kTreeOrder instead.
const SMode kModes[9] = {
    {"None", "Mapping is disabled.", 176},
    {"Coverage", "Map the number of passes made.", 25},
    {"Ripper", "Map the area covered by the ripper.", 26},
    {"Terrain", "Map the current elevations.", 28},
    {"Radio coverage", "Map the base radio coverage statistics.", 27},
    {"Cut/Fill", "Map the design cut/fill values.", 29},
    {"KZQ and coverage", "Map the KZQ and coverage statistics.", 153, 3243},
    {"Cut/Fill, KZQ and coverage", "Map the Cut/Fill, KZQ and coverage statistics.", 208, 5259},
    {"Record Points", "Record coordinates of measured points.", 210},
};
// Display order only: Radio coverage (4) is listed before Terrain (3), and the stored numbers are
// not affected.
constexpr int kTreeOrder[] = {0, 1, 2, 4, 3, 5, 6, 7, 8};

bool ShowsPasses(int mode) { return mode == 1 || mode == 6 || mode == 7; }
// Both modes also count as showing passes. Beyond that they bring in the target and lift controls,
// and OnOK stores TerrainRecordingOnStatus as false for them.
bool IsCompaction(int mode) { return mode == 6 || mode == 7; }

// Null when the section or the entry is missing, and also when the entry holds another type than
// T, because the cast then fails.
template <class T>
CRegEntry<T>* FindEntry(ESection section, const CRegEntryID& id) {
  CKelvorRegKey* key = GetSectionKey(section);
  return key ? dynamic_cast<CRegEntry<T>*>(key->FindEntry(id)) : nullptr;
}
// T must be the entry's own value type, BYTE for the passes and WORD for the target. With another
// type, no entry or no limits, the given low and high are returned.
template <class T>
std::pair<int, int> Limits(ESection section, const CRegEntryID& id, int low, int high) {
  CRegEntry<T>* entry = FindEntry<T>(section, id);
  if (!entry || !entry->HasLimits()) return {low, high};
  return {static_cast<int>(entry->GetMin()), static_cast<int>(entry->GetMax())};
}

// Replaces the first occurrence of each two-character mark and leaves a text without it unchanged:
// "between %1 and %2" with 1 and 20 becomes "between 1 and 20".
std::string WithLimits(std::string text, int low, int high) {
  const auto put = [&text](const char* mark, int value) {
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  };
  put("%1", low);
  put("%2", high);
  return text;
}

std::string EditText(const CQM_Edit& edit) {
  // Holds up to 79 characters and the terminator; a longer text is cut.
  char text[80] = {};
  ::GetWindowText(edit.m_hWnd, text, sizeof text);
  return text;
}
// The edit's number, or NaN when it is not one.
double EditNumber(const CQM_Edit& edit) {
  const std::string text = EditText(edit);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // An empty text needs its own test, since strtod then stops at the terminator just as it does
  // after a full number. Anything left over makes the result NaN, so "8x" is refused instead of
  // being read as 8.
  return text.empty() || (end && *end != '\0') ? NAN : value;
}

// The compaction value's texts in the set-up's wording (brand substitution), else the base text.
constexpr UINT kTargetLabelText = 5565;  // "Target KZQ:"
constexpr UINT kTargetRangeText = 3306;  // "Target KZQ value must be between %1 and %2."
// Id 0 skips the lookup. A string that is missing or empty also ends in the fallback, so the
// operator sees a text in each case.
std::string BrandText(UINT id, const char* fallback) {
  const std::string text = id ? LoadResourceStringOrEmpty(GetBrandStringId(id)) : std::string();
  return text.empty() ? fallback : text;
}

// A control that the dialog does not have is passed over.
void ShowControl(CWnd* dialog, int id, bool show) {
  if (HWND control = ::GetDlgItem(dialog->m_hWnd, id)) ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

}  // namespace

// A ripper needs both of its entries and a width other than 0.
bool HasRipper() {
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  if (!key || !key->FindEntry(Dim::RipperWidth) || !key->FindEntry(Dim::RipperBackFromBlade)) return false;
  return ReadDouble(ESection::eDimensions, Dim::RipperWidth) != 0;
}

SMapRecordingFacts ReadMapRecordingFacts() {
  SMapRecordingFacts facts;
  // Without operator options both callbacks stay empty, which the dialog takes as every option on
  // and no key greyed. The lambdas ask the list at each call, so they do not keep an old answer.
  if (GetProgramOperatorOptions()) {
    facts.m_optionEnabled = [](int option) { return IsOperatorOptionEnabledInList(option); };
    facts.m_softkeyState = [](int option) { return GetOperatorOptionSoftkeyStateInList(option); };
  }
  facts.m_bMastSensor1Or2 = IsGNSSMastSensorType(GetMastSensorType());
  facts.m_bRipperMapping = IsDozerFamily();
  return facts;
}

CCoverageDialog::CCoverageDialog(SMapRecordingFacts facts)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, nullptr), m_facts(std::move(facts)) {
  // Without a registry m_pLift stays null, so each use of it has to test it first.
  if (CRegistry* registry = GetRegistry())
    m_pLift = std::make_unique<UI::CCheckedLabelledDoubleEntry<CRegistry, CRegEntryID>>(
        kLiftRangeText, kLiftLabel, kLiftEdit, kLiftUnit, nullptr, 0xFFFF, *registry, C::MaxLiftThickness);
  m_formatter.UpdateFromDistanceUnits();
}

CCoverageDialog::~CCoverageDialog() = default;

void CCoverageDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kTree, m_tree);
  DDX_Control(exchange, kPassesEdit, m_passes);
  DDX_Control(exchange, kTargetEdit, m_target);
  DDX_Control(exchange, kRipperEdit, m_ripper);
  if (m_pLift) m_pLift->DoDataExchange(exchange);
}

int CCoverageDialog::Choice(int id) const {
  const LRESULT selected = ::SendDlgItemMessage(m_hWnd, id, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives a negative number when nothing is selected; that counts as the first line,
  // 0.
  return selected < 0 ? 0 : static_cast<int>(selected);
}

void CCoverageDialog::SetChoice(int id, int value) { ::SendDlgItemMessage(m_hWnd, id, LB_SETCURSEL, value, 0); }

void CCoverageDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_nStoredMode = ReadByte(ESection::eCoverage, C::TerrainRecordingMode);
  m_bHasRipper = HasRipper();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), m_formatter.m_bFine, &units);
  ::SetDlgItemText(m_hWnd, kRipperUnit, units.m_strLabel.c_str());
  // A stored width outside the entry's limits is shown at the nearest limit.
  if (m_bHasRipper) {
    double width = ReadDouble(ESection::eDimensions, Dim::RipperWidth);
    if (CRegEntry<double>* entry = FindEntry<double>(ESection::eDimensions, Dim::RipperWidth);
        entry && entry->HasLimits())
      width = std::min(std::max(width, entry->GetMin()), entry->GetMax());
    SetDoubleToWindow(&m_ripper, width, m_formatter, &m_formatter.m_dScale, true);
    // From here the modify flag stands for the operator's typing alone. OnOK writes the width only
    // when it is set, so opening the dialog does not store a width that was merely brought within
    // its limits.
    m_ripper.SetModify(FALSE);
  }
  m_strPassesShown = std::to_string(ReadByte(ESection::eCoverage, C::CoverageRequiredPasses));
  // The entry holds ten times the number shown: 950 appears as 95, and OnOK multiplies by ten
  // again. Both shown texts are kept so that AnythingChanged can compare them with what the edits
  // hold later.
  m_strTargetShown = std::to_string(ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ) / 10);
  m_passes.SetWindowText(m_strPassesShown.c_str());
  m_target.SetWindowText(m_strTargetShown.c_str());
  ::SetDlgItemText(m_hWnd, kTargetLabel, BrandText(kTargetLabelText, "Target KZQ:").c_str());
  m_passes.LimitText(8);
  m_target.LimitText(8);
  if (m_pLift) m_pLift->Initialise(this);

  const auto option = [this](int number) { return !m_facts.m_optionEnabled || m_facts.m_optionEnabled(number); };
  for (int mode : kTreeOrder) {
    // The stored mode is listed even when its option is off, so the current setting stays visible;
    // Record Points is the exception. The machine conditions for modes 2 and 4 below apply to the
    // stored mode as well.
    const bool chosen = option(kModes[mode].m_nOption) || (mode != kRecordPoints && mode == m_nStoredMode);
    bool listed = chosen;
    if (mode == 2) listed = m_bHasRipper && m_facts.m_bRipperMapping && chosen;
    if (mode == 4) listed = m_facts.m_bMastSensor1Or2 && chosen;
    if (!listed) continue;
    m_modes.push_back(mode);
    HTREEITEM item = m_tree.InsertItem(kModes[mode].m_szText, TVI_ROOT, TVI_LAST);
    // The item carries its mode number for OnNotify, and m_items leads back from the mode to the
    // item.
    m_tree.SetItemData(item, static_cast<DWORD_PTR>(mode));
    m_items[mode] = item;
  }
  // The line order gives the values: index 0 is false and 1 is true.
  for (int id : {kMinimumChoice, kMinimumChoice7}) {
    ::SendDlgItemMessage(m_hWnd, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("No"));
    ::SendDlgItemMessage(m_hWnd, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Yes"));
  }
  // The index of the line is the value stored in RecordedPointsDisplayMode, so the order must not
  // change.
  for (const char* text : {"No", "Points only", "Points and Names"})
    ::SendDlgItemMessage(m_hWnd, kPointsChoice, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  m_bTerrainMinimum = ReadBool(ESection::eCoverage, C::TerrainMapMinimumElevationOnly);
  m_bCutFillMinimum = ReadBool(ESection::eCoverage, C::CutFillMapMinimumElevationOnly);
  m_nPointsDisplay = ReadByte(ESection::eCoverage, C::RecordedPointsDisplayMode);
  // Set before the item is selected, so the notification from SelectItem finds no change of mode
  // and does not read list boxes that are not filled in yet. For the same reason Refresh has to be
  // called explicitly at the end.
  m_nMode = m_nStoredMode;
  m_bInitialised = true;
  // The stored mode may be missing from the tree, for example the ripper mode on a machine without
  // a ripper. It then stays the current mode, and OK does not rewrite it unless the operator picks
  // another.
  const auto stored = m_items.find(m_nStoredMode);
  if (stored != m_items.end()) m_tree.SelectItem(stored->second);
  m_tree.SetFocus();
  Refresh();
}

void CCoverageDialog::Refresh() {
  const int mode = m_nMode;
  ::SetDlgItemText(
      m_hWnd, kDescription,
      mode >= 0 && mode <= 8 ? BrandText(kModes[mode].m_nBrandDescription, kModes[mode].m_szDescription).c_str() : "");
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    // The toolkit passes on no key without a caption, so the options key carries one.
    if (auto button = keys->GetButton(kOptionsKey)) button->SetCaption("Options", 0);
    if (auto button = keys->GetButton(kResetKey)) {
      // The same condition as in SoftkeyReleased; the two must stay alike.
      const bool offered = mode != 0 && (!m_facts.m_optionEnabled || m_facts.m_optionEnabled(kResetMapOption));
      const unsigned int state = m_facts.m_softkeyState ? m_facts.m_softkeyState(kResetMapOption) : 0;
      button->SetCaption(offered ? "Reset Map" : "", state == 255 ? RGB(128, 128, 128) : 0);
    }
  }
  for (int id : {kPassesLabel, kPassesEdit}) ShowControl(this, id, ShowsPasses(mode));
  for (int id : {kTargetLabel, kTargetEdit}) ShowControl(this, id, IsCompaction(mode));
  if (m_pLift) m_pLift->Show(IsCompaction(mode));
  for (int id : {kRipperLabel, kRipperEdit, kRipperUnit}) ShowControl(this, id, mode == 2 && m_bHasRipper);
  for (int id : {kMinimumLabel, kMinimumChoice}) ShowControl(this, id, mode == 3 || mode == 5);
  for (int id : {kMinimumLabel7, kMinimumChoice7}) ShowControl(this, id, mode == 7);
  for (int id : {kPointsLabel, kPointsChoice}) ShowControl(this, id, mode == kRecordPoints);
  // Modes 3 and 5 share this list box but keep their answers in separate members. Modes 5 and 7 do
  // the opposite: two list boxes, one member.
  if (mode == 3) SetChoice(kMinimumChoice, m_bTerrainMinimum);
  if (mode == 5) SetChoice(kMinimumChoice, m_bCutFillMinimum);
  if (mode == 7) SetChoice(kMinimumChoice7, m_bCutFillMinimum);
  if (mode == kRecordPoints) SetChoice(kPointsChoice, m_nPointsDisplay);
  CRegistry* registry = GetRegistry();
  // The entry is searched by name through the whole tree. If it is missing or not a bool,
  // reporting counts as off and the warning shows.
  auto* reportingEntry = registry
                             ? dynamic_cast<CRegEntry<bool>*>(FindRegEntryInTree(
                                   registry->GetRootRegKey(), regid::Production::ProductionReportingStatus.m_pszName))
                             : nullptr;
  const bool reporting = reportingEntry && reportingEntry->GetValue();
  ShowControl(this, kWarning, mode != 0 && mode != kRecordPoints && !reporting);
}

// Reads the list boxes by m_nMode, so it must run before m_nMode changes; afterwards a shared list
// box would be credited to the wrong mode.
void CCoverageDialog::RememberChoices() {
  // The points display is held with the other choices: it is written on OK only.
  if (m_nMode == 3) m_bTerrainMinimum = Choice(kMinimumChoice) != 0;
  if (m_nMode == 5) m_bCutFillMinimum = Choice(kMinimumChoice) != 0;
  if (m_nMode == 7) m_bCutFillMinimum = Choice(kMinimumChoice7) != 0;
  if (m_nMode == kRecordPoints) m_nPointsDisplay = Choice(kPointsChoice);
}

bool CCoverageDialog::ValidateRipperWidth() {
  // Without a ripper the edit is hidden and was never filled, so there is nothing to check.
  if (!m_bHasRipper) return true;
  return ValidateEditAgainstRegEntry(&m_ripper, kRipperRangeText, GetSectionKey(ESection::eDimensions),
                                     Dim::RipperWidth, m_formatter, false);
}

// Relies on SelectItem sending TVN_SELCHANGED before it returns, so that OnNotify has already set
// m_nMode. False when the mode is not listed or when an invalid ripped width kept the ripper mode.
bool CCoverageDialog::HighlightMode(int mode) {
  const auto found = m_items.find(mode);
  if (found == m_items.end()) return false;
  m_tree.SelectItem(found->second);
  return m_nMode == mode;
}

BOOL CCoverageDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Notifications sent while the tree is being filled, or while the selection is being put back,
  // go to the base class.
  if (header && static_cast<int>(header->idFrom) == kTree && header->code == TVN_SELCHANGED && m_bInitialised &&
      !m_bReselecting) {
    HTREEITEM item = m_tree.GetSelectedItem();
    const int mode = item ? static_cast<int>(m_tree.GetItemData(item)) : m_nMode;
    if (mode != m_nMode) {
      RememberChoices();
      if (m_nMode == 2 && !ValidateRipperWidth()) {
        // The ripped width stays until it is valid: back to the ripper.
        m_bReselecting = true;
        // Selecting sends another notification while this one is still being handled, which is why
        // the flag is set around it. m_nMode has not changed yet, so the controls on show still
        // fit the ripper.
        m_tree.SelectItem(m_items[2]);
        m_bReselecting = false;
        return TRUE;
      }
      m_nMode = mode;
      Refresh();
    }
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnNotify(wParam, lParam, result);
}

// Reset is given the mode selected in the tree, which may not be stored yet. Either callback may
// be empty; its key then does nothing.
void CCoverageDialog::SoftkeyReleased(int index) {
  if (index == kOptionsKey && m_facts.m_openOptions) m_facts.m_openOptions();
  if (index == kResetKey && m_nMode != 0 && (!m_facts.m_optionEnabled || m_facts.m_optionEnabled(kResetMapOption)) &&
      m_facts.m_openReset)
    m_facts.m_openReset(m_nMode);
}

// Each refusal returns before the first write, so a rejected value leaves no setting half stored.
void CCoverageDialog::OnOK() {
  RememberChoices();
  const int mode = m_nMode;
  if (!ValidateRipperWidth()) return;
  const double passesNumber = EditNumber(m_passes);
  const double targetNumber = EditNumber(m_target);
  const auto passesLimits = Limits<BYTE>(ESection::eCoverage, C::CoverageRequiredPasses, 1, 20);
  const auto targetLimits = Limits<WORD>(ESection::eCoverage, C::CoverageTargetKZQ, 0, 1500);
  // Both are checked as read, before they are narrowed to their entries' widths.
  const long passes = std::isnan(passesNumber) ? -1 : std::lround(passesNumber);
  // NaN becomes -1, which lies below any limit of these unsigned entries and so ends in the range
  // message. The target is compared in tenths: 80.5 typed is 805.
  const long target = std::isnan(targetNumber) ? -1 : std::lround(targetNumber * 10);
  // Passes and target are checked in every mode, because they are also written in every mode.
  if (passes < passesLimits.first || passes > passesLimits.second) {
    ShowMessageBoxStrings(
        "Parameter Value Error",
        WithLimits("Required passes value must be between %1 and %2.", passesLimits.first, passesLimits.second),
        "Press OK to continue.");
    m_passes.SetFocus();
    return;
  }
  // The limits are in tenths too and are divided for the message: 0 and 1500 read as 0 and 150.
  if (target < targetLimits.first || target > targetLimits.second) {
    ShowMessageBoxStrings("Parameter Value Error",
                          WithLimits(BrandText(kTargetRangeText, "Target KZQ value must be between %1 and %2."),
                                     targetLimits.first / 10, targetLimits.second / 10),
                          "Press OK to continue.");
    m_target.SetFocus();
    return;
  }
  if (IsCompaction(mode) && m_pLift && !m_pLift->CanProceed()) return;

  bool stored = false;
  // Written in whatever mode is chosen, as long as the edit was touched.
  if (m_bHasRipper && m_ripper.GetModify()) {
    WriteDouble(ESection::eDimensions, Dim::RipperWidth,
                GetDoubleFromWindow(&m_ripper, &m_formatter.m_dScale, &kNotRounded), eLogIfChanged);
    PublishConfigurationChange(kRipperWidthStored, 0);
    stored = true;
  }
  if (mode != m_nStoredMode) {
    WriteByte(ESection::eCoverage, C::TerrainRecordingMode, static_cast<BYTE>(mode), eLogIfChanged);
    // True for each mode outside the compaction ones, None included.
    WriteBool(ESection::eCoverage, C::TerrainRecordingOnStatus, !IsCompaction(mode), eLogIfChanged);
    // The mode and this flag are stored before 21 goes out, so a listener that reads them back
    // finds the new values.
    if (mode == 2) {
      WriteBool(ESection::eCoverage, C::MappingBetweenVGPoints, false, eLogIfChanged);
      PublishConfigurationChange(kRipperModeChosen, 0);
    }
    stored = true;
  }
  bool parametersStored = false;
  if (passes != ReadByte(ESection::eCoverage, C::CoverageRequiredPasses)) {
    WriteByte(ESection::eCoverage, C::CoverageRequiredPasses, static_cast<BYTE>(passes), eLogIfChanged);
    parametersStored = true;
  }
  if (target != ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ)) {
    WriteUShort(ESection::eCoverage, C::CoverageTargetKZQ, static_cast<WORD>(target), eLogIfChanged);
    parametersStored = true;
  }
  stored = stored || parametersStored;
  // A points display picked before moving on to another mode is not stored.
  if (mode == kRecordPoints && m_nPointsDisplay != ReadByte(ESection::eCoverage, C::RecordedPointsDisplayMode)) {
    WriteByte(ESection::eCoverage, C::RecordedPointsDisplayMode, static_cast<BYTE>(m_nPointsDisplay), eLogIfChanged);
    stored = true;
  }
  // In a mode that the flag does not belong to, the entry goes back to its default. OK in Terrain,
  // for example, stores the terrain flag and resets the cut/fill one. A reset does not set stored,
  // so by itself it sends no notice to the device.
  const auto storeOrReset = [&stored](bool applies, const CRegEntryID& id, bool value) {
    if (applies) {
      if (value != ReadBool(ESection::eCoverage, id)) {
        WriteBool(ESection::eCoverage, id, value, eLogIfChanged);
        stored = true;
      }
    } else if (CKelvorRegKey* key = GetSectionKey(ESection::eCoverage)) {
      if (CRegEntryBase* entry = key->FindEntry(id)) entry->ResetToDefault();
    }
  };
  storeOrReset(mode == 5 || mode == 7, C::CutFillMapMinimumElevationOnly, m_bCutFillMinimum);
  storeOrReset(mode == 3, C::TerrainMapMinimumElevationOnly, m_bTerrainMinimum);
  // Comes after all the writes above, so the target read here is the new one.
  if (stored)
    NotifyDeviceConfigurationChange(static_cast<EDeviceConfigurationChangeEvent>(1),
                                    ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ));
  // Kind 27 goes out once at most, even when the lift and the other parameters have both changed.
  // The lift is applied before the announcement, and only in the compaction modes.
  if (IsCompaction(mode) && m_pLift && m_pLift->HasChanged()) {
    m_pLift->Apply();
    PublishConfigurationChange(kCoverageParametersChanged, 0);
  } else if (parametersStored) {
    PublishConfigurationChange(kCoverageParametersChanged, 0);
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

// Compares only what the chosen mode shows, so an edit in a control that is now hidden does not
// raise the question. Passes and target are compared as text: "03" in place of "3" counts as a
// change.
bool CCoverageDialog::AnythingChanged() {
  RememberChoices();
  const int mode = m_nMode;
  if (mode != m_nStoredMode) return true;
  if (ShowsPasses(mode) && EditText(m_passes) != m_strPassesShown) return true;
  if (IsCompaction(mode) && EditText(m_target) != m_strTargetShown) return true;
  if (mode == 2 && m_bHasRipper && m_ripper.GetModify()) return true;
  if (mode == kRecordPoints && m_nPointsDisplay != ReadByte(ESection::eCoverage, C::RecordedPointsDisplayMode))
    return true;
  if (mode == 3 && m_bTerrainMinimum != ReadBool(ESection::eCoverage, C::TerrainMapMinimumElevationOnly)) return true;
  if ((mode == 5 || mode == 7) && m_bCutFillMinimum != ReadBool(ESection::eCoverage, C::CutFillMapMinimumElevationOnly))
    return true;
  return IsCompaction(mode) && m_pLift && m_pLift->HasChanged();
}

void CCoverageDialog::OnCancel() {
  // The box appears only after a change, and any answer but OK keeps the dialog open with its
  // edits.
  if (AnythingChanged() &&
      ShowMessageBoxStrings(UI::kAbandonChangesTitle, UI::kAbandonChangesText, UI::kAbandonChangesWhatToDo) != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace preferences
