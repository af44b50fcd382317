/*
 * Runs the modal dialogs that edit one stored offset each (vertical, horizontal, slope or mold
 * pitch) and the list that opens them. RunOffsetDialog takes a row of kRows and builds an edit
 * box, a sign label, a value entry and the soft keys around one shared COffsetValue. Typed text
 * reaches that value through COffsetDialog::WindowProc, key presses through SetValue or
 * ToggleSign, and the value then redraws the label and, where asked, the edit. While a dialog is
 * open the number is held in display units or percent; Apply turns it back into metres or an angle
 * and writes it to its key.
 */
#include "Kavren/setup/OffsetDialogs.h"

#include <cmath>
#include <cstdio>

#include "Kavren/messages/LatestValues.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "host/mfc/Dialog.h"
#include "settings/dialog/PublishOnceOnChange.h"

namespace setup {

namespace {

constexpr double kLimitMetres = 300;
constexpr double kSlopeLimitPercent = 100;  // the slope of 45 degrees
constexpr int kSlopeDecimals = 1;
constexpr double kSlopeStep = 0.1;
constexpr int kInches = 5;
constexpr UINT kRangeTitle = 20300, kRangeText = 4190, kContinue = 20509;
constexpr int kHorizontalOffsetChanged = 2, kUnitsChanged = 15, kVerticalOffsetChanged = 18;

using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

std::string Format(double value, int decimals) {
  char text[64];
  // A negative count of decimals is treated as none.
  std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, value);
  return text;
}

// A caption that is passed in wins over the amount. Otherwise 0.1 at one decimal gives "+ 0.1",
// while -0.1 gives "-0.1", as the minus sign comes from the number format itself.
std::string IncrCaption(double increment, int decimals, const std::string& caption) {
  if (!caption.empty()) return caption;
  const std::string amount = Format(increment, decimals);
  return increment > 0 ? "+ " + amount : amount;
}

CDistanceUnitsDescriptor Units(int kind) {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(kind, true, &units);
  return units;
}

bool IsImperial(int kind) { return Units(kind).m_bImperial; }

std::shared_ptr<UI::CSomethingChanged> Publisher(int code) {
  return std::make_shared<UI::CPublishOnceOnChange<CChange>>(static_cast<EConfigurationChange>(code), 0u);
}

}  // namespace

// ---- COffsetDialog ----

COffsetDialog::COffsetDialog(int changeCode) : UI::CStandaloneDialog(kDialogId, Publisher(changeCode)) {}

void COffsetDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  if (kavren::GetPavingKeys().MachineType.GetValue() == kavren::ePaver)
    if (HWND note = ::GetDlgItem(m_hWnd, kNote)) ::ShowWindow(note, SW_HIDE);
}

LRESULT COffsetDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Setting the edit from code raises EN_CHANGE as well, so messages that arrive while ShowValue
  // is writing are not taken as typing. m_pValue is null until RunOffsetDialog has set it.
  if (message == WM_COMMAND && LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_CHANGE && m_pValue &&
      !m_pValue->GetEdit().IsWriting()) {
    const double typed = GetDlgItemDouble(this, kEdit, 4);
    // kNone here means the text did not read as a number. The last good value is kept, and
    // CanProceed refuses to go on until SetValue or ToggleSign clears the mark. Numbers go in with
    // rewrite false, so the text is not replaced under the user's cursor.
    if (typed == COffsetValue::kNone)
      m_pValue->SetTypedInvalid();
    else
      m_pValue->SetValue(typed, false);
    return 0;
  }
  return UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
}

// ---- COffsetEditEntry ----

void COffsetEditEntry::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, COffsetDialog::kEdit, m_edit); }

void COffsetEditEntry::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  if (m_edit.m_hWnd) m_edit.SetCharacterClasses(m_bSigned ? kSignedDecimal : kUnsignedDecimal);
}

// Writes the number, then reads the text back so that m_strShown holds exactly what the control
// displays. The caret goes to the end with nothing selected, and the edit is marked as modified
// although the program wrote the text. Without a dialog or a value it does nothing.
void COffsetEditEntry::ShowValue(double value) {
  CWnd* dialog = GetDialog();
  if (!dialog || value == COffsetValue::kNone) return;
  // EN_CHANGE is sent while the text is being set, so the flag has to span the whole call;
  // otherwise WindowProc would take the rounded text for new input.
  m_bWriting = true;
  SetDlgItemDouble(value, dialog, COffsetDialog::kEdit, m_nDecimals);
  m_bWriting = false;
  char text[64] = {};
  ::GetDlgItemText(dialog->m_hWnd, COffsetDialog::kEdit, text, sizeof text);
  m_strShown = text;
  if (HWND edit = ::GetDlgItem(dialog->m_hWnd, COffsetDialog::kEdit)) {
    const LPARAM end = static_cast<LPARAM>(m_strShown.size());
    ::SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    ::SendMessage(edit, EM_SETMODIFY, TRUE, 0);
  }
}

// ---- labels ----

const std::string& COffsetLabelEntry::Pick(double value, int sign) const {
  // Anything within 1e-9 of zero shows the zero text, whatever the sign. The sign is a separate
  // argument because value may be a bare magnitude: 2.5 with sign -1 picks the negative text.
  if (std::fabs(value) < 1e-9) return m_strZero;
  return sign > 0 ? m_strPositive : m_strNegative;
}

void COffsetLabelEntry::UpdateText(double value, int sign) {
  if (CWnd* dialog = GetDialog()) ::SetDlgItemText(dialog->m_hWnd, COffsetDialog::kSign, Pick(value, sign).c_str());
}

void CIconOffsetLabelEntry::DoDataExchange(CDataExchange* exchange) {
  DDX_Control(exchange, COffsetDialog::kSign, m_icon);
}

// The picked string is an icon code here, set as the control's text; the control is then
// invalidated so that it repaints with the new icon.
void CIconOffsetLabelEntry::UpdateText(double value, int sign) {
  if (!m_icon.m_hWnd) return;
  m_icon.SetWindowText(Pick(value, sign).c_str());
  m_icon.Invalidate();
}

// ---- COffsetValue ----

COffsetValue::COffsetValue(store::CKeyID<double> key, int decimals, double limit, bool isSigned, COffsetEditEntry& edit,
                           COffsetLabelEntry& label)
    : m_key(key), m_nDecimals(decimals), m_dLimit(limit), m_bSigned(isSigned), m_edit(edit), m_label(label) {}

// Clamps to the range, rounds to the shown decimals and stores the result only if it differs. An
// unsigned value has zero as its lower limit, so stepping 0 by -0.1 clamps back to 0 and changes
// nothing. With rewrite false the edit keeps its text and only the label follows.
void COffsetValue::SetValue(double value, bool rewrite) {
  m_bTypedInvalid = false;
  const double lower = m_bSigned ? -m_dLimit : 0;
  double x = value < lower ? lower : (value > m_dLimit ? m_dLimit : value);
  // The clamp has already removed negative numbers, so this matters only for a minus zero, which
  // becomes plain zero.
  if (!m_bSigned) x = std::fabs(x);
  x = RoundToDecimalPlaces(x, m_nDecimals);
  // Differences below 1e-9 are floating-point noise and must not mark the value as modified. kNone
  // is excluded because it is a marker, not a number to measure from, so the first real entry is
  // stored.
  if (m_dValue != kNone && std::fabs(x - m_dValue) < 1e-9) return;
  m_dValue = x;
  m_bModified = true;
  // An unsigned value keeps the sign set by Load or ToggleSign, so going from 2.0 to 1.5 stays on
  // the chosen side.
  if (m_bSigned) m_nSign = x > 0 ? 1 : (x < 0 ? -1 : 0);
  if (rewrite) m_edit.ShowValue(m_dValue);
  m_label.UpdateText(m_dValue, m_nSign);
}

// A signed value is negated together with its sign. For a magnitude only m_nSign flips: 2.5 still
// reads 2.5, the label changes side, and Apply later stores the negative. The range is symmetric,
// so negating a value inside it needs no clamp.
void COffsetValue::ToggleSign() {
  if (m_bSigned) m_dValue = -m_dValue;
  m_nSign = -m_nSign;
  m_bModified = true;
  m_bTypedInvalid = false;
  m_edit.ShowValue(m_dValue);
  m_label.UpdateText(m_dValue, m_nSign);
}

// Takes over a stored value already converted to display units, without rounding or clamping it
// and without marking it as modified. An unsigned -3.2 becomes magnitude 3.2 with sign -1. Zero
// gets sign 1, so the sign key has something to flip. With kNone the edit and label are left
// untouched.
void COffsetValue::Load(double displayValue) {
  m_dValue = displayValue;
  if (m_dValue == kNone) return;
  m_nSign = m_dValue < 0 ? -1 : 1;
  if (!m_bSigned) m_dValue = std::fabs(m_dValue);
  m_edit.ShowValue(m_dValue);
  m_label.UpdateText(m_dValue, m_nSign);
}

// Refuses while the typed text is not a number, and names the permitted range in the units and
// decimals currently shown.
bool COffsetValue::CanProceed() {
  if (!m_bTypedInvalid) return true;
  // The edit shows what was typed; nothing is applied until it reads as a number.
  const std::string lower = Format(m_bSigned ? -m_dLimit : 0, m_nDecimals);
  const std::string upper = Format(m_dLimit, m_nDecimals);
  ShowMessageBox(kRangeTitle, kRangeText, kContinue, lower.c_str(), upper.c_str());
  return false;
}

CDistanceOffsetValue::CDistanceOffsetValue(store::CKeyID<double> key, const CDistanceUnitsDescriptor& units,
                                           double limitMetres, bool isSigned, COffsetEditEntry& edit,
                                           COffsetLabelEntry& label)
    : COffsetValue(key, units.m_nDecimals, limitMetres * units.m_dFactor, isSigned, edit, label),
      m_units(units),
      m_dLimitMetres(limitMetres) {}

void CDistanceOffsetValue::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  const double stored = m_key.GetValue();
  // kNone has to pass through unscaled, because a scaled marker would no longer compare equal to
  // kNone and would be shown as a number.
  Load(stored == kNone ? kNone : stored * m_units.m_dFactor);
}

// Divides by the unit factor to get metres and puts the separate sign back on a magnitude: 250
// with sign -1 and a factor of 100 is stored as -2.5. If there is no value, the key is not
// written.
void CDistanceOffsetValue::Apply() {
  if (m_dValue == kNone) return;
  double metres = m_dValue / m_units.m_dFactor;
  if (!m_bSigned && m_nSign < 0) metres = -metres;
  store::CChangeSet changes;
  m_key.SetValue(metres, &changes);
}

// Converts the value through metres, so the old factor must still be in m_units when it is read;
// m_units is therefore replaced last. The limit is recomputed from m_dLimitMetres, not from the
// previous limit, so repeated switches add no error. Nothing is redrawn here; ApplyUnit does that.
void CDistanceOffsetValue::SetUnits(const CDistanceUnitsDescriptor& units) {
  if (m_dValue != kNone) m_dValue = units.m_dFactor * (m_dValue / m_units.m_dFactor);
  m_dLimit = units.m_dFactor * m_dLimitMetres;
  m_nDecimals = units.m_nDecimals;
  m_units = units;
}

CAngleOffsetValue::CAngleOffsetValue(store::CKeyID<double> key, COffsetEditEntry& edit, COffsetLabelEntry& label)
    : COffsetValue(key, kSlopeDecimals, kSlopeLimitPercent, false, edit, label), m_scaler(1, false) {}

void CAngleOffsetValue::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  const double stored = m_key.GetValue();
  // The key holds a signed angle and the dialog shows a slope in percent; Load splits the result
  // into magnitude and sign.
  Load(stored == kNone ? kNone : m_scaler.AngleToSlope(stored));
}

void CAngleOffsetValue::Apply() {
  if (m_dValue == kNone) return;
  // m_dValue is a magnitude, so it is converted first and the sign is applied to the resulting
  // angle.
  const double angle = m_scaler.SlopeToAngle(m_dValue) * (m_nSign < 0 ? -1 : 1);
  store::CChangeSet changes;
  m_key.SetValue(angle, &changes);
}

// ---- soft keys ----

CIncrSoftkeyEntry::CIncrSoftkeyEntry(COffsetValue& value, double increment, int decimals, std::string caption)
    : UI::CSoftkeyEntry(IncrCaption(increment, decimals, caption), 0, 0),
      m_value(value),
      m_dIncrement(increment),
      m_nDecimals(decimals),
      m_strCaption(std::move(caption)) {}

std::string CIncrSoftkeyEntry::BuildCaption() const { return IncrCaption(m_dIncrement, m_nDecimals, m_strCaption); }

void CIncrSoftkeyEntry::SetIncrement(double increment, int decimals) {
  m_dIncrement = increment;
  m_nDecimals = decimals;
  // The new step is kept even if there is no button yet to recaption.
  if (GetButton()) GetButton()->SetCaption(BuildCaption(), 0);
}

void CIncrSoftkeyEntry::Released(CWnd&) {
  // Without a value there is nothing to step from, and adding to the marker would produce a
  // meaningless number.
  if (m_value.GetValue() == COffsetValue::kNone) return;
  // A magnitude steps by its own sign: "-" towards zero, never across it.
  m_value.SetValue(m_value.GetValue() + m_dIncrement, true);
}

CSetZeroSoftkeyEntry::CSetZeroSoftkeyEntry(COffsetValue& value, int decimals)
    : UI::CSoftkeyEntry(TextWith(20285, Format(0, decimals)), 0, 0), m_value(value), m_nDecimals(decimals) {}

std::string CSetZeroSoftkeyEntry::BuildCaption() const { return TextWith(20285, Format(0, m_nDecimals)); }

// Unlike the step and sign keys this one also works when there is no value yet, and so gives the
// user a starting point.
void CSetZeroSoftkeyEntry::Released(CWnd&) { m_value.SetValue(0, true); }

void CToggleSignSoftkeyEntry::Released(CWnd&) {
  if (m_value.GetValue() != COffsetValue::kNone) m_value.ToggleSign();
}

// ---- feet and inches ----

CImperialOffsetUnitEntry::CImperialOffsetUnitEntry(int baseKind, bool startInInches, CDistanceOffsetValue& value,
                                                   CIncrSoftkeyEntry& up, CIncrSoftkeyEntry& down,
                                                   CSetZeroSoftkeyEntry& zero)
    : m_base(Units(baseKind)),
      m_current(startInInches ? Units(kInches) : m_base),
      m_bInitialInches(startInInches),
      m_value(value),
      m_up(up),
      m_down(down),
      m_zero(zero) {}

// Changes m_current only; ApplyUnit must follow to carry the new unit to the value, the keys and
// the screen.
void CImperialOffsetUnitEntry::ToggleUnit() {
  // Feet go to inches and inches back to the base unit; a base of inches or tenths of feet has
  // only the one unit, so the key leaves it.
  if (m_base.m_nKind != 0 && m_base.m_nKind != 2) return;
  m_current = m_current.m_nKind == kInches ? m_base : Units(kInches);
}

// Pushes m_current into everything that depends on the unit. The value is converted first, and the
// edit gets its decimals before ShowValue formats with them.
void CImperialOffsetUnitEntry::ApplyUnit() {
  m_value.SetUnits(m_current);
  m_value.GetEdit().SetDecimals(m_current.m_nDecimals);
  m_up.SetIncrement(m_current.m_dStep, m_current.m_nDecimals);
  m_down.SetIncrement(-m_current.m_dStep, m_current.m_nDecimals);
  m_zero.SetDecimals(m_current.m_nDecimals);
  if (m_zero.GetButton()) m_zero.GetButton()->SetCaption(m_zero.BuildCaption(), 0);
  if (m_value.GetValue() != COffsetValue::kNone) {
    // Clamps and rounds the converted value to the new unit's decimals. SetValue returns early if
    // rounding changes nothing, so the edit is redrawn by a separate ShowValue call.
    m_value.SetValue(m_value.GetValue(), false);
    m_value.GetEdit().ShowValue(m_value.GetValue());
  }
  if (CWnd* dialog = GetDialog()) ::SetDlgItemText(dialog->m_hWnd, COffsetDialog::kUnit, m_current.m_strLabel.c_str());
}

// Compares with the unit at opening, so switching to inches and back counts as no change.
bool CImperialOffsetUnitEntry::HasChanged() { return m_bInitialInches != (m_current.m_nKind == kInches); }

void CImperialOffsetUnitEntry::Apply() {
  if (!HasChanged()) return;
  {
    // The inner block ends the change set's life before the configuration change is published.
    store::CChangeSet changes;
    kavren::GetPavingKeys().UnitsDistanceImperialOffsetInches.SetValue(m_current.m_nKind == kInches, &changes);
  }
  PublishConfigurationChange(kUnitsChanged, 0);
}

CToggleImperialUnitSoftkeyEntry::CToggleImperialUnitSoftkeyEntry(CImperialOffsetUnitEntry& unit)
    : UI::CSoftkeyEntry(TextWith(20127, unit.GetCurrent().m_strLabel), 0, 0), m_unit(unit) {}

std::string CToggleImperialUnitSoftkeyEntry::BuildCaption() const {
  return TextWith(20127, m_unit.GetCurrent().m_strLabel);
}

// The order matters: the caption is built from the current unit, so it must come after the toggle.
void CToggleImperialUnitSoftkeyEntry::Released(CWnd&) {
  m_unit.ToggleUnit();
  m_unit.ApplyUnit();
  if (GetButton()) GetButton()->SetCaption(BuildCaption(), 0);
}

// ---- the four dialogs ----

namespace {

// The values index kRows, so both must keep the same order.
enum EOffsetKind { eVertical, eHorizontal, eSlope, eMoldPitch };

struct SOffsetRow {
  UINT m_nCaption;
  int m_nChangeCode;
  UINT m_anLabels[3];  // zero, positive, negative (strings; 0 with icon codes)
  const char* m_aszIcons[3];
  // nullptr selects Text(20286) in RunOffsetDialog; any other pointer is used as the caption as it
  // stands.
  const char* m_szSignCaption;
  UINT m_nSignPicture;
};

const SOffsetRow kRows[] = {
    {20288, kVerticalOffsetChanged, {199, 4, 54}, {}, "", 20610},
    {20289, kHorizontalOffsetChanged, {199, 380, 379}, {}, nullptr, 0},
    {260, kVerticalOffsetChanged, {}, {"%level", "%grade/", "%grade\\"}, "", 20411},
    {385, kVerticalOffsetChanged, {}, {"%pitchlevel", "%pitch+", "%pitch-"}, "", 20480},
};

// Builds the entries and soft keys for one kind of offset and returns the result of DoModal. The
// kind decides the units, the label type and whether the number itself carries the sign.
INT_PTR RunOffsetDialog(EOffsetKind kind) {
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  const SOffsetRow& row = kRows[kind];
  COffsetDialog dialog(row.m_nChangeCode);
  const bool distance = kind == eVertical || kind == eHorizontal;
  const int baseKind = keys.UnitsDistance.GetValue();
  // Only the vertical offset can switch between feet and inches; a horizontal offset stays in the
  // base unit even when that is imperial.
  const bool imperial = kind == eVertical && IsImperial(baseKind);
  const bool inches = imperial && keys.UnitsDistanceImperialOffsetInches.GetValue();
  const CDistanceUnitsDescriptor units = Units(inches ? kInches : baseKind);
  const int decimals = distance ? units.m_nDecimals : kSlopeDecimals;
  // The other three kinds edit a magnitude and keep the side in m_nSign.
  const bool isSigned = kind == eVertical;

  auto edit = std::make_unique<COffsetEditEntry>(decimals, isSigned);
  std::unique_ptr<COffsetLabelEntry> label;
  if (distance)
    label =
        std::make_unique<COffsetLabelEntry>(Text(row.m_anLabels[0]), Text(row.m_anLabels[1]), Text(row.m_anLabels[2]));
  else
    label = std::make_unique<CIconOffsetLabelEntry>(row.m_aszIcons[0], row.m_aszIcons[1], row.m_aszIcons[2]);
  static const store::CKeyID<double> kNoKey;
  const store::CKeyID<double>* key = &kNoKey;
  switch (kind) {
    case eVertical: key = &keys.VertOffset; break;
    case eHorizontal: key = &keys.HorzOffset; break;
    case eSlope: key = &keys.SlopeOffset; break;
    case eMoldPitch: key = &keys.PitchOffset; break;
  }
  std::unique_ptr<COffsetValue> value;
  if (distance)
    value = std::make_unique<CDistanceOffsetValue>(*key, units, kLimitMetres, isSigned, *edit, *label);
  else
    value = std::make_unique<CAngleOffsetValue>(*key, *edit, *label);
  // The soft keys need the value after its unique_ptr has been moved into the dialog. Moving the
  // pointer leaves the object where it is, so this reference and m_pValue stay valid as long as
  // the dialog owns it.
  COffsetValue& valueRef = *value;
  dialog.m_pValue = value.get();

  dialog.AddEntry(std::make_unique<UI::CSetCaption>(row.m_nCaption));
  dialog.AddEntry(std::make_unique<UI::CSetControlText>(COffsetDialog::kUnit, distance ? units.m_strLabel : "%"));
  // The edit and label draw nothing until they have their dialog or control, so they are added
  // ahead of the value, whose Load writes to both.
  dialog.AddEntry(std::move(edit));
  dialog.AddEntry(std::move(label));
  dialog.AddEntry(std::move(value));

  const double step = distance ? units.m_dStep : kSlopeStep;
  auto up = std::make_unique<CIncrSoftkeyEntry>(valueRef, step, decimals);
  auto down = std::make_unique<CIncrSoftkeyEntry>(valueRef, -step, decimals);
  auto zero = std::make_unique<CSetZeroSoftkeyEntry>(valueRef, decimals);

  CImperialOffsetUnitEntry* unitRef = nullptr;
  if (imperial) {
    // The cast holds because imperial implies eVertical, which always builds a
    // CDistanceOffsetValue. The three keys are passed by reference here, before their pointers are
    // moved into the dialog below.
    auto unit = std::make_unique<CImperialOffsetUnitEntry>(
        baseKind, inches, static_cast<CDistanceOffsetValue&>(valueRef), *up, *down, *zero);
    unitRef = unit.get();
    dialog.AddEntry(std::move(unit));
  }

  if (unitRef) {
    dialog.AddSoftkey(std::make_unique<CToggleImperialUnitSoftkeyEntry>(*unitRef));
  } else {
    // A blank takes the place of the unit key so that the keys after it keep their positions.
    dialog.AddBlankSoftkeys(1);
  }
  dialog.AddBlankSoftkeys(1);
  const std::string signCaption = row.m_szSignCaption ? row.m_szSignCaption : Text(20286);
  dialog.AddSoftkey(std::make_unique<CToggleSignSoftkeyEntry>(valueRef, signCaption, row.m_nSignPicture));
  dialog.AddSoftkey(std::move(up));
  dialog.AddSoftkey(std::move(down));
  dialog.AddSoftkey(std::move(zero));

  // On a paver the first key of the horizontal dialog moves the offset by half the screed width.
  // That position is blank until now, as the unit key exists only for the vertical offset. A width
  // of 5 with a factor of 1 gives a step of 2.5.
  if (kind == eHorizontal && keys.MachineType.GetValue() == kavren::ePaver) {
    const double width = keys.PaverScreedWidth.GetValue();
    if (width != COffsetValue::kNone) {
      dialog.ReplaceSoftkey(
          0, std::make_unique<CIncrSoftkeyEntry>(valueRef, width / 2 * units.m_dFactor, decimals, "+ " + Text(72)));
    }
  }
  return dialog.DoModal();
}

// Lists offsets by caption id and opens the dialog for the selected one. Each id put in the list
// needs a case in OnOK, or choosing it does nothing.
class COffsetSelectionDlg : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 53;
  static constexpr int kList = 133;

  COffsetSelectionDlg(std::vector<UINT> items, int initial) : UI::CStandaloneDialog(kDialogId) {
    AddEntry(std::make_unique<UI::CSetCaption>(386));
    auto list = std::make_unique<UI::CFreeListBoxEntry>(kList, std::move(items), initial, false, true);
    // The dialog's entry list owns the list box entry; m_pList only observes it.
    m_pList = list.get();
    AddEntry(std::move(list));
    AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
  }

  // The base OnOK is not called, so this handler does not itself close the list and control comes
  // back to it after an offset dialog ends.
  void OnOK() override {
    CListBox& box = m_pList->GetListBox();
    // A missing window and an empty selection both give a negative index, and OK then does
    // nothing.
    const int selected = box.m_hWnd ? box.GetCurSel() : -1;
    if (selected < 0) return;
    switch (static_cast<UINT>(box.GetItemData(selected))) {
      case 20288: ShowVerticalOffsetDialog(); break;
      case 20289: ShowHorizontalOffsetDialog(); break;
      case 260: ShowSlopeOffsetDialog(); break;
      case 385: ShowMoldPitchOffsetDialog(); break;
      default: break;
    }
  }

 private:
  UI::CFreeListBoxEntry* m_pList = nullptr;
};

}  // namespace

INT_PTR ShowVerticalOffsetDialog() { return RunOffsetDialog(eVertical); }
INT_PTR ShowHorizontalOffsetDialog() { return RunOffsetDialog(eHorizontal); }
INT_PTR ShowSlopeOffsetDialog() { return RunOffsetDialog(eSlope); }
INT_PTR ShowMoldPitchOffsetDialog() { return RunOffsetDialog(eMoldPitch); }

// Kerb and gutter machines get all four offsets with horizontal preselected. Others get vertical,
// plus horizontal when the latest guidance line qualifies. The initial id must be one of the
// listed items.
void DisplayOffsetSelectionDialog() {
  std::vector<UINT> items;
  int initial = 20288;
  if (kavren::GetPavingKeys().MachineType.GetValue() == kavren::eKerbAndGutterMachine) {
    items = {20289, 20288, 260, 385};
    initial = 20289;
  } else {
    items = {20288};
    const std::shared_ptr<const CGuidableLine> line = KeepLatestMessage::GetLatest<CGuidableLine>(0).Get();
    // There may be no line at all, so the pointer is tested first; a placeholder line does not
    // count either.
    if (line && !line->IsPlaceholder() && (line->GetLineKind() == 0 || line->GetLineKind() == 3))
      items.push_back(20289);
  }
  COffsetSelectionDlg dialog(std::move(items), initial);
  dialog.DoModal();
}

}  // namespace setup
