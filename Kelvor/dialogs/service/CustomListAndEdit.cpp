/*
 * Lets the user change a column of values through one shared edit field and keeps each change in
 * its row until Apply puts the changed ones into a change set. Rows have to be added and the
 * controls bound before Initialise, which attaches the list and opens the first editable row. From
 * then on a move goes through CommitEdit, which parses the field back into the selected row, and
 * only then through Select and ShowEditor, which refill the field for the new row. FormatValue and
 * ReadValue convert between stored values and the text in display units. A refused text keeps the
 * selection where it is.
 */
#include "Kelvor/dialogs/service/CustomListAndEdit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "host/controls/Controls.h"

namespace UI {

namespace {

int RowStyle(int kind) {
  if (kind == CCustomListAndEdit::kHeading) return CCustomListMastPositionsItem::kHeading;
  return kind == CCustomListAndEdit::kShownOnly ? CCustomListMastPositionsItem::kValueAt60
                                                : CCustomListMastPositionsItem::kValueAt80;
}

// Halves go up, also below zero: with 0 decimals 2.5 becomes 3 and -2.5 becomes -2.
double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::floor(value * scale + 0.5) / scale;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The whole text as a number (blanks around it allowed); no value when it is empty or anything
// else follows.
double ParseNumber(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (end == start) return CCustomListAndEdit::kNoValue;
  while (*end == ' ') ++end;
  // strtod stops at the first character it can't use, so "12.5 x" is refused here, not read as
  // 12.5. The finite test refuses "inf", "nan" and numbers too large for a double.
  if (*end != '\0' || !std::isfinite(value)) return CCustomListAndEdit::kNoValue;
  return value;
}

// Replaces the first occurrence only; a text without the placeholder stays as it is.
void Replace(std::string* text, const std::string& placeholder, const std::string& with) {
  const size_t at = text->find(placeholder);
  if (at != std::string::npos) text->replace(at, placeholder.size(), with);
}

// One class serves both directions. It keeps a reference to the owner, so the owner must outlive
// the soft key.
class CMoveSoftkey : public CSoftkeyEntry {
 public:
  CMoveSoftkey(UINT bitmap, CCustomListAndEdit& owner, bool down)
      : CSoftkeyEntry(std::string(), bitmap, 0), m_owner(owner), m_bDown(down) {}
  void Pressed(CWnd& /*dialog*/) override { m_bDown ? m_owner.Down() : m_owner.Up(); }

 private:
  CCustomListAndEdit& m_owner;
  bool m_bDown;
};

}  // namespace

// The base is built first and copies label and value, which are moved into the members only
// afterwards. m_dCurrent reads through m_pSetting because the setting parameter is already empty
// by then, so m_pSetting must stay declared before it.
CCustomListAndEdit::CListItem::CListItem(std::string label, std::string value, int kind,
                                         std::unique_ptr<CCheckedSetting> setting, UINT errorTextId)
    : CCustomListMastPositionsItem(RowStyle(kind), label, value, 0),
      m_strLabel(std::move(label)),
      m_strValueText(std::move(value)),
      m_pSetting(std::move(setting)),
      m_nKind(kind),
      m_dCurrent(m_pSetting ? m_pSetting->Get() : kNoValue),
      m_dOpening(m_dCurrent),
      m_nErrorTextId(errorTextId) {}

// The opening value is left alone: HasChanged and Apply find changed rows by comparing the two.
void CCustomListAndEdit::CListItem::SetValue(double value, std::string text) {
  m_dCurrent = value;
  m_strValueText = text;
  SetValueText(std::move(text));
}

CCustomListAndEdit::CCustomListAndEdit(int listId, int editId, int labelId, int unitId, int distanceUnitKind,
                                       int slopeUnitKind)
    : m_nListId(listId),
      m_nEditId(editId),
      m_nLabelId(labelId),
      m_nUnitId(unitId),
      m_slopeScaler(slopeUnitKind, false),
      m_invertedSlopeScaler(slopeUnitKind, true) {
  // Done here and not in Initialise, which already expects to find the list control created.
  RegisterCustomListWindowClass();
  MakeDistanceUnitsDescriptor(distanceUnitKind, false, &m_distance);
  MakeSlopeUnitsDescriptor(slopeUnitKind, false, 0, &m_slope);
}

CCustomListAndEdit::~CCustomListAndEdit() = default;

std::string CCustomListAndEdit::FormatValue(int kind, double value) const {
  if (value == kNoValue || !std::isfinite(value)) return std::string();
  switch (kind) {
    case kDistance:
    // With a factor of 1000 and 1 decimal, a stored 1.23456 is shown as "1234.6".
    case kDistanceAlt: return Fixed(value * m_distance.m_dFactor, m_distance.m_nDecimals);
    case kNumber: return m_numberFormatter.Format(value);
    case kSlope: return Fixed(m_slopeScaler.AngleToSlope(value), 1);
    case kSlopeInverted: return Fixed(m_invertedSlopeScaler.AngleToSlope(value), 1);
    default: return std::string();
  }
}

double CCustomListAndEdit::ReadValue(int kind, const std::string& text) const {
  const double number = ParseNumber(text);
  if (number == kNoValue) return kNoValue;
  // A zero factor counts as 1, so that the divisions below stay defined.
  const double factor = m_distance.m_dFactor != 0 ? m_distance.m_dFactor : 1;
  switch (kind) {
    case kDistance:
    // Rounded in the display unit first, then converted: with a factor of 1000 and 1 decimal,
    // "1234.56" becomes 1234.6 and is stored as 1.2346.
    case kDistanceAlt: return RoundTo(number, m_distance.m_nDecimals) / factor;
    case kNumber: return RoundTo(number, 10) / factor;
    case kSlope: return m_slopeScaler.SlopeToAngle(RoundTo(number, m_slope.m_nDecimals));
    case kSlopeInverted: return m_invertedSlopeScaler.SlopeToAngle(RoundTo(number, m_slope.m_nDecimals));
    default: return kNoValue;
  }
}

std::string CCustomListAndEdit::UnitText(int kind) const {
  switch (kind) {
    case kDistance:
    case kDistanceAlt: return m_distance.m_strLabel;
    case kSlope:
    case kSlopeInverted: return m_slope.m_strLabel;
    default: return std::string();
  }
}

std::string CCustomListAndEdit::RowText(int kind, double value) const {
  const std::string text = FormatValue(kind, value);
  const std::string unit = UnitText(kind);
  // A row without a value stays blank and doesn't show a unit on its own.
  return text.empty() || unit.empty() ? text : text + " " + unit;
}

void CCustomListAndEdit::AddRow(const std::string& label, std::unique_ptr<CCheckedSetting> setting, int kind,
                                UINT errorTextId) {
  // Read before the setting is moved into the row, after which this pointer is empty.
  const double value = setting ? setting->Get() : kNoValue;
  auto row = std::make_unique<CListItem>(label, RowText(kind, value), kind, std::move(setting), errorTextId);
  // The list takes ownership on the next line, so the plain pointer is kept first. Both grow
  // together here, which makes an index into m_rows also the item index in the list.
  m_rows.push_back(row.get());
  m_list.AddItem(std::move(row));
}

std::unique_ptr<CSoftkeyEntry> CCustomListAndEdit::MakeUpSoftkey() {
  return std::make_unique<CMoveSoftkey>(kUpBitmap, *this, false);
}

std::unique_ptr<CSoftkeyEntry> CCustomListAndEdit::MakeDownSoftkey() {
  return std::make_unique<CMoveSoftkey>(kDownBitmap, *this, true);
}

void CCustomListAndEdit::DoDataExchange(CDataExchange* exchange) {
  DDX_Control(exchange, m_nEditId, m_edit);
  DDX_Control(exchange, m_nLabelId, m_label);
  if (m_nUnitId) DDX_Control(exchange, m_nUnitId, m_unit);
}

void CCustomListAndEdit::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  HWND list = ::GetDlgItem(dialog->m_hWnd, m_nListId);
  if (!list) return;
  m_list.Attach(list);
  if (m_edit.m_hWnd) m_edit.SetCharacterClasses(0x68);
  if (m_rows.empty()) {
    ShowEditor();
    return;
  }
  Select(0);
  if (!m_rows[0]->IsEditable()) {
    // The commit inside passes at once on a row that isn't editable, so this just goes on to the
    // first editable row.
    Down();
  } else {
    ShowEditor();
    m_list.SetFirstVisible(0);
  }
}

// Stores the index even when it is out of range, which leaves no row selected. Called again with
// the current index, it scrolls that row back into view. The edit field isn't touched; that is
// ShowEditor's part.
void CCustomListAndEdit::Select(int index) {
  for (int i = 0; i < GetRowCount(); ++i)
    if (m_rows[static_cast<size_t>(i)]->IsSelected()) {
      m_rows[static_cast<size_t>(i)]->SetSelected(false);
      m_list.InvalidateItem(i);
    }
  m_nSelected = index;
  if (index < 0 || index >= GetRowCount()) return;
  m_rows[static_cast<size_t>(index)]->SetSelected(true);
  m_list.InvalidateItem(index);
  m_list.EnsureVisible(index);
}

void CCustomListAndEdit::ShowEditor() {
  const CListItem* row = m_nSelected >= 0 && m_nSelected < GetRowCount() ? GetRow(m_nSelected) : nullptr;
  const bool editable = row && row->IsEditable();
  const auto show = [&](CWnd& control) {
    if (control.m_hWnd) ::ShowWindow(control.m_hWnd, editable ? SW_SHOW : SW_HIDE);
  };
  show(m_edit);
  show(m_label);
  show(m_unit);
  if (!editable) return;
  ::SetWindowText(m_label.m_hWnd, (row->GetLabel() + ":").c_str());
  if (m_unit.m_hWnd) ::SetWindowText(m_unit.m_hWnd, UnitText(row->GetKind()).c_str());
  m_edit.SetCharacterClasses(row->GetKind() == kDistanceAlt ? 0x48 : 0x68);
  // Kept as the baseline by which CommitEdit tells an edit from an untouched field.
  m_strShown = FormatValue(row->GetKind(), row->GetValue());
  m_edit.SetText(m_strShown);
  m_edit.SetModify(FALSE);
  m_edit.SetFocus();
  const int length = m_edit.GetWindowTextLength();
  m_edit.SetSel(length, length);
}

// Select comes first because ShowEditor takes its row from m_nSelected.
void CCustomListAndEdit::MoveTo(int index) {
  Select(index);
  ShowEditor();
}

// Returns false only for a refused text; with no editable row selected there is nothing to take,
// and that counts as success.
bool CCustomListAndEdit::CommitEdit(bool quiet) {
  if (m_nSelected < 0 || m_nSelected >= GetRowCount() || !m_edit.m_hWnd) return true;
  CListItem* row = GetRow(m_nSelected);
  if (!row->IsEditable()) return true;
  char text[256] = {};
  ::GetWindowText(m_edit.m_hWnd, text, sizeof text);
  // The text as shown is no edit: the shown value is rounded, and taking it back would change
  // the stored one.
  if (m_strShown == text) return true;
  const double value = ReadValue(row->GetKind(), text);
  // An unreadable text reaches IsValid as kNoValue, so a setting must refuse that value. A row
  // without a setting accepts any number that can be read.
  const bool valid = row->GetSetting() ? row->GetSetting()->IsValid(value) : value != kNoValue;
  if (!valid) {
    if (!quiet) {
      // An empty or unreadable field keeps the focus without a word; a number the setting
      // refuses names the limits.
      if (row->GetErrorTextId() != 0 && row->GetSetting() && value != kNoValue) {
        const CSettingObjectBase<double>::CLimits limits = row->GetSetting()->GetLimits();
        std::string message = LoadResourceStringOrEmpty(row->GetErrorTextId());
        // The limits are formatted like the row's value, so the message gives them in the unit the
        // user types in.
        Replace(&message, "%1", FormatValue(row->GetKind(), limits.m_min));
        Replace(&message, "%2", FormatValue(row->GetKind(), limits.m_max));
        ShowMessageBoxStrings("Parameter Value Error", message.c_str(), "Press OK to continue.");
      }
      m_edit.SetFocus();
    }
    return false;
  }
  const std::string before = row->GetValueText();
  row->SetValue(value, RowText(row->GetKind(), value));
  // Makes the accepted text the new baseline, so committing it a second time does nothing.
  m_strShown = text;
  if (row->GetValueText() != before) m_list.InvalidateItem(m_nSelected);
  return true;
}

void CCustomListAndEdit::Down() {
  if (!CommitEdit(false)) {
    Select(m_nSelected);
    return;
  }
  for (int i = m_nSelected + 1; i < GetRowCount(); ++i)
    if (GetRow(i)->IsEditable()) {
      MoveTo(i);
      return;
    }
}

void CCustomListAndEdit::Up() {
  if (!CommitEdit(false)) {
    Select(m_nSelected);
    return;
  }
  for (int i = m_nSelected - 1; i >= 0; --i)
    if (GetRow(i)->IsEditable()) {
      MoveTo(i);
      return;
    }
  // No editable row is left above, so the list scrolls to its top and brings any headings there
  // into view.
  m_list.SetFirstVisible(0);
}

bool CCustomListAndEdit::CanProceed() {
  if (CommitEdit(false)) return true;
  Select(m_nSelected);
  return false;
}

bool CCustomListAndEdit::HasChanged() {
  // A valid text is taken into its row even by this query; a refused one is passed over silently
  // and doesn't count as a change.
  CommitEdit(true);
  for (const CListItem* row : m_rows)
    if (row->GetValue() != row->GetOpeningValue()) return true;
  return false;
}

// Reads only the rows, so the open field must have been committed before, as CanProceed does. Rows
// without a setting are skipped, and the opening values don't move.
void CCustomListAndEdit::Apply() {
  std::unique_ptr<CSettingsChangeSet> changes = CreateSettingsChangeSet();
  for (CListItem* row : m_rows)
    if (row->GetSetting() && row->GetValue() != row->GetOpeningValue())
      row->GetSetting()->Set(row->GetValue(), *changes);
}

}  // namespace UI
