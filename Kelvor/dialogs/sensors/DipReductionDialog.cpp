/*
 * Builds a modal dialog from entries that each tie one control to one setting, here a yes/no
 * choice and a number. On opening, the entries fill their controls and remember what was stored or
 * shown; on OK, the ones that differ from that write their value. A step of the choice travels
 * from the labelled edit through its entry's callback to the dialog, which enables or disables the
 * number's edit. The settings key may be null, and the read helpers treat that like a missing
 * setting.
 */
#include "Kelvor/dialogs/sensors/DipReductionDialog.h"

#include <cstdio>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/registry/Registry.h"
#include "settings/schema/ControlsSection.h"

namespace sensors {

namespace {

constexpr UINT kNo = 20083;
constexpr UINT kYes = 20082;

// A null key or a missing entry reads as false, so the choice then opens on No.
bool ReadBoolOrFalse(CKelvorRegKey* key, const CRegEntryID& entry) {
  CRegEntry<bool>* value = key ? key->GetBoolEntry(entry) : nullptr;
  return value && value->GetValue();
}

CRegEntry<double>* DoubleEntry(CKelvorRegKey* key, const CRegEntryID& entry) {
  return key ? key->GetDoubleEntry(entry) : nullptr;
}

// The edit's scale: the value as stored, read unrounded.
constexpr double kNoScaling = 1.0;
constexpr double kUnrounded = 1e308;

}  // namespace

// ---- CLabelledEnumEditWithCallback ----

void CLabelledEnumEditWithCallback::Increment(int steps) {
  CLabelledEnumEdit::Increment(steps);
  // The base class steps first, so a callback that reads the value gets the new one.
  if (m_callback) m_callback();
}

void CLabelledEnumEditWithCallback::Decrement(int steps) {
  CLabelledEnumEdit::Decrement(steps);
  if (m_callback) m_callback();
}

// ---- CYesNoCalbackEntry ----

CYesNoCalbackEntry::CYesNoCalbackEntry(std::function<void(bool)> changed, int controlId, CKelvorRegKey* key,
                                       const CRegEntryID& entry)
    : m_changed(std::move(changed)), m_nControlId(controlId), m_pKey(key), m_entry(entry) {
  m_edit.m_bWrap = true;
}

void CYesNoCalbackEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_edit); }

void CYesNoCalbackEntry::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  m_bStored = ReadBoolOrFalse(m_pKey, m_entry);
  m_edit.SetLabels({{0, kNo}, {1, kYes}});
  m_edit.SetValue(m_bStored ? 1 : 0);
  m_edit.ShowValue();
  // The lambda holds this entry's address. It is kept by m_edit, a member of the same entry, so
  // the two end together.
  m_edit.SetCallback([this] {
    if (m_changed) m_changed(GetSelection());
  });
}

bool CYesNoCalbackEntry::HasChanged() { return GetSelection() != m_bStored; }

void CYesNoCalbackEntry::Apply() {
  if (HasChanged() && m_pKey) m_pKey->SetBool(m_entry, GetSelection(), eLogIfChanged);
}

void CYesNoCalbackEntry::Show(bool show) {
  if (m_edit.m_hWnd) m_edit.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Sets the value directly, not through Increment or Decrement, the overrides that run the
// callback. A caller that wants the threshold to follow must see to it, as SetDefaults does for
// Yes.
void CYesNoCalbackEntry::Select(bool yes) {
  m_edit.SetValue(yes ? 1 : 0);
  m_edit.ShowValue();
}

// ---- CDoubleEditEntry ----

CDoubleEditEntry::CDoubleEditEntry(CKelvorRegKey* key, const CRegEntryID& entry, UINT rangeTextId, int controlId)
    : m_pKey(key), m_entry(entry), m_nRangeTextId(rangeTextId), m_nControlId(controlId) {}

void CDoubleEditEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, m_nControlId, m_edit); }

// Without a window the text is empty; a longer text is cut at 63 characters.
std::string CDoubleEditEntry::Text() {
  if (!m_edit.m_hWnd) return std::string();
  char text[64] = {};
  m_edit.GetWindowText(text, sizeof text);
  return text;
}

void CDoubleEditEntry::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  CRegEntry<double>* value = DoubleEntry(m_pKey, m_entry);
  if (m_edit.m_hWnd && value) SetDoubleToWindow(&m_edit, value->GetValue(), m_formatter, &kNoScaling, true);
  // The baseline is read back from the window, not made from the number, so HasChanged compares
  // texts that went through the same control.
  m_strShown = Text();
}

// Compares text, not numbers: "6.0" in place of "6" counts as changed, while typing "6" again does
// not.
bool CDoubleEditEntry::HasChanged() { return Text() != m_strShown; }

bool CDoubleEditEntry::CanProceed() {
  CDialogDistanceValueScalerFormatter formatter;
  formatter.m_dScale = kNoScaling;
  formatter.m_nMaxDecimals = -1;
  if (ValidateEditAgainstRegEntry(&m_edit, m_nRangeTextId, m_pKey, m_entry, formatter, false)) return true;
  m_edit.SetFocus();
  return false;
}

void CDoubleEditEntry::Apply() {
  if (!HasChanged() || !m_pKey) return;
  const double value = GetDoubleFromWindow(&m_edit, &kNoScaling, &kUnrounded);
  // A result of 1e308, the number passed as kUnrounded, is kept out of the settings.
  if (value != 1e308) m_pKey->SetDouble(m_entry, value, eLogIfChanged);
}

void CDoubleEditEntry::SaveState() {
  m_strSaved = Text();
  m_bSavedModified = m_edit.m_hWnd && m_edit.GetModify();
}

void CDoubleEditEntry::RestoreState() {
  if (!m_edit.m_hWnd) return;
  m_edit.SetWindowText(m_strSaved.c_str());
  // Setting an edit's text clears its modify flag, so the saved flag must go back after the text.
  m_edit.SetModify(m_bSavedModified ? TRUE : FALSE);
}

void CDoubleEditEntry::Show(bool show) {
  if (m_edit.m_hWnd) m_edit.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Leaves m_strShown alone, so the new text counts as a change: with 6 stored and 4.4 shown here,
// Apply stores 4.4.
void CDoubleEditEntry::ShowValue(double value) {
  if (m_edit.m_hWnd) SetDoubleToWindow(&m_edit, value, m_formatter, &kNoScaling, false);
}

// ---- CStaticTextReplace ----

void CStaticTextReplace::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  CWnd* control = dialog ? dialog->GetDlgItem(m_nControlId) : nullptr;
  if (!control) return;
  char text[512] = {};
  control->GetWindowText(text, sizeof text);
  std::string shown = text;
  char number[32];
  std::snprintf(number, sizeof number, "%g", m_dValue);
  // Each search resumes one character past the last hit. The "%g" output holds no "%", so inserted
  // text is not matched again and the loop ends. With 4.4, "than %1 degrees" becomes "than 4.4
  // degrees".
  for (size_t at = shown.find("%1"); at != std::string::npos; at = shown.find("%1", at + 1))
    shown.replace(at, 2, number);
  control->SetWindowText(shown.c_str());
}

// ---- CDipReductionDialogImpl ----

CDipReductionDialogImpl::CDipReductionDialogImpl(CKelvorRegKey* controls)
    : UI::CStandaloneDialog(kDialogId), m_pControls(controls) {
  auto choice = std::make_unique<CYesNoCalbackEntry>([this](bool yes) { EnableThreshold(yes); }, kChoice, controls,
                                                     regid::Controls::BladeSlopeDipReduction);
  // The plain pointer is taken before the move empties the unique_ptr; AddEntry receives the
  // ownership.
  m_pChoice = choice.get();
  AddEntry(std::move(choice));
  auto threshold = std::make_unique<CDoubleEditEntry>(controls, regid::Controls::HighRotationDipReductionThreshold,
                                                      kRangeText, kThreshold);
  m_pThreshold = threshold.get();
  AddEntry(std::move(threshold));
  CRegEntry<double>* stored = DoubleEntry(controls, regid::Controls::HighRotationDipReductionThreshold);
  AddEntry(std::make_unique<CStaticTextReplace>(kExplanation, stored ? stored->GetDefault() : 4.4));
  // Five blanks put the next softkey at index 5, the F6 key.
  AddBlankSoftkeys(5);
  AddSoftkey(UI::MakeFunctorSoftkey(
      LoadResourceStringOrEmpty(kDefaultsCaption), [this] { SetDefaults(); }, 0));
}

CDipReductionDialogImpl::~CDipReductionDialogImpl() = default;

void CDipReductionDialogImpl::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  // Filling the choice's edit does not run the change callback, so the threshold's first state is
  // set here from the stored value.
  EnableThreshold(ReadBoolOrFalse(m_pControls, regid::Controls::BladeSlopeDipReduction));
}

void CDipReductionDialogImpl::EnableThreshold(bool enable) {
  if (CWnd* edit = GetDlgItem(kThreshold)) edit->EnableWindow(enable ? TRUE : FALSE);
}

void CDipReductionDialogImpl::SetDefaults() {
  if (CRegEntry<double>* threshold = DoubleEntry(m_pControls, regid::Controls::HighRotationDipReductionThreshold))
    m_pThreshold->ShowValue(threshold->GetDefault());
  CRegEntry<bool>* choice = m_pControls ? m_pControls->GetBoolEntry(regid::Controls::BladeSlopeDipReduction) : nullptr;
  const bool yes = choice && choice->GetDefault();
  m_pChoice->Select(yes);
  if (yes) EnableThreshold(true);
}

// Without a registry the dialog still opens, on a null key: the choice shows No, the threshold
// edit is not filled, and Apply writes nothing.
INT_PTR RunDipReductionDialog() {
  CRegistry* registry = GetRegistry();
  CDipReductionDialogImpl dialog(registry ? registry->GetControlsRegKey() : nullptr);
  return dialog.DoModal();
}

}  // namespace sensors
