/*
 * Lets the user sort senders and three fixed frame groups into an accepted and a filtered list.
 * Each item carries a pointer to its name record in the buffer, or null for a fixed group. Moving
 * and relabelling change the list boxes alone; OnOK reads both lists back and writes the result to
 * the buffer, so leaving any other way changes no filter. Keyboard focus decides which single-item
 * key works.
 */
#include "devices/canviewer/CANViewerFilterDialog.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/canviewer/CANFrameList.h"
#include "host/controls/Controls.h"

namespace {

// One extra byte holds the terminator and is cut off again: 15 characters need 16 bytes. A
// negative length, the list box's error answer, counts as 0 and gives an empty text.
std::string ItemText(const CListBox& list, int index) {
  std::string text(static_cast<size_t>(std::max(0, list.GetTextLen(index))) + 1, '\0');
  list.GetText(index, text.data());
  text.resize(text.size() - 1);
  return text;
}

// The index must be valid: a list box reports a bad one as LB_ERR, which would come back here as a
// non-null pointer.
const CCANNameRecord* ItemRecord(const CListBox& list, int index) {
  return reinterpret_cast<const CCANNameRecord*>(list.GetItemData(index));
}

}  // namespace

CCANViewerFilterDialog::CCANViewerFilterDialog(CWnd* parent, std::shared_ptr<CCANFrameBuffer> buffer, int labelMode)
    : CQM_SoftkeyDialog(kTemplate, parent), m_pBuffer(std::move(buffer)), m_nLabelMode(labelMode) {}

void CCANViewerFilterDialog::DoDataExchange(CDataExchange* exchange) {
  CQM_SoftkeyDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kAccepted, m_accepted);
  DDX_Control(exchange, kFiltered, m_filtered);
}

// Modes other than names give the fields as hex with at least two digits each. Group 2,
// manufacturer 0x123, function 0x44 and instance 5 become "02:123:44:05".
std::string CCANViewerFilterDialog::Label(const CCANNameRecord& record) const {
  if (m_nLabelMode == CCANFrameList::kNames) return record.name;
  char text[32];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X", record.key.industryGroup, record.key.manufacturer,
                record.key.function, record.key.functionInstance);
  return text;
}

void CCANViewerFilterDialog::Add(CListBox& list, const std::string& label, const CCANNameRecord* record) {
  // A sorting list chooses the position itself, so the record is attached at the index it returns.
  // A negative index means that nothing was added.
  const int index = list.AddString(label.c_str());
  if (index >= 0) list.SetItemData(index, reinterpret_cast<DWORD_PTR>(record));
}

void CCANViewerFilterDialog::OnAfterInit() {
  CCANFrameBuffer::CFilters filters;
  if (m_pBuffer) {
    filters = m_pBuffer->GetFilters();
    // Items keep the record's address, so the loop has to bind by reference; a copy would be gone
    // after its turn.
    for (const auto& [key, record] : m_pBuffer->GetNames().Devices()) {
      // Left out of both lists, so OnOK does not touch this record's exclusion through an item of
      // its own.
      if (record.name == "Display") continue;
      Add(record.excluded ? m_filtered : m_accepted, Label(record), &record);
    }
  }
  Add(filters.m_bSent ? m_filtered : m_accepted, kSentFrames, nullptr);
  Add(filters.m_bUnknown ? m_filtered : m_accepted, kUnknownFrames, nullptr);
  Add(filters.m_bNonJ1939 ? m_filtered : m_accepted, kNonJ1939Devices, nullptr);
  m_accepted.SetFocus();
  OnFocus(m_accepted, m_filtered);
}

LRESULT CCANViewerFilterDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && (LOWORD(wParam) == kAccepted || LOWORD(wParam) == kFiltered)) {
    const bool accepted = LOWORD(wParam) == kAccepted;
    if (HIWORD(wParam) == LBN_SETFOCUS)
      OnFocus(accepted ? m_accepted : m_filtered, accepted ? m_filtered : m_accepted);
    else if (HIWORD(wParam) == LBN_SELCHANGE)
      SetCaptions();
  }
  return CQM_SoftkeyDialog::WindowProc(message, wParam, lParam);
}

// Keeps the selection in one list at a time. An empty list passes the focus to the other if that
// has items, and the focus notification brings control back here for that list, so the captions
// are set then. With both empty, only the captions are refreshed.
void CCANViewerFilterDialog::OnFocus(CListBox& list, CListBox& other) {
  if (list.GetCount() > 0) {
    list.SetCurSel(0);
    other.SetCurSel(-1);
  } else if (other.GetCount() > 0) {
    other.SetFocus();
    return;
  }
  SetCaptions();
}

void CCANViewerFilterDialog::SetCaptions() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (!keys) return;
  const HWND focus = ::GetFocus();
  // Blank unless the key would have something to move; SoftkeyPressed checks the same focus.
  keys->GetButton(0)->SetCaption(focus == m_accepted.m_hWnd && m_accepted.GetCurSel() >= 0 ? "Filter" : "", 0);
  keys->GetButton(1)->SetCaption(focus == m_filtered.m_hWnd && m_filtered.GetCurSel() >= 0 ? "Accept" : "", 0);
  keys->GetButton(2)->SetCaption("Filter\nAll", 0);
  keys->GetButton(3)->SetCaption("Accept\nAll", 0);
  keys->GetButton(4)->SetCaption(m_nLabelMode == CCANFrameList::kNames ? "Show\nFields" : "Show\nNames", 0);
}

// Moving all takes item 0 until the source is empty. A single move selects the item that slides
// into the gap, or the new last one: with three items, removing index 2 selects min(2, 1) = 1.
// When the source runs empty, the focus follows the item.
void CCANViewerFilterDialog::Move(CListBox& from, CListBox& to, bool all) {
  do {
    const int selected = all ? 0 : from.GetCurSel();
    if (selected < 0 || selected >= from.GetCount()) break;
    // Text and record are read by index, so this must come before the deletion.
    Add(to, ItemText(from, selected), ItemRecord(from, selected));
    from.DeleteString(static_cast<UINT>(selected));
    if (!all) {
      if (from.GetCount() > 0)
        from.SetCurSel(std::min(selected, from.GetCount() - 1));
      else
        to.SetFocus();
    }
  } while (all && from.GetCount() > 0);
  if (all) to.SetFocus();
  SetCaptions();
}

// InsertString ignores sorting, so relabelled items end up at the top in reverse order. Removing
// an item at index and inserting it at 0 leaves the later ones in place: from A, B, C, handling B
// gives B, A, C, and C is still at 2.
void CCANViewerFilterDialog::Relabel(CListBox& list) {
  const int selected = list.GetCurSel();
  // Each relabelled item goes to the top, so the walk goes on past the items moved there.
  const int count = list.GetCount();
  int index = 0;
  for (int seen = 0; seen < count; ++seen) {
    const CCANNameRecord* record = ItemRecord(list, index);
    // Fixed groups must keep their text, because OnOK recognises them by it. A record without a
    // name keeps its fields label instead of turning blank.
    if (!record || (m_nLabelMode == CCANFrameList::kNames && record->name.empty())) {
      ++index;
      continue;
    }
    list.DeleteString(static_cast<UINT>(index));
    const int at = list.InsertString(0, Label(*record).c_str());
    if (at >= 0) list.SetItemData(at, reinterpret_cast<DWORD_PTR>(record));
    ++index;  // the items before this one moved down by the insertion
  }
  // Deleting the selected item drops the selection, so the saved row number is selected again.
  if (selected >= 0) list.SetCurSel(selected);
}

void CCANViewerFilterDialog::SoftkeyPressed(int index) {
  switch (index) {
    case 0:
      if (::GetFocus() == m_accepted.m_hWnd) Move(m_accepted, m_filtered, false);
      break;
    case 1:
      if (::GetFocus() == m_filtered.m_hWnd) Move(m_filtered, m_accepted, false);
      break;
    case 2: Move(m_accepted, m_filtered, true); break;
    case 3: Move(m_filtered, m_accepted, true); break;
    case 4:
      // A dialog opened in identifiers mode already shows fields, so its first press leads to
      // names.
      m_nLabelMode = m_nLabelMode == CCANFrameList::kNames ? CCANFrameList::kJ1939Fields : CCANFrameList::kNames;
      Relabel(m_accepted);
      Relabel(m_filtered);
      SetCaptions();
      break;
    default: break;
  }
}

// Writes both lists, since a sender moved back to accepted must have its exclusion cleared as
// well.
void CCANViewerFilterDialog::OnOK() {
  CCANFrameBuffer::CFilters filters;
  for (int i = 0; i < m_filtered.GetCount(); ++i) {
    const std::string label = ItemText(m_filtered, i);
    if (const CCANNameRecord* record = ItemRecord(m_filtered, i)) {
      if (m_pBuffer) m_pBuffer->SetNameExcluded(record->name, true);
    } else if (label == kSentFrames) {
      filters.m_bSent = true;
    } else if (label == kUnknownFrames) {
      filters.m_bUnknown = true;
    } else if (label == kNonJ1939Devices) {
      filters.m_bNonJ1939 = true;
    }
  }
  for (int i = 0; i < m_accepted.GetCount(); ++i)
    if (const CCANNameRecord* record = ItemRecord(m_accepted, i))
      if (m_pBuffer) m_pBuffer->SetNameExcluded(record->name, false);
  // The buffer is shared with the I/O thread: its filters change only through its locked
  // operations.
  if (m_pBuffer) {
    // All three are written even when false, which switches off a group's filter after it was
    // moved back.
    m_pBuffer->SetSentFilter(filters.m_bSent);
    m_pBuffer->SetUnknownFilter(filters.m_bUnknown);
    m_pBuffer->SetNonJ1939Filter(filters.m_bNonJ1939);
  }
  CQM_SoftkeyDialog::OnOK();
}
