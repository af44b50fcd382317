/*
 * Shows settings as rows of a custom list, where the left and right keys step the selected value
 * or an edit control takes a typed one. Each row works on its own copy of the value and keeps the
 * starting value beside it, so the setting is written only when Apply finds a difference. The list
 * control owns the rows, while the entry keeps plain pointers to them in the same order, so that
 * one index serves both. HasChanged first commits text still in the edit, and Apply then passes
 * one change set to the rows.
 */
#include "SharedLib/ui/entries/GenericList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "SharedLib/platform/ResourceString.h"
#include "host/controls/Controls.h"
#include "host/kernel/Tick.h"

namespace UI {

// ---- Drawn item ----

CGenericListDrawnItem::CGenericListDrawnItem(int kind, int valueType, UINT label)
    : m_nKind(kind), m_nValueType(valueType), m_strLabel(LoadResourceString(label)) {
  // Draw uses image 0 for the left arrow and image 1 for the right, so fewer than two images count
  // as not loaded and the row is drawn without arrows.
  m_bArrowsLoaded = m_arrows.Load(kArrowBitmap, kArrowWidth, 0, RGB(0, 0, 0)) && m_arrows.GetImageCount() >= 2;
}

void CGenericListDrawnItem::Draw(HDC dc, const CRect& item, const CRect& /*clip*/) {
  const CRect value = DrawCustomListRow(dc, item, m_bSelected, m_nKind == kHeading, m_strLabel, m_strValue, 6);
  if (m_nKind == kHeading || !m_bSelected || !m_bArrowsLoaded) return;
  const int y = item.top + (item.Height() - kArrowWidth) / 2;
  // An arrow is drawn only where a step is still possible, so a value at its limit shows one
  // arrow.
  if (CanDecrement()) ImageList_Draw(m_arrows, 0, dc, value.left - 11, y, ILD_TRANSPARENT);
  if (CanIncrement()) ImageList_Draw(m_arrows, 1, dc, value.right + 2, y, ILD_TRANSPARENT);
}

// False tells the caller that the key was not used. The text is formatted again even when a limit
// stopped the step.
bool CGenericListDrawnItem::OnKey(UINT virtualKey) {
  if (virtualKey == VK_LEFT)
    Decrement();
  else if (virtualKey == VK_RIGHT)
    Increment();
  else
    return false;
  m_strValue = FormatValue();
  return true;
}

void CGenericListDrawnItem::ShowEditControls(CWnd* firstStatic, CQM_Edit* edit, CWnd* secondStatic) {
  for (CWnd* control : {firstStatic, static_cast<CWnd*>(edit), secondStatic})
    if (control && control->m_hWnd) control->ShowWindow(SW_HIDE);
}

// ---- Integer setting item ----

CGenericListIntSettingItem::CGenericListIntSettingItem(UINT label, std::unique_ptr<CSettingObjectBase<int>> setting)
    : CGenericListDrawnItem(setting ? kStepped : kHeading, 1, label), m_pSetting(std::move(setting)) {
  // The base is built before m_pSetting takes the pointer over, so the choice between stepped row
  // and heading still sees it. A heading has no setting and holds 0.
  m_nCurrent = m_nStart = m_pSetting ? m_pSetting->Get() : 0;
  m_strValue = FormatValue();
}

bool CGenericListIntSettingItem::Apply(CSettingsChangeSet& changeSet) {
  if (!m_pSetting || m_nCurrent == m_nStart) return false;
  m_pSetting->Set(m_nCurrent, changeSet);
  return true;
}

std::string CGenericListIntSettingItem::FormatValue() { return std::to_string(m_nCurrent); }

// The limits themselves are allowed values: with a minimum of 0, 1 can still go down and 0 cannot.
bool CGenericListIntSettingItem::CanDecrement() { return m_pSetting && m_pSetting->GetLimits().m_min < m_nCurrent; }

bool CGenericListIntSettingItem::CanIncrement() { return m_pSetting && m_nCurrent < m_pSetting->GetLimits().m_max; }

void CGenericListIntSettingItem::Decrement() {
  if (CanDecrement()) --m_nCurrent;
}

void CGenericListIntSettingItem::Increment() {
  if (CanIncrement()) ++m_nCurrent;
}

// ---- Real setting item ----

namespace {

SYSTEMTIME SystemClock() {
  SYSTEMTIME now{};
  // GetSystemTime gives UTC, which FormatTimeZoneText expects; local time would have the offset
  // added twice.
  GetSystemTime(&now);
  return now;
}

}  // namespace

CGenericListDoubleSettingIncrementalItem::CGenericListDoubleSettingIncrementalItem(
    int valueType, UINT label, std::unique_ptr<CSettingObjectBase<double>> setting, double step)
    : CGenericListDrawnItem(kStepped, valueType, label),
      m_pSetting(std::move(setting)),
      m_dStep(step),
      m_clock(SystemClock) {
  m_dCurrent = m_dStart = m_pSetting ? m_pSetting->Get() : 0.0;
  m_strValue = FormatValue();
}

void CGenericListDoubleSettingIncrementalItem::SetClock(UtcClock clock) {
  m_clock = std::move(clock);
  // The row's text contains the local time, so a new clock makes the old text stale.
  m_strValue = FormatValue();
}

bool CGenericListDoubleSettingIncrementalItem::Apply(CSettingsChangeSet& changeSet) {
  if (!m_pSetting || m_dCurrent == m_dStart) return false;
  m_pSetting->Set(m_dCurrent, changeSet);
  return true;
}

bool CGenericListDoubleSettingIncrementalItem::CanDecrement() {
  // A value within 0.01 of the limit counts as being at it, so rounding errors from repeated steps
  // leave no pointless last step. With a minimum of -12, -11.995 can no longer go down.
  return m_pSetting && m_pSetting->GetLimits().m_min + 0.01 < m_dCurrent;
}

bool CGenericListDoubleSettingIncrementalItem::CanIncrement() {
  return m_pSetting && m_pSetting->GetLimits().m_max - 0.01 > m_dCurrent;
}

// A step larger than the room left stops at the limit: the setting never gets a value it refuses.
void CGenericListDoubleSettingIncrementalItem::Decrement() {
  // With a minimum of -12 and a step of 0.5, -11.75 becomes -12, not -12.25.
  if (CanDecrement()) m_dCurrent = std::max(m_dCurrent - m_dStep, m_pSetting->GetLimits().m_min);
}

void CGenericListDoubleSettingIncrementalItem::Increment() {
  if (CanIncrement()) m_dCurrent = std::min(m_dCurrent + m_dStep, m_pSetting->GetLimits().m_max);
}

std::string CGenericListDoubleSettingIncrementalItem::FormatValue() {
  if (m_nValueType != kTimeZone) return "invalid setting type";
  const SYSTEMTIME now = m_clock ? m_clock() : SystemClock();
  return FormatTimeZoneText(m_dCurrent, now.wHour, now.wMinute);
}

// Example: offset -3.5 at 02:15 UTC. The nudge gives -3.51, so whole is -3 and f is 0.51, within
// 0.02 of a half, hence "30". Local time is 2.25 - 3.5 = -1.25, wrapped to 22.75, which is 1365
// minutes. The result is "-03:30 (22:45)".
std::string FormatTimeZoneText(double offsetHours, int utcHour, int utcMinute) {
  const int sign = offsetHours < -0.01 ? -1 : 1;
  double whole = 0.0;
  // The nudge away from zero keeps a sum slightly short of a whole hour from being cut down:
  // 4.9999 becomes 5.0099 and gives 5, not 4.
  const double fraction = std::modf(offsetHours + sign * 0.01, &whole);
  const double f = std::fabs(fraction);
  const bool halfHour = f >= 0.5 ? f - 0.5 < 0.02 : 0.5 - f < 0.02;
  double local = utcHour + utcMinute / 60.0 + offsetHours;
  // One correction is enough as long as the offset is less than 24 hours either way.
  if (local < 0.0)
    local += 24.0;
  else if (local >= 24.0)
    local -= 24.0;
  // Whole minutes, rounded half away from zero; a fraction that rounds up to 60 is the next hour.
  const long minutes = std::lround(local * 60.0);
  char text[64];
  // The sign is printed separately because the hours of -0.5 are 0 and would lose it. The % 24
  // turns 1440 minutes, midnight reached by rounding, into 00:00.
  std::snprintf(text, sizeof text, "%c%02d:%s (%02ld:%02ld)", sign > 0 ? '+' : '-', std::abs(static_cast<int>(whole)),
                halfHour ? "30" : "00", minutes / 60 % 24, minutes % 60);
  return text;
}

// ---- The entry ----

CGenericList::CGenericList(UINT listId, UINT editId, UINT firstStaticId, UINT secondStaticId)
    : m_nListId(listId), m_nEditId(editId), m_nFirstStaticId(firstStaticId), m_nSecondStaticId(secondStaticId) {
  // Windows cannot create a dialog control of an unregistered class, so this has to happen before
  // the dialog is created.
  RegisterCustomListWindowClass();
}

// The rows still exist here, because m_list, which owns them, is destroyed only after this body
// has run.
CGenericList::~CGenericList() {
  for (CGenericListDrawnItem* item : m_items)
    if (item->GetKind() != CGenericListDrawnItem::kHeading) item->ReleaseSetting();
}

void CGenericList::AddItem(std::unique_ptr<CGenericListDrawnItem> item) {
  // The pointer is taken before ownership moves to the list, which leaves item null.
  CGenericListDrawnItem* raw = item.get();
  raw->SetIndex(static_cast<int>(m_items.size()));
  m_list.AddItem(std::move(item));
  m_items.push_back(raw);
}

void CGenericList::AddDoubleSettingItem(UINT label, std::unique_ptr<CSettingObjectBase<double>> setting, int valueType,
                                        double step) {
  AddItem(std::make_unique<CGenericListDoubleSettingIncrementalItem>(valueType, label, std::move(setting), step));
}

void CGenericList::DoDataExchange(CDataExchange* exchange) {
  // An identifier of 0 means that the dialog does not use this control.
  if (m_nEditId) DDX_Control(exchange, static_cast<int>(m_nEditId), m_edit);
  if (m_nFirstStaticId) DDX_Control(exchange, static_cast<int>(m_nFirstStaticId), m_firstStatic);
  if (m_nSecondStaticId) DDX_Control(exchange, static_cast<int>(m_nSecondStaticId), m_secondStatic);
}

void CGenericList::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  HWND list = ::GetDlgItem(dialog->m_hWnd, static_cast<int>(m_nListId));
  if (!list) return;
  m_list.Attach(list);
  if (m_nEditId && m_edit.m_hWnd) m_edit.SetCharacterClasses(0x68);
  ::SetFocus(list);
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    // Passes over rows that cannot be selected, so the first one that can is selected and scrolled
    // into view. If there is none, no row is selected and ShowEditControls does nothing.
    if (!m_items[static_cast<size_t>(i)]->IsSelectable()) continue;
    m_items[static_cast<size_t>(i)]->SetSelected(true);
    m_list.EnsureVisible(i);
    break;
  }
  ShowEditControls();
}

CGenericListDrawnItem* CGenericList::SelectedItem() {
  int index = 0;
  return m_list.FindSelectedItem(&index) ? m_items.at(static_cast<size_t>(index)) : nullptr;
}

// True also when there is nothing to commit; false only when a typed row refuses the text.
bool CGenericList::CommitEdit(bool flag) {
  CGenericListDrawnItem* item = SelectedItem();
  if (!item || item->GetKind() != CGenericListDrawnItem::kTyped) return true;
  if (!item->CommitEdit(&m_edit, flag)) return false;
  m_list.InvalidateItem(item->GetIndex());
  return true;
}

void CGenericList::ShowEditControls() {
  CGenericListDrawnItem* item = SelectedItem();
  if (!item) return;
  item->ShowEditControls(&m_firstStatic, &m_edit, &m_secondStatic);
  if (item->GetKind() != CGenericListDrawnItem::kTyped || !m_edit.m_hWnd) return;
  m_edit.SetFocus();
  // A position beyond the end of the text puts the caret after the last character with nothing
  // selected, so typing appends.
  m_edit.SetSel(0x7FFFFFFF, 0x7FFFFFFF);
}

bool CGenericList::HasChanged() {
  // Typed text reaches its row only through a commit, so without this step a fresh edit could be
  // missed. A refused text does not stop the check of the rows.
  CommitEdit(true);
  for (CGenericListDrawnItem* item : m_items)
    if (item->HasChanged()) return true;
  return false;
}

// Does not commit the edit itself, so typed text has to be committed beforehand, as HasChanged
// does.
void CGenericList::Apply() {
  std::unique_ptr<CSettingsChangeSet> changeSet = CreateSettingsChangeSet();
  for (CGenericListDrawnItem* item : m_items) item->Apply(*changeSet);
}

}  // namespace UI
