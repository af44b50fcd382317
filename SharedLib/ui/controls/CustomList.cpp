#include "SharedLib/ui/controls/CustomList.h"

#include <algorithm>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"
#include "host/resources/Icon.h"

namespace {

constexpr const char* kClassName = "CustomList";
constexpr int kInset = 2;
constexpr int kBlankBelowEnd = 10;
constexpr WPARAM kSelectionNotification = 0x100;

LRESULT CustomListWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* list = reinterpret_cast<CCustomList*>(GetWindowLongPtr(hwnd, 0));
  if (!list) return DefWindowProc(hwnd, message, wParam, lParam);
  return list->WindowProc(message, wParam, lParam);
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// A 2-pixel sunken edge round the rectangle.
void DrawSunkenEdge(HDC dc, const CRect& r) {
  const int right = r.right - 1, bottom = r.bottom - 1;
  Line(dc, r.left, bottom, r.left, r.top, GetSysColor(COLOR_BTNSHADOW));
  Line(dc, r.left, r.top, right, r.top, GetSysColor(COLOR_BTNSHADOW));
  Line(dc, r.left, bottom, right, bottom, GetSysColor(COLOR_BTNHIGHLIGHT));
  Line(dc, right, bottom, right, r.top - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  Line(dc, r.left + 1, bottom - 1, r.left + 1, r.top + 1, GetSysColor(COLOR_3DDKSHADOW));
  Line(dc, r.left + 1, r.top + 1, right - 1, r.top + 1, GetSysColor(COLOR_3DDKSHADOW));
  Line(dc, r.left + 1, bottom - 1, right - 1, bottom - 1, GetSysColor(COLOR_3DLIGHT));
  Line(dc, right - 1, bottom - 1, right - 1, r.top, GetSysColor(COLOR_3DLIGHT));
}

void DrawCentredLine(HDC dc, const std::string& text, int x, const CRect& rect) {
  CRect r(x, rect.top, rect.right, rect.bottom);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

}  // namespace

BOOL RegisterCustomListWindowClass() {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CustomListWindowProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // The list paints its own background: the value is a system colour index + 1 that erasing would
  // use, and the list never asks for erasing.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(5));
  wc.lpszClassName = kClassName;
  return RegisterClass(&wc) != 0;
}

CCustomList::CCustomList(COLORREF background) : m_hBackground(CreateSolidBrush(background)) {}

CCustomList::~CCustomList() {
  // The window may outlive its owner for a moment: it must not reach a list that is gone.
  if (m_hWnd && IsWindow(m_hWnd)) SetWindowLongPtr(m_hWnd, 0, 0);
  DeleteObject(m_hBackground);
}

void CCustomList::Attach(HWND window) {
  m_hWnd = window;
  SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(this));
  RECT client{};
  ::GetClientRect(window, &client);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  m_hScrollBar = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | SBS_VERT, client.right - width - kInset, kInset, width,
                                client.bottom - 2 * kInset, window, nullptr, nullptr, nullptr);
  UpdateScrollBar();
}

int CCustomList::AddItem(std::unique_ptr<CCustomListItem> item) {
  m_nTotalHeight += item->GetHeight();
  CEntry entry;
  entry.m_pItem = std::move(item);
  m_entries.push_back(std::move(entry));
  if (m_hScrollBar) UpdateScrollBar();
  return GetItemCount() - 1;
}

void CCustomList::Sort() {
  std::sort(m_entries.begin(), m_entries.end(),
            [](const CEntry& a, const CEntry& b) { return a.m_pItem->LessThan(b.m_pItem.get()); });
}

CCustomListItem* CCustomList::FindSelectedItem(int* index) {
  for (int i = std::max(*index, 0); i < GetItemCount(); ++i) {
    if (m_entries[static_cast<size_t>(i)].m_pItem->IsSelected()) {
      *index = i;
      return m_entries[static_cast<size_t>(i)].m_pItem.get();
    }
  }
  return nullptr;
}

void CCustomList::InvalidateItem(int index) {
  if (index < 0 || index >= GetItemCount() || !m_hWnd) return;
  const CRect& r = m_entries[static_cast<size_t>(index)].m_rcItem;
  ::InvalidateRect(m_hWnd, &r, FALSE);
}

int CCustomList::HeightsBefore(int index) const {
  int sum = 0;
  for (int i = 0; i < index && i < GetItemCount(); ++i) sum += m_entries[static_cast<size_t>(i)].m_pItem->GetHeight();
  return sum;
}

CRect CCustomList::GetItemArea() const {
  CRect area;
  if (!m_hWnd) return area;
  ::GetClientRect(m_hWnd, &area);
  if (m_hScrollBar && ::IsWindowVisible(m_hScrollBar)) area.right -= GetSystemMetrics(SM_CXVSCROLL);
  area.DeflateRect(kInset, kInset);
  return area;
}

void CCustomList::SetFirstVisible(int index) {
  if (index < 0 || index >= GetItemCount()) return;
  const int before = m_nScrollPosition;
  m_nScrollPosition = m_nFirstDrawnOffset = HeightsBefore(index);
  m_nFirstDrawn = index;
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  if (m_nScrollPosition != before && m_hScrollBar) SetScrollPos(m_hScrollBar, SB_CTL, m_nScrollPosition, TRUE);
}

void CCustomList::EnsureVisible(int index) {
  if (index < 0 || index >= GetItemCount() || m_entries[static_cast<size_t>(index)].m_bFullyVisible) return;
  if (index > m_nFirstDrawn) {
    const int view = GetItemArea().Height();
    int first = index;
    int used = m_entries[static_cast<size_t>(index)].m_pItem->GetHeight();
    while (first > 0) {
      const int previous = m_entries[static_cast<size_t>(first - 1)].m_pItem->GetHeight();
      if (used + previous > view) break;
      used += previous;
      --first;
    }
    SetFirstVisible(first);
  } else {
    SetFirstVisible(index);
  }
}

void CCustomList::UpdateScrollBar() {
  if (!m_hScrollBar) return;
  const int maximum = m_nTotalHeight - GetItemArea().Height();
  if (maximum > 0) {
    ::ShowWindow(m_hScrollBar, SW_SHOW);
    SetScrollRange(m_hScrollBar, SB_CTL, 0, maximum, TRUE);
  } else {
    ::ShowWindow(m_hScrollBar, SW_HIDE);
  }
}

void CCustomList::ScrollToTop() { m_nScrollPosition = m_nFirstDrawn = m_nFirstDrawnOffset = 0; }

void CCustomList::ScrollToEnd() {
  const int view = GetItemArea().Height();
  // A list that fits, or an empty one, has no end to scroll to.
  if (m_nTotalHeight <= view) {
    ScrollToTop();
    return;
  }
  m_nScrollPosition = m_nTotalHeight - view + kBlankBelowEnd;
  int below = kBlankBelowEnd;
  int first = GetItemCount() - 1;
  for (; first > 0; --first) {
    below += m_entries[static_cast<size_t>(first)].m_pItem->GetHeight();
    if (below > view) break;
  }
  m_nFirstDrawn = first;
  m_nFirstDrawnOffset = HeightsBefore(first);
}

template <typename Visit>
void CCustomList::Layout(const CRect& area, Visit visit) {
  int top = area.top + (m_nFirstDrawnOffset - m_nScrollPosition);
  for (int i = m_nFirstDrawn; i < GetItemCount(); ++i) {
    if (top >= area.bottom) break;
    const CRect r(area.left, top, area.right, top + m_entries[static_cast<size_t>(i)].m_pItem->GetHeight());
    if (!visit(i, r)) break;
    top = r.bottom;
  }
}

void CCustomList::OnPaint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(m_hWnd, &ps);
  FillRect(dc, &ps.rcPaint, m_hBackground);
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  DrawSunkenEdge(dc, client);
  if (!m_entries.empty()) {
    for (CEntry& e : m_entries) {
      e.m_bFullyVisible = false;
      e.m_rcItem.SetRectEmpty();
    }
    const CRect area = GetItemArea();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    const CRect update(ps.rcPaint);
    Layout(area, [&](int i, const CRect& r) {
      CEntry& e = m_entries[static_cast<size_t>(i)];
      e.m_rcItem = r;
      e.m_bFullyVisible = r.top >= area.top && r.bottom <= area.bottom;
      CRect clip;
      if (clip.IntersectRect(&r, &update)) e.m_pItem->Draw(dc, r, clip);
      return true;
    });
    RestoreDC(dc, saved);
  }
  EndPaint(m_hWnd, &ps);
}

void CCustomList::OnKeyDown(UINT key) {
  if (key == VK_UP || key == VK_DOWN) {
    int selected = 0;
    if (CCustomListItem* old = FindSelectedItem(&selected)) {
      const int step = key == VK_UP ? -1 : 1;
      const WPARAM scroll = key == VK_UP ? SB_LINEUP : SB_LINEDOWN;
      int found = -1;
      for (int i = selected + step; i >= 0 && i < GetItemCount(); i += step) {
        CEntry& e = m_entries[static_cast<size_t>(i)];
        if (!e.m_bFullyVisible) ::PostMessage(m_hWnd, WM_VSCROLL, scroll, 0);
        if (e.m_pItem->IsSelectable()) {
          found = i;
          break;
        }
      }
      if (found >= 0) {
        old->SetSelected(false);
        m_entries[static_cast<size_t>(found)].m_pItem->SetSelected(true);
        if (m_entries[static_cast<size_t>(found)].m_bFullyVisible) {
          InvalidateItem(selected);
          InvalidateItem(found);
        }
        const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(m_hWnd)) & 0xFF;
        ::PostMessage(::GetParent(m_hWnd), WM_COMMAND, id + kSelectionNotification, reinterpret_cast<LPARAM>(m_hWnd));
      }
    }
  }
  int selected = 0;
  if (CCustomListItem* item = FindSelectedItem(&selected)) {
    if (item->OnKey(key)) InvalidateItem(selected);
  }
}

void CCustomList::OnVScroll(WORD request, WORD thumb) {
  const int before = m_nScrollPosition;
  const int view = GetItemArea().Height();
  const int count = GetItemCount();
  auto height = [&](int i) { return m_entries[static_cast<size_t>(i)].m_pItem->GetHeight(); };
  switch (request) {
    case SB_LINEUP:
      if (m_nScrollPosition < 1 || count == 0) break;
      if (m_nFirstDrawnOffset == m_nScrollPosition && m_nFirstDrawn > 0) {
        --m_nFirstDrawn;
        m_nFirstDrawnOffset -= height(m_nFirstDrawn);
      }
      m_nScrollPosition = m_nFirstDrawnOffset;
      if (m_nScrollPosition < height(m_nFirstDrawn)) ScrollToTop();
      break;
    case SB_LINEDOWN: {
      if (m_nScrollPosition + view >= m_nTotalHeight) break;
      for (int i = m_nFirstDrawn + 1; i < count; ++i) {
        if (!m_entries[static_cast<size_t>(i)].m_bFullyVisible) {
          m_nScrollPosition += height(i);
          break;
        }
      }
      int top = 0;
      for (int i = 0; i < count; ++i) {
        if (m_nScrollPosition < top + height(i) || i == count - 1) {
          m_nFirstDrawn = i;
          m_nFirstDrawnOffset = top;
          break;
        }
        top += height(i);
      }
      if (m_nScrollPosition + view >= m_nTotalHeight) ScrollToEnd();
      break;
    }
    case SB_PAGEUP: {
      if (m_nScrollPosition < 1) break;
      const int start = m_nScrollPosition;
      while (m_nFirstDrawn > 0) {
        --m_nFirstDrawn;
        m_nScrollPosition -= height(m_nFirstDrawn);
        m_nFirstDrawnOffset -= height(m_nFirstDrawn);
        if (start - m_nScrollPosition >= view - height(m_nFirstDrawn) || m_nScrollPosition <= 0) break;
      }
      // At the first item the page ends at the top.
      if (m_nScrollPosition < 0 || m_nFirstDrawn == 0) ScrollToTop();
      break;
    }
    case SB_PAGEDOWN: {
      if (m_nScrollPosition + view >= m_nTotalHeight) break;
      const int start = m_nScrollPosition;
      while (m_nFirstDrawn < count - 1) {
        m_nScrollPosition += height(m_nFirstDrawn);
        m_nFirstDrawnOffset += height(m_nFirstDrawn);
        ++m_nFirstDrawn;
        if (m_nScrollPosition + view > m_nTotalHeight) {
          ScrollToEnd();
          break;
        }
        if (m_nScrollPosition - start >= view - height(m_nFirstDrawn)) break;
      }
      break;
    }
    case SB_THUMBPOSITION: {
      int sum = 0;
      int next = 0;
      while (next < count && sum < thumb) sum += height(next++);
      if (next >= count || sum + view > m_nTotalHeight) {
        ScrollToEnd();
      } else {
        m_nScrollPosition = m_nFirstDrawnOffset = sum;
        m_nFirstDrawn = next;
      }
      break;
    }
    case SB_TOP: ScrollToTop(); break;
    case SB_BOTTOM:
      if (m_nTotalHeight > view) {
        ScrollToEnd();
      } else {
        ScrollToTop();
      }
      break;
    default: break;
  }
  if (m_nScrollPosition != before) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    if (m_hScrollBar) SetScrollPos(m_hScrollBar, SB_CTL, m_nScrollPosition, TRUE);
  }
}

void CCustomList::OnMouse(UINT message, LPARAM lParam) {
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  const CRect area = GetItemArea();
  bool changed = false;
  Layout(area, [&](int i, const CRect& r) {
    if (!r.PtInRect(CPoint(x, y))) return true;
    changed = m_entries[static_cast<size_t>(i)].m_pItem->OnMouse(r, x, y, message);
    return false;
  });
  if (!changed) return;
  CRect refresh;
  Layout(area, [&](int i, const CRect& r) {
    if (m_entries[static_cast<size_t>(i)].m_pItem->RefreshRect(r)) refresh.UnionRect(&refresh, &r);
    return true;
  });
  if (!refresh.IsRectEmpty()) ::InvalidateRect(m_hWnd, &refresh, FALSE);
}

void CCustomList::Describe(std::string* className, std::string* content) {
  *className = "CCustomList";
  std::string text = std::to_string(GetItemCount()) + ",";
  for (const CEntry& e : m_entries) {
    text += e.m_pItem->GetText() + ", ";
    if (e.m_pItem->IsSelected()) text += "*, ";
  }
  while (!text.empty() && (text.back() == ',' || text.back() == ' ')) text.pop_back();
  *content = text;
}

LRESULT CCustomList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam)); return DefWindowProc(m_hWnd, message, wParam, lParam);
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: OnMouse(message, lParam); return 0;
    case WM_DESCRIBE_CONTROL:
      Describe(reinterpret_cast<std::string*>(wParam), reinterpret_cast<std::string*>(lParam));
      return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_NCDESTROY: {
      HWND window = m_hWnd;
      m_hWnd = nullptr;
      m_hScrollBar = nullptr;
      SetWindowLongPtr(window, 0, 0);
      return DefWindowProc(window, message, wParam, lParam);
    }
    default: return DefWindowProc(m_hWnd, message, wParam, lParam);
  }
}

int GetCustomListRowHeight() {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, GetFontSlot(2));
  TEXTMETRIC metrics{};
  GetTextMetrics(screen, &metrics);
  SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return metrics.tmHeight + 3;
}

CRect DrawCustomListRow(HDC dc, const CRect& rect, bool selected, bool heading, const std::string& label,
                        const std::string& value, int valueTenths) {
  HGDIOBJ oldFont = SelectObject(dc, GetFontSlot(2));
  const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  SetBkColor(dc, background);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  HBRUSH fill = CreateSolidBrush(background);
  FillRect(dc, &rect, fill);
  DeleteObject(fill);
  CRect valueRect;
  if (heading) {
    SIZE size{};
    GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &size);
    DrawCentredLine(dc, label, rect.left + 2, rect);
    const int x1 = rect.left + 2 + size.cx + 2, x2 = rect.right - 4, b = rect.bottom;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    Line(dc, x1, b - 9, x1, b - 7, face);
    Line(dc, x1, b - 9, x2, b - 9, face);
    Line(dc, x2, b - 8, x2, b - 10, RGB(0, 0, 0));
    Line(dc, x2, b - 8, x1, b - 8, RGB(0, 0, 0));
  } else {
    DrawCentredLine(dc, label, rect.left + 10, rect);
    const int x = rect.left + rect.Width() * valueTenths / 10;
    DrawCentredLine(dc, value, x, rect);
    SIZE size{};
    GetTextExtentPoint32(dc, value.c_str(), static_cast<int>(value.size()), &size);
    valueRect = CRect(x, rect.top, x + size.cx, rect.bottom);
  }
  SelectObject(dc, oldFont);
  return valueRect;
}

CCustomListMastPositionsItem::CCustomListMastPositionsItem(int kind, std::string label, std::string value,
                                                           DWORD ownerValue)
    : m_nKind(kind), m_strLabel(std::move(label)), m_strValue(std::move(value)), m_dwOwnerValue(ownerValue) {}

void CCustomListMastPositionsItem::Draw(HDC dc, const CRect& item, const CRect& /*clip*/) {
  DrawCustomListRow(dc, item, m_bSelected, m_nKind == kHeading, m_strLabel, m_strValue, m_nKind == kValueAt80 ? 8 : 6);
}
