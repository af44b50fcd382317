/*
 * Edits the tolerances behind the lightbar and on-grade displays, with soft keys that halve,
 * double or reset the value. The base class loads, validates and stores up to two scales, and
 * m_nEdited says which one the keys and Refresh act on. Each change of an edit leads to Refresh,
 * which works out the half and double values that the next key press uses and lets the two dialogs
 * redraw their texts. Throughout, 1e308 stands for "no value". OK validates the scale being
 * edited, stores the scales present and then announces one configuration change for them together.
 */
#include "Kelvor/dialogs/preferences/LightbarScalesDialog.h"

#include <cmath>
#include <memory>
#include <utility>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/SmartDialog.h"
#include "SharedLib/units/Utilities.h"
#include "devices/framework/Request.h"
#include "settings/dialog/RegistryDoubleEntry.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace preferences {

namespace {

// The edit's number as typed, not rounded.
constexpr double kNotRounded = 1e308;

constexpr UINT kLightbarRangeText = 28110;  // "The lightbar tolerance must be between %1 and %2."
constexpr UINT kGradeRangeText = 28111;     // "The on-grade tolerance must be between %1 and %2."
constexpr int kLightbarScalesChanged = 13;
constexpr int kGradeToleranceChanged = 17;
constexpr int kVerticalOption = 17, kHorizontalOption = 18;
constexpr DWORD kRequestTimeoutMs = 10000;
constexpr int kInternalPictureShift = 21;
// The lightbar row pictures, nearest row first, and the cut, on-grade and fill pictures.
constexpr UINT kRowBitmaps[6] = {416, 418, 422, 423, 424, 425};
constexpr UINT kCutBitmap = 243, kOnGradeBitmap = 241, kFillBitmap = 240;

// Null when there is no registry; the limit helpers below turn a null entry into 0.
CRegEntry<double>* Entry(const char* name) {
  CRegistry* registry = GetRegistry();
  return registry ? UI::registry_entry::FindDouble(registry->GetRootRegKey(), name) : nullptr;
}
// With 0 as the maximum, Refresh offers neither the half nor the double of a positive value.
double EntryMaximum(const char* name) {
  CRegEntry<double>* entry = Entry(name);
  return entry && entry->HasLimits() ? entry->GetMax() : 0;
}
double EntryMinimum(const char* name) {
  CRegEntry<double>* entry = Entry(name);
  return entry && entry->HasLimits() ? entry->GetMin() : 0;
}

void SetText(CWnd* dialog, int id, const std::string& text) { ::SetDlgItemText(dialog->m_hWnd, id, text.c_str()); }
void ShowControl(CWnd* dialog, int id, bool show) {
  if (HWND control = ::GetDlgItem(dialog->m_hWnd, id)) ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

}  // namespace

// Without a machine the machine facts keep their defaults. Without program options both functions
// stay empty, which the dialogs take as option on and soft key state 0.
SLightbarFacts ReadLightbarFacts() {
  SLightbarFacts facts;
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    // Both conditions must hold. The result selects the entry that the vertical scale edits and
    // the default that goes with it.
    facts.m_bVerticalIsGradeTolerance =
        machine->m_nCurrentMastMountingLocation == 4 && machine->m_nMachineType != eKWOBLTTT;
    facts.m_bHorizontalOffered = machine->m_bIs3DSystem;
    facts.m_bInternalLightbar = machine->m_bHasInternalLightbar;
  }
  if (GetProgramOperatorOptions()) {
    facts.m_optionEnabled = [](int option) { return IsOperatorOptionEnabledInList(option); };
    facts.m_softkeyState = [](int option) { return GetOperatorOptionSoftkeyStateInList(option); };
  }
  return facts;
}

CScaleDialogBase::CScaleDialogBase(UINT dialogId, int configurationChange, UINT rangeText, SLightbarFacts facts)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(dialogId, nullptr),
      m_facts(std::move(facts)),
      m_nConfigurationChange(configurationChange),
      m_nRangeText(rangeText) {
  const int units = GetDistanceUnits();
  SScale& vertical = m_scales[kVertical];
  vertical.m_szEntry = m_facts.m_bVerticalIsGradeTolerance ? "GradeToleranceThreshold" : "VerticalThreshold";
  vertical.m_dDefault = GetDefaultScaleLength(units, !m_facts.m_bVerticalIsGradeTolerance);
  SScale& horizontal = m_scales[kHorizontal];
  horizontal.m_szEntry = "HorizontalThreshold";
  horizontal.m_dDefault = GetDefaultScaleStep(units);
  // Asks m_facts, not the facts parameter, which has been moved from by now. An empty function
  // counts as enabled.
  const auto option = [this](int number) { return !m_facts.m_optionEnabled || m_facts.m_optionEnabled(number); };
  vertical.m_bOption = option(kVerticalOption);
  horizontal.m_bOption = option(kHorizontalOption);
  // Sets the formatter to the operator's distance units before the dialog formats a number with
  // it.
  m_formatter.UpdateFromDistanceUnits();
}

void CScaleDialogBase::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  // A scale that is not present has no control to attach. Its edit keeps a null window handle,
  // which the methods below test before they use it.
  for (SScale& scale : m_scales)
    if (scale.m_bPresent) DDX_Control(exchange, scale.m_nEditId, scale.m_edit);
}

std::string CScaleDialogBase::Format(double metres) const {
  // A scale of 1e308 means none is set: the number is then formatted unscaled instead of being
  // multiplied by it.
  const double scale = m_formatter.m_dScale == 1e308 ? 1.0 : m_formatter.m_dScale;
  return m_formatter.Format(metres * scale);
}

std::string CScaleDialogBase::UnitText() const {
  CDistanceUnitsDescriptor units;
  // Uses the formatter's own fine flag, so the label names the unit in which Format writes its
  // numbers.
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), m_formatter.m_bFine, &units);
  return units.m_strLabel;
}

// Returns the edit's number, or 1e308 for a scale that is absent or has no window yet. Callers
// compare with exactly 1e308 before they calculate.
double CScaleDialogBase::GetValue(int scale) const {
  const SScale& s = m_scales[scale];
  if (!s.m_bPresent || !s.m_edit.m_hWnd) return 1e308;
  return GetDoubleFromWindow(const_cast<CQM_Edit*>(&s.m_edit), &m_formatter.m_dScale, &kNotRounded);
}

void CScaleDialogBase::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  for (SScale& scale : m_scales) {
    if (!scale.m_bPresent) continue;
    // The stored value, clamped to the entry's limits and shown rounded to the display decimals.
    double value = UI::registry_entry::ReadOrZero(Entry(scale.m_szEntry));
    value = std::min(std::max(value, EntryMinimum(scale.m_szEntry)), EntryMaximum(scale.m_szEntry));
    SetDoubleToWindow(&scale.m_edit, value, m_formatter, &m_formatter.m_dScale, true);
    // Filling the edit is no change by the operator; a modified flag left on would make OnCancel
    // ask about an untouched dialog.
    scale.m_edit.SetModify(FALSE);
    scale.m_edit.EnableWindow(scale.m_bOption);
  }
  // Set last: filling the edits can send EN_CHANGE, and the base Refresh ignores those until both
  // scales are loaded.
  m_bInitialised = true;
}

// State 255 draws the caption in grey, other states in black. A missing key is skipped.
void CScaleDialogBase::SetCaption(int key, const std::string& caption, unsigned int state) {
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(key)) button->SetCaption(caption, state == 255 ? RGB(128, 128, 128) : 0);
}

void CScaleDialogBase::ShowPicture(int control, UINT bitmapId) {
  HWND item = ::GetDlgItem(m_hWnd, control);
  auto bitmap = std::make_unique<CQM_Bitmap>();
  if (!item || !bitmap->LoadBitmapById(bitmapId)) return;
  ::SendMessage(item, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap->m_hObject));
  // The picture control uses the bitmap without owning it, so the dialog keeps it in m_pictures
  // for as long as the control may draw it.
  m_pictures.push_back(std::move(bitmap));
}

// A value of 1e308 is ignored, so the half and double keys do nothing when Refresh found no value
// for them. Refresh follows at once, which lets a second press of Half halve again: 0.04, 0.02,
// 0.01.
void CScaleDialogBase::SetEditValue(int scale, double metres) {
  SScale& s = m_scales[scale];
  if (!s.m_bPresent || !s.m_edit.m_hWnd || metres == 1e308) return;
  SetDoubleToWindow(&s.m_edit, metres, m_formatter, &m_formatter.m_dScale, false);
  Refresh();
}

void CScaleDialogBase::SetCutFillTexts(int cut, int onGrade, int fill, double metres) {
  // Without a value the texts end after the ">" sign and carry no unit.
  const std::string value = metres == 1e308 ? std::string() : Format(metres) + " " + UnitText();
  SetText(this, cut, "Cut >" + value);
  SetText(this, onGrade, "On Grade");
  SetText(this, fill, "Fill >" + value);
}

void CScaleDialogBase::Refresh() {
  if (!m_bInitialised || m_nEdited < 0) return;
  const SScale& edited = m_scales[m_nEdited];
  const double v = GetValue(m_nEdited);
  const double maximum = EntryMaximum(edited.m_szEntry);
  // Half and double are dropped when they exceed the entry's maximum. With a maximum of 1.0 and
  // 0.6 in the edit, half is 0.3 and double, at 1.2, becomes 1e308.
  m_dHalf = v == 1e308 || 0.5 * v > maximum ? 1e308 : 0.5 * v;
  m_dDouble = v == 1e308 || 2 * v > maximum ? 1e308 : 2 * v;
}

// Needs m_nEdited to be a valid index, which SwitchScale checks before it calls. A scale without a
// window has nothing to refuse and passes.
bool CScaleDialogBase::ValidateEdited() {
  SScale& scale = m_scales[m_nEdited];
  if (!scale.m_bPresent || !scale.m_edit.m_hWnd) return true;
  const double minimum = EntryMinimum(scale.m_szEntry);
  const double maximum = EntryMaximum(scale.m_szEntry);
  return ValidateEditAgainstLimits(&scale.m_edit, m_nRangeText, &minimum, &maximum, &minimum, &maximum, m_formatter,
                                   false, false);
}

void CScaleDialogBase::OnOK() {
  // Checking one scale covers both: SwitchScale validates a scale before it lets the operator
  // leave it.
  if (!ValidateEdited()) return;
  bool stored = false;
  // Goes on after the first success, so each present scale is stored, while stored records whether
  // at least one was.
  for (SScale& scale : m_scales)
    if (scale.m_bPresent && scale.m_edit.m_hWnd &&
        StoreEditToRegEntry(&scale.m_edit, scale.m_szEntry, m_formatter, true))
      stored = true;
  // The announcement and the request come once, after both scales are in the registry, and not at
  // all when nothing was stored.
  if (stored) {
    PublishConfigurationChange(m_nConfigurationChange, 0);
    PublishRequest(new CRequest(kConfigurationRequestKind, 0, kRequestTimeoutMs));
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CScaleDialogBase::OnCancel() {
  bool modified = false;
  // Relies on the edits' modified flags, not on the values: typing a number and then typing the
  // old one back still leads to the question.
  for (SScale& scale : m_scales)
    modified = modified || (scale.m_bPresent && scale.m_edit.m_hWnd && scale.m_edit.GetModify());
  if (modified &&
      ShowMessageBoxStrings(UI::kAbandonChangesTitle, UI::kAbandonChangesText, UI::kAbandonChangesWhatToDo) != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CScaleDialogBase::SoftkeyReleased(int index) {
  if (index == kHalfKey) SetEditValue(m_nEdited, m_dHalf);
  if (index == kDoubleKey) SetEditValue(m_nEdited, m_dDouble);
  // The default belongs to the scale being edited and passes through SetEditValue like the other
  // two, so the half and double values follow it.
  if (index == kDefaultKey) SetEditValue(m_nEdited, m_scales[m_nEdited].m_dDefault);
}

BOOL CScaleDialogBase::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The notification code is in the high word of wParam. It is not checked which edit sent it,
  // since Refresh reads the edited scale itself.
  if (HIWORD(wParam) == EN_CHANGE) Refresh();
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCommand(wParam, lParam);
}

// ---- Lightbar scales --------------------------------------------------------------------------

CLightbarScalesDialog::CLightbarScalesDialog(SLightbarFacts facts)
    : CScaleDialogBase(kDialogId, kLightbarScalesChanged, kLightbarRangeText, std::move(facts)) {
  m_scales[kVertical].m_nEditId = kVerticalEdit;
  m_scales[kVertical].m_bPresent = true;
  m_scales[kHorizontal].m_nEditId = kHorizontalEdit;
  // Present even when it is not offered: the edit is still attached and loaded, but the cleared
  // option below keeps it disabled.
  m_scales[kHorizontal].m_bPresent = true;
  if (!m_scales[kHorizontal].m_bOption || !m_facts.m_bHorizontalOffered) m_scales[kHorizontal].m_bOption = false;
  // Starts with the vertical scale unless the horizontal one alone can be adjusted. With both
  // options off it is vertical again, shown but disabled.
  m_nEdited = m_scales[kVertical].m_bOption || !m_scales[kHorizontal].m_bOption ? kVertical : kHorizontal;
}

UINT CLightbarScalesDialog::GetRowPicture(int row, bool internalLightbar) {
  // The control box's pattern pictures: its table of six serves the external lightbar's six rows,
  // its table of four the internal lightbar's four. A row without one shows the plain row.
  const LONG id = GetLightbarScaleBitmapId(static_cast<DWORD>(row), !internalLightbar);
  // An id of 0 or less means that the control box has no picture for the row. A row outside 0 to 5
  // gives 0.
  if (id > 0) return static_cast<UINT>(id);
  return row >= 0 && row < 6 ? kRowBitmaps[row] : 0;
}

void CLightbarScalesDialog::OnAfterInit() {
  CScaleDialogBase::OnAfterInit();
  SetWindowText((std::string(m_facts.m_bInternalLightbar ? "Internal" : "External") + " Lightbar Scale").c_str());
  const std::string unit = UnitText();
  SetText(this, kUnit, unit);
  for (int id : kRowUnits) SetText(this, id, unit);
  SetText(this, kCutFillTitle, "Cut / Fill Text");
  for (int row = 0; row < 6; ++row) ShowPicture(kRowPictures[row], GetRowPicture(row, m_facts.m_bInternalLightbar));
  ShowPicture(kCutFillPictures[0], kCutBitmap);
  ShowPicture(kCutFillPictures[1], kOnGradeBitmap);
  ShowPicture(kCutFillPictures[2], kFillBitmap);
  if (m_facts.m_bInternalLightbar) {
    // Four rows: the last two go, the pictures of the others move right.
    for (int row = 4; row < 6; ++row)
      for (int id : {kRowPictures[row], kRowValues[row], kRowValues2[row], kRowUnits[row]})
        ShowControl(this, id, false);
    for (int row = 0; row < 4; ++row) {
      HWND picture = ::GetDlgItem(m_hWnd, kRowPictures[row]);
      // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's
      // client area, so both corners are converted before the shift to the right. Width and height
      // stay the same.
      RECT rect{};
      if (!picture || !::GetWindowRect(picture, &rect)) continue;
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
      ::MoveWindow(picture, rect.left + kInternalPictureShift, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   TRUE);
    }
  }
  if (m_facts.m_bHorizontalOffered) {
    SetCaption(0, "Vertical", 0);
    SetCaption(1, "Horizontal", 0);
  }
  ShowControl(this, kHorizontalEdit, false);
  ShowControl(this, kVerticalEdit, false);
  // With m_nEdited at -1, SwitchScale does not take the first scale for one already shown and
  // skips the validation and the option check, so a scale whose option is off can still be
  // displayed. Horizontal is first only when it is offered, so the call is not turned down.
  const int first = m_nEdited;
  m_nEdited = -1;
  SwitchScale(first);
}

// Makes a scale the edited one and returns whether it is edited afterwards. It refuses a
// horizontal scale that is not offered, a current value that fails validation and, once the dialog
// is set up, a scale whose option is off.
bool CLightbarScalesDialog::SwitchScale(int scale) {
  if (scale == kHorizontal && !m_facts.m_bHorizontalOffered) return false;
  if (m_nEdited == scale) return true;
  // Must run before m_nEdited changes, because ValidateEdited checks the scale that m_nEdited
  // names.
  if (m_nEdited >= 0 && !ValidateEdited()) return false;
  if (m_nEdited >= 0 && !m_scales[scale].m_bOption) return false;
  m_nEdited = scale;
  const bool vertical = scale == kVertical;
  ShowControl(this, kVerticalEdit, vertical);
  ShowControl(this, kHorizontalEdit, !vertical);
  // A disabled edit can't take the keyboard focus.
  if (m_scales[scale].m_bOption) ::SetFocus(m_scales[scale].m_edit.m_hWnd);
  SetText(this, kLabel, vertical ? "Vertical Tolerance" : "Horizontal Tolerance");
  // The cut, on-grade and fill items describe the vertical tolerance, so they are hidden for the
  // horizontal one.
  for (int id : {kCutFillTitle, kCut, kOnGrade, kFill, kCutFillPictures[0], kCutFillPictures[1], kCutFillPictures[2]})
    ShowControl(this, id, vertical);
  SetCaption(kDefaultKey, "Default\nSet " + Format(m_scales[scale].m_dDefault), 0);
  // The half and double values still belong to the scale just left until this recalculates them.
  Refresh();
  return true;
}

void CLightbarScalesDialog::SoftkeyReleased(int index) {
  if (index == 0) SwitchScale(kVertical);
  if (index == 1) SwitchScale(kHorizontal);
  // The base handles the remaining keys, working on whichever scale is now the edited one.
  CScaleDialogBase::SoftkeyReleased(index);
}

void CLightbarScalesDialog::Refresh() {
  // OnAfterInit sets m_nEdited to -1 for a moment, and it is used as an index below.
  if (m_nEdited < 0) return;
  CScaleDialogBase::Refresh();
  const double v = GetValue(m_nEdited);
  // Each row's text is its factor times the tolerance. For 0.02 m the external rows stand for
  // 0.01, 0.02, 0.03, 0.04, 0.08 and 0.16 m, the four internal ones for 0.02, 0.04, 0.08 and 0.16
  // m. Without a value the rows are blank.
  const auto row = [this, v](double factor) { return v == 1e308 ? std::string() : "<" + Format(factor * v); };
  const double external[6] = {0.5, 1, 1.5, 2, 4, 8};
  const double internal[4] = {1, 2, 4, 8};
  for (int i = 0; i < 6; ++i) {
    // Guards the internal table, which has four factors for a loop of six rows; the last two rows
    // get empty texts.
    const bool shown = !m_facts.m_bInternalLightbar || i < 4;
    const std::string text = shown ? row(m_facts.m_bInternalLightbar ? internal[i] : external[i]) : std::string();
    SetText(this, kRowValues[i], text);
    SetText(this, kRowValues2[i], text);
  }
  // The horizontal scale leaves these texts alone, as their controls are hidden then.
  if (m_nEdited == kVertical) SetCutFillTexts(kCut, kOnGrade, kFill, v);
  const int option = m_nEdited == kVertical ? kVerticalOption : kHorizontalOption;
  const bool offered = m_scales[m_nEdited].m_bOption;
  const unsigned int state = m_facts.m_softkeyState ? m_facts.m_softkeyState(option) : 0;
  // The key is blank when the option is off or Refresh found no value in range; otherwise it shows
  // the value that a press will set.
  SetCaption(kHalfKey, offered && m_dHalf != 1e308 ? "Half\nSet " + Format(m_dHalf) : std::string(), state);
  SetCaption(kDoubleKey, offered && m_dDouble != 1e308 ? "Double\nSet " + Format(m_dDouble) : std::string(), state);
}

// ---- On-grade tolerance -----------------------------------------------------------------------

CGradeToleranceDialog::CGradeToleranceDialog(SLightbarFacts facts)
    : CScaleDialogBase(kDialogId, kGradeToleranceChanged, kGradeRangeText, std::move(facts)) {
  m_scales[kVertical].m_nEditId = kEdit;
  m_scales[kVertical].m_bPresent = true;
  // Replaces the answer that the base constructor took from option 17, so this edit is enabled
  // whatever that option says.
  m_scales[kVertical].m_bOption = true;
}

void CGradeToleranceDialog::OnAfterInit() {
  CScaleDialogBase::OnAfterInit();
  SetWindowText("On-Grade Tolerance");
  ShowPicture(kCutPicture, kCutBitmap);
  ShowPicture(kOnGradePicture, kOnGradeBitmap);
  ShowPicture(kFillPicture, kFillBitmap);
  SetText(this, kUnit, UnitText());
  SetCaption(kDefaultKey, "Default\nSet " + Format(m_scales[kVertical].m_dDefault), 0);
  ::SetFocus(m_scales[kVertical].m_edit.m_hWnd);
  // Needed here because the base Refresh does nothing until the base OnAfterInit has set
  // m_bInitialised; this fills in the first texts and key captions.
  Refresh();
}

void CGradeToleranceDialog::Refresh() {
  // The base goes first, since the captions below show the m_dHalf and m_dDouble it works out.
  CScaleDialogBase::Refresh();
  SetCutFillTexts(kCut, kOnGrade, kFill, GetValue(kVertical));
  // State 0 is passed throughout, so these keys are not greyed by an operator option as those of
  // the lightbar dialog can be.
  SetCaption(kHalfKey, m_dHalf != 1e308 ? "Half\nSet " + Format(m_dHalf) : std::string(), 0);
  SetCaption(kDoubleKey, m_dDouble != 1e308 ? "Double\nSet " + Format(m_dDouble) : std::string(), 0);
}

}  // namespace preferences
