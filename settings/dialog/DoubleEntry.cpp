#include "settings/dialog/DoubleEntry.h"

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/units/Utilities.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/DisplayUnits.h"

namespace UI {

CDoubleEntryBase::CDoubleEntryBase(UINT validationTextId, int editId, int unitsId,
                                   std::shared_ptr<CSomethingChanged> changed, int decimals)
    : CEntry(std::move(changed)), m_nValidationTextId(validationTextId), m_nEditId(editId), m_nUnitsId(unitsId) {
  if (decimals != 0xFFFF) {
    // Below -1 counts as -1 (no limit) for the decimals and as 0 for the minimum decimals.
    m_formatter.m_nMaxDecimals = decimals < -1 ? -1 : decimals;
    m_formatter.m_nMinDecimals = decimals < -1 ? 0 : decimals;
    m_formatter.UpdateRoundingOffset();
  }
}

void CDoubleEntryBase::Show(bool show) {
  const int command = show ? SW_SHOW : SW_HIDE;
  if (m_edit.m_hWnd) m_edit.ShowWindow(command);
  if (m_units.m_hWnd) m_units.ShowWindow(command);
}

void CDoubleEntryBase::DoDataExchange(CDataExchange* exchange) {
  DDX_Control(exchange, m_nEditId, m_edit);
  DDX_Control(exchange, m_nUnitsId, m_units);
}

bool CDoubleEntryBase::HasChanged() { return WindowText(m_edit) != m_strShownText; }

void CDoubleEntryBase::SaveState() {
  m_strSavedText = WindowText(m_edit);
  m_bSavedModified = m_edit.m_hWnd && m_edit.GetModify();
}

void CDoubleEntryBase::RestoreState() {
  if (!m_edit.m_hWnd) return;
  m_edit.SetText(m_strSavedText);
  m_edit.SetModify(m_bSavedModified);
}

void CDoubleEntryBase::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  if (m_edit.m_hWnd) m_edit.LimitText(kMaximumCharacters);
  if (m_units.m_hWnd) {
    CDistanceUnitsDescriptor units;
    MakeDistanceUnitsDescriptor(GetDistanceUnits(), m_formatter.m_bFine, &units);
    m_units.SetWindowText(units.m_strLabel.c_str());
  }
}

void CDoubleEntryBase::ShowValue(double metres) {
  if (!m_edit.m_hWnd) return;
  SetDoubleToWindow(&m_edit, metres, m_formatter, &m_formatter.m_dScale, true);
  m_strShownText = WindowText(m_edit);
}

double CDoubleEntryBase::GetCurrentValue() const {
  const double noRounding = kNoValue;
  return GetDoubleFromWindow(const_cast<CQM_Edit*>(&m_edit), &m_formatter.m_dScale, &noRounding);
}

double CDoubleEntryBase::GetRoundedValue() const {
  const double decimals = DecimalsOf(m_formatter);
  return GetDoubleFromWindow(const_cast<CQM_Edit*>(&m_edit), &m_formatter.m_dScale, &decimals);
}

CLabelledDoubleEntry::CLabelledDoubleEntry(UINT validationTextId, int labelId, int editId, int unitsId,
                                           std::shared_ptr<CSomethingChanged> changed, int decimals)
    : CDoubleEntryBase(validationTextId, editId, unitsId, std::move(changed), decimals), m_nLabelId(labelId) {}

void CLabelledDoubleEntry::Show(bool show) {
  CDoubleEntryBase::Show(show);
  if (m_label.m_hWnd) m_label.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CLabelledDoubleEntry::DoDataExchange(CDataExchange* exchange) {
  CDoubleEntryBase::DoDataExchange(exchange);
  DDX_Control(exchange, m_nLabelId, m_label);
}

}  // namespace UI
