/*
 * Keeps, places and paints the status windows and picks their automatic-control texts.
 * UpdateAutoStatusWindows turns the facts into a text id and icon cells; SelectText and SetIcon
 * store a change and go through Layout, which computes the rectangle and hands it to ApplyWindow,
 * the step that moves, shows or hides the real window. Tick drives the big and flashing phases,
 * and Paint reads the resulting state. InitialiseAutoStatusWindows has to run before the updates,
 * because an id that was not registered selects nothing.
 */
#include "Kelvor/runscreen/StatusWindow.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "host/gdi/DeviceContext.h"
#include "host/mfc/Ctrls.h"

namespace {

// Shared by all status windows of the process. AddIcon only raises it and ClearAll leaves it
// alone, so the height does not shrink when icons are removed or hidden.
int g_nTallestIcon = 0;

// Measures in a memory device context, so it works before any window exists. If that context
// cannot be created, the result is 0 by 0.
SIZE MeasureWithFont(const std::string& text, int fontSlot) {
  SIZE size{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return size;
  HGDIOBJ old = SelectObject(dc, GetFontSlot(fontSlot));
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

constexpr int kNormalFont = 2;
constexpr int kBigFont = 11;

void AppendEscaped(std::string* out, const std::string& text) {
  for (char c : text) {
    if (c == '\n')
      *out += "\\n";
    else if (c == '\t')
      *out += "\\t";
    else if (c == '"')
      *out += "\\\"";
    else
      *out += c;
  }
}

}  // namespace

class CStatusWndView final : public CStatic {
 public:
  explicit CStatusWndView(const CStatusWnd& owner) : m_owner(owner) {}

 protected:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    m_owner.Paint(&dc, client);
  }
  // Paint fills the whole client area itself, so the background is reported as erased; erasing
  // first would only add flicker.
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  // The owner holds this view through a unique_ptr, destroys it in its own destructor and cannot
  // be copied, so the reference outlives the view.
  const CStatusWnd& m_owner;
};

CStatusWnd::CStatusWnd(int position) : m_nPosition(position) {}
CStatusWnd::~CStatusWnd() { Destroy(); }

bool CStatusWnd::Create(CWnd* parent) {
  Destroy();
  m_pParent = parent;
  if (!parent || !parent->m_hWnd) return false;
  m_pView = std::make_unique<CStatusWndView>(*this);
  if (!m_pView->Create("", WS_CHILD | WS_CLIPSIBLINGS, CRect(m_rcWindow), parent)) {
    m_pView.reset();
    return false;
  }
  ApplyWindow();
  return true;
}

bool CStatusWnd::HasWindow() const { return m_pView && m_pView->m_hWnd && ::IsWindow(m_pView->m_hWnd); }

bool CStatusWnd::IsPopup() const {
  return HasWindow() && (::GetWindowLong(m_pView->m_hWnd, GWL_STYLE) & WS_POPUP) != 0;
}

// Layout works in the parent's client coordinates, which suit a child as they are. A pop-up is
// placed in screen coordinates, so both corners are mapped: with the parent's client origin at
// (100, 50), a left of -1 becomes 99.
RECT CStatusWnd::PlacedRect() const {
  RECT placed = m_rcWindow;
  if (IsPopup() && m_pParent && m_pParent->m_hWnd)
    ::MapWindowPoints(m_pParent->m_hWnd, nullptr, reinterpret_cast<POINT*>(&placed), 2);
  return placed;
}

void CStatusWnd::Recreate() {
  // A notification raised while windows are destroyed or made could lead back here through
  // HandleWindowEvent; the flag makes such a nested call return instead of replacing the view
  // under construction.
  if (m_bRecreating || !m_pParent || !m_pParent->m_hWnd) return;
  m_bRecreating = true;
  Destroy();
  m_pView = std::make_unique<CStatusWndView>(*this);
  const bool popup = IsAttachedToDialog() && m_hAttached && ::IsWindow(m_hAttached);
  bool made = false;
  if (popup) {
    RECT placed = m_rcWindow;
    ::MapWindowPoints(m_pParent->m_hWnd, nullptr, reinterpret_cast<POINT*>(&placed), 2);
    made = m_pView->CreateEx(0, WC_STATIC, "", WS_POPUP, CRect(placed), m_pAttached, 0) != FALSE;
  } else {
    made = m_pView->Create("", WS_CHILD | WS_CLIPSIBLINGS, CRect(m_rcWindow), m_pParent) != FALSE;
  }
  if (!made) m_pView.reset();
  m_bRecreating = false;
  ApplyWindow();
}

void CStatusWnd::HandleWindowEvent(const WindowManagerEvent& event) {
  const bool becameTop = event.m_eEvent == eWindowFirstActivated || event.m_eEvent == eWindowActivatedAgain;
  if (m_bAttachPending && becameTop && m_pAttached) {
    // Only the activation of the awaited dialog itself completes the attach; any other leaves it
    // pending and just refreshes visibility.
    if (m_pAttached->m_hWnd && event.m_pManager && event.m_pManager->GetWindow() == m_pAttached) {
      m_bAttachPending = false;
      m_hAttached = m_pAttached->m_hWnd;
      Recreate();
      return;
    }
    if (!m_pAttached->m_hWnd)
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal,
                         "CStatusWnd::OnWindowManagerNotification() CWnd instance 0x%.8X activating while not "
                         "attached to a window",
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pAttached)));
  }
  ApplyWindow();
}

void CStatusWnd::Destroy() {
  // A pop-up went with the dialog that owned it.
  if (HasWindow()) m_pView->DestroyWindow();
  m_pView.reset();
}

CWnd* CStatusWnd::GetWindow() const { return m_pView.get(); }

void CStatusWnd::Show(bool show) {
  if (show == m_bShown) return;
  m_bShown = show;
  ApplyWindow();
}

// A dialog without a handle is left pending, and the null m_hAttached keeps the window hidden
// meanwhile. A change between child and pop-up, or a window lost with its dialog, needs Recreate;
// staying a child needs only new visibility.
void CStatusWnd::AttachTo(CWnd* dialog) {
  const bool wasPopup = IsPopup();
  m_pAttached = dialog;
  m_hAttached = dialog ? dialog->m_hWnd : nullptr;
  m_bAttachPending = IsAttachedToDialog() && !m_hAttached;
  if (m_bAttachPending) {
    ApplyWindow();
    return;
  }
  if (IsAttachedToDialog() || wasPopup || !HasWindow())
    Recreate();
  else
    ApplyWindow();
}

bool CStatusWnd::IsVisible() const {
  if (!m_bShown || !m_pCurrent || m_rcWindow.right <= m_rcWindow.left) return false;
  if (!m_pAttached) return true;
  // The handle is kept from the attach: a dialog that went since is no window any more.
  if (!m_hAttached || !::IsWindow(m_hAttached)) return false;
  const ManagedWindow top = CQM_WindowManager::GetTopManagedWindow();
  CWnd* topWindow = top.m_pManager ? top.m_pManager->GetWindow() : nullptr;
  if (!topWindow || !topWindow->m_hWnd) return false;
  return topWindow->m_hWnd == m_hAttached || ::IsChild(m_hAttached, topWindow->m_hWnd);
}

// Places the window over the run screen's other windows, shown only when asked and holding a text.
void CStatusWnd::ApplyWindow() {
  if (!HasWindow()) return;
  const bool visible = IsVisible();
  const RECT placed = PlacedRect();
  // What a child leaves uncovered is the parent's to paint again.
  if (m_pView->IsWindowVisible() && !IsPopup()) {
    // GetWindowRect gives screen coordinates, while a child's target is in the parent's client
    // coordinates, so the old rectangle is mapped before comparing. This comes before SetWindowPos
    // because the old position is lost afterwards.
    CRect old;
    m_pView->GetWindowRect(&old);
    ::MapWindowPoints(nullptr, ::GetParent(m_pView->m_hWnd), reinterpret_cast<POINT*>(&old), 2);
    if (!visible || !::EqualRect(&old, &placed))
      ::RedrawWindow(::GetParent(m_pView->m_hWnd), &old, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  ::SetWindowPos(m_pView->m_hWnd, HWND_TOP, placed.left, placed.top, placed.right - placed.left,
                 placed.bottom - placed.top, SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  if (visible) m_pView->Invalidate();
}

void CStatusWnd::Repaint() {
  if (HasWindow() && m_pView->IsWindowVisible()) m_pView->Invalidate();
}

void CStatusWnd::Paint(CDC* dc, const RECT& client) const {
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  const SIZE icons = MeasureIcons();
  if (m_pCurrent && (m_bPhase || m_dwBigTime)) {
    HGDIOBJ old = ::SelectObject(*dc, GetFontSlot(m_dwBigTime ? kBigFont : kNormalFont));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_pCurrent->m_crColour);
    RECT text = client;
    text.right -= icons.cx;
    dc->DrawText(m_pCurrent->m_strText.c_str(), static_cast<int>(m_pCurrent->m_strText.size()), &text,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(*dc, old);
  }
  // Icons fill the strip at the right that the text rectangle left out. A cell is a horizontal
  // index into its bitmap: cell 1 of a 15-pixel icon is copied from x = 15. A 28-pixel icon in a
  // 30-pixel client starts at y = 1.
  int x = static_cast<int>(client.right - icons.cx);
  for (const CIconEntry& icon : m_icons) {
    if (icon.m_nCell < 0) continue;
    if (HBITMAP strip = LoadBitmapResource(icon.m_nStrip)) {
      HDC source = ::CreateCompatibleDC(*dc);
      HGDIOBJ old = ::SelectObject(source, strip);
      const int y = static_cast<int>(client.bottom - icon.m_nCellHeight) / 2;
      ::BitBlt(*dc, x, y, icon.m_nCellWidth, icon.m_nCellHeight, source, icon.m_nCell * icon.m_nCellWidth, 0, SRCCOPY);
      ::SelectObject(source, old);
      ::DeleteDC(source);
      ::DeleteObject(strip);
    }
    x += icon.m_nCellWidth;
  }
  HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = ::SelectObject(*dc, pen);
  // Right and bottom are exclusive, so a client 60 pixels wide has its last column at 59. Polyline
  // does not close the figure; the fifth point returns to the first.
  const POINT border[5] = {{client.left, client.top},
                           {client.right - 1, client.top},
                           {client.right - 1, client.bottom - 1},
                           {client.left, client.bottom - 1},
                           {client.left, client.top}};
  dc->Polyline(border, 5);
  ::SelectObject(*dc, oldPen);
  ::DeleteObject(pen);
}

int GetStatusWindowHeight() {
  if (g_nTallestIcon > 0) return g_nTallestIcon;
  return static_cast<int>(MeasureWithFont("Dummy text", kNormalFont).cy) + 2;
}

void CStatusWnd::AddText(int id, const std::string& text, COLORREF colour, int mode) {
  const int current = GetCurrentTextId();
  m_texts.push_back({id, text, colour, mode});
  // The vector may have moved its entries: find the current one again.
  m_pCurrent = nullptr;
  for (const CTextEntry& entry : m_texts)
    if (entry.m_nId == current) m_pCurrent = &entry;
}

void CStatusWnd::AddIcon(int id, int cell, UINT strip, int cellWidth, int cellHeight) {
  m_icons.push_back({id, cell, strip, cellWidth, cellHeight});
  g_nTallestIcon = std::max(g_nTallestIcon, cellHeight);
}

void CStatusWnd::ClearAll() {
  m_texts.clear();
  m_icons.clear();
  m_pCurrent = nullptr;
  ApplyWindow();
}

// Ignores an unknown id. The early return for the current entry lets callers repeat a selection on
// each update without restarting the big text. Among entries with the same id the last one wins.
void CStatusWnd::SelectText(int id, bool quiet) {
  const CTextEntry* found = nullptr;
  for (const CTextEntry& entry : m_texts)
    if (entry.m_nId == id) found = &entry;
  if (!found || found == m_pCurrent) return;
  m_pCurrent = found;
  if (!quiet) {
    m_dwBigTime = kBigTextMs;
    m_bPhase = true;
  }
  Layout(m_rcOwner);
}

void CStatusWnd::SetIcon(int id, int cell) {
  for (CIconEntry& icon : m_icons)
    if (icon.m_nId == id && icon.m_nCell != cell) {
      icon.m_nCell = cell;
      Layout(m_rcOwner);
    }
}

int CStatusWnd::GetIconCell(int id) const {
  for (const CIconEntry& icon : m_icons)
    if (icon.m_nId == id) return icon.m_nCell;
  return -1;
}

// Comparing before subtracting keeps the unsigned counters from wrapping: with 1500 left,
// Tick(1499) leaves 1 and Tick(1) ends the big text. Time beyond the end is dropped, so Tick(2000)
// also ends it with a full 500 ms flash phase still ahead.
void CStatusWnd::Tick(DWORD elapsedMs) {
  if (m_dwBigTime) {
    if (elapsedMs < m_dwBigTime) {
      m_dwBigTime -= elapsedMs;
      return;
    }
    m_dwBigTime = 0;
    m_bPhase = true;
    m_dwFlashTime = kFlashMs;
    // The normal font measures differently, so a new rectangle is needed; a flash below changes no
    // size and only repaints.
    Layout(m_rcOwner);
    return;
  }
  if (!m_pCurrent || m_pCurrent->m_nMode != 1) return;
  if (elapsedMs < m_dwFlashTime) {
    m_dwFlashTime -= elapsedMs;
    return;
  }
  m_bPhase = !m_bPhase;
  m_dwFlashTime = kFlashMs;
  Repaint();
}

// Takes the largest extent over all entries, not just the current one, so switching texts in the
// same font leaves the width alone. The 2 added pixels leave room for the one-pixel border on both
// sides.
SIZE CStatusWnd::MeasureText(bool big) const {
  SIZE widest{0, 0};
  for (const CTextEntry& entry : m_texts) {
    const SIZE size = MeasureWithFont(entry.m_strText, big ? kBigFont : kNormalFont);
    widest.cx = std::max(widest.cx, size.cx + 2);
    widest.cy = std::max(widest.cy, size.cy + 2);
  }
  return widest;
}

SIZE CStatusWnd::MeasureIcons() const {
  SIZE total{0, 0};
  for (const CIconEntry& icon : m_icons) {
    if (icon.m_nCell < 0) continue;
    total.cx += icon.m_nCellWidth;
    total.cy = std::max<LONG>(total.cy, icon.m_nCellHeight);
  }
  return total;
}

// The bottom border, and the right border of the right window, fall one pixel outside the owner;
// the left window starts at a fixed -1. For an owner 0,0,400,200 and a width of 60, left spans -1
// to 59, right 341 to 401 and middle 170 to 230, all with bottom 201.
void CStatusWnd::Layout(const RECT& owner) {
  m_rcOwner = owner;
  const SIZE text = MeasureText(m_dwBigTime != 0);
  const SIZE icons = MeasureIcons();
  const int width = static_cast<int>(text.cx + icons.cx);
  const int bottom = owner.bottom + 1;
  const int top = bottom - static_cast<int>(std::max(text.cy, icons.cy));
  int left = -1;
  if (m_nPosition == eRight) left = owner.right - width + 1;
  if (m_nPosition == eMiddle) left = owner.left + (owner.right - owner.left - width) / 2;
  m_rcWindow = RECT{left, top, left + width, bottom};
  ApplyWindow();
}

// Reports what was asked for through Show, not the actual visibility, so it also works without a
// window. The colour prints in COLORREF order, blue first: RGB(255, 0, 0) comes out as 0000FF.
void CStatusWnd::Describe(std::string* out) const {
  if (!m_bShown || !m_pCurrent) return;
  static const char* kSides[3] = {"left", "right", "middle"};
  *out += "SW=";
  *out += kSides[std::clamp(m_nPosition, 0, 2)];
  *out += ",";
  AppendEscaped(out, m_pCurrent->m_strText);
  char tail[96];
  std::snprintf(tail, sizeof tail, ",%06X,%s,%d,%d,%d,%d\n", static_cast<unsigned>(m_pCurrent->m_crColour),
                m_dwBigTime ? "Big" : "Small", static_cast<int>(m_rcWindow.left), static_cast<int>(m_rcWindow.top),
                static_cast<int>(m_rcWindow.right - m_rcWindow.left),
                static_cast<int>(m_rcWindow.bottom - m_rcWindow.top));
  *out += tail;
}

// --- the automatic-control texts -------------------------------------------------------------------

namespace {

// Indexed by window number. State 5 is 4 + 1 and so selects left and right but not middle.
constexpr int kBits[3] = {4, 1, 2};  // left, right, middle

bool IsSelectedSide(unsigned int state, int window) { return (state & static_cast<unsigned>(kBits[window])) != 0; }
bool Is3DMethod(int method) { return method >= 0 && method <= 6; }

}  // namespace

// Starts from ClearAll because AddText and AddIcon append; a second run would otherwise double the
// entries. Ids 1, 2 and 5 share one string and differ in colour or mode. Both icons start hidden
// at cell -1.
void InitialiseAutoStatusWindows(CStatusWnd windows[3], const SAutoStatusFacts& f) {
  struct CText {
    int m_nId;
    UINT m_nString;
    COLORREF m_crColour;
    int m_nMode;
  };
  static const CText kTexts[] = {
      {1, 1695, RGB(0, 128, 0), 0}, {2, 1695, RGB(255, 0, 0), 1}, {3, 1696, RGB(0, 0, 0), 0},
      {0, 1697, RGB(0, 0, 0), 1},   {4, 3391, RGB(0, 0, 0), 0},   {5, 1695, RGB(0, 0, 0), 0},
  };
  for (int i = 0; i < 3; ++i) {
    windows[i].ClearAll();
    for (const CText& text : kTexts)
      windows[i].AddText(text.m_nId, LoadResourceStringOrEmpty(text.m_nString), text.m_crColour, text.m_nMode);
  }
  windows[0].AddIcon(1, -1, 5202, 15, 28);
  windows[0].AddIcon(2, -1, 5243, 32, 28);
  const bool autos = f.m_anSelectors[0] != 0;
  if (autos) {
    windows[0].SelectText(3, false);
    if (f.m_bGraderOrMill) {
      windows[1].SelectText(3, false);
      if (f.m_bAutoControlActive && (Is3DMethod(f.m_nMethod) || f.m_bDesignLoaded)) {
        windows[2].SelectText(3, false);
        windows[2].Show(true);
      }
    } else {
      windows[1].Show(false);
    }
  } else {
    for (int i = 0; i < 3; ++i) windows[i].SelectText(0, false);
  }
  windows[0].Show(autos);
  windows[1].Show(autos && f.m_bGraderOrMill);
}

void UpdateAutoStatusWindows(CStatusWnd windows[3], const SAutoStatusFacts& f) {
  const unsigned int s0 = f.m_anSelectors[0], s3 = f.m_anSelectors[3], s4 = f.m_anSelectors[4];
  if (f.m_bGraderOrMill) {  // both sides
    // Selector 4 outranks selector 3 on each side: with s3 = 7 and s4 = 6 the left and middle
    // windows get text 2 and the right one text 1.
    for (int i = 0; i < 3; ++i) windows[i].SelectText(IsSelectedSide(s4, i) ? 2 : IsSelectedSide(s3, i) ? 1 : 3, false);
    if (f.m_bConfigAllowsAutos) {
      windows[0].Show(s0 != 0 && f.m_nLeftSource != 0);
      windows[1].Show(s0 != 0 && f.m_nRightSource != 0);
      if (f.m_bAutoControlActive && Is3DMethod(f.m_nMethod)) {
        windows[2].Show(true);
        return;
      }
    } else {
      windows[0].Show(false);
      windows[1].Show(false);
    }
    windows[2].Show(false);
    return;
  }
  if (f.m_bCompactorWithIntelligentCompaction) {
    windows[0].Show(false);
    return;
  }
  if (f.m_bHasFeatureStatus) {
    windows[0].Show(true);
    // Hide both icons first, so that mode 0 needs no branch of its own and nothing stays from an
    // earlier mode.
    windows[0].SetIcon(1, -1);
    windows[0].SetIcon(2, -1);
    int mode = f.m_nFeatureMode;
    if (f.m_bTestFlag)
      mode = 0;
    else if ((mode == 1 || mode == 2) && f.m_nFeatureCount >= 1)
      mode = 1;
    else if (mode == 3 && f.m_nFeatureCount >= 1)
      mode = 3;
    int text = 3;
    int cell = 0;
    // With selector 3 set, mode 3 and the feature engaged, this gives text 5 and cell 1. Mode 0,
    // which the test flag forces, gives text 1 and leaves the icons hidden.
    if (s3 != 0 && mode != 0) {
      text = f.m_bFeatureEngaged ? 5 : 1;
      cell = f.m_bFeatureEngaged ? 1 : 0;
    } else if (s3 != 0) {
      text = 1;
    } else if (s4 != 0) {
      text = 2;
    }
    windows[0].SelectText(text, false);
    if (mode != 0) windows[0].SetIcon(1, cell);
    if (mode == 3) windows[0].SetIcon(2, 0);
    return;
  }
  // Here selector 3 outranks selector 4, the reverse of the two-sided case, and any non-zero value
  // counts whichever side its bit names.
  windows[0].SelectText(s3 != 0 ? 1 : s4 != 0 ? 2 : 3, false);
  windows[0].Show(s0 != 0);
  windows[1].Show(false);
}
