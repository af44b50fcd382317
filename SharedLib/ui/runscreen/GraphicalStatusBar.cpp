/*
 * Places and paints the visible elements of the run screen's bar in one row, with the icon box at
 * the right end. ComputeLayout does all the arithmetic and changes nothing, so it can be checked
 * without painting; OnPaint calls it anew each time and draws into its rectangles. The icon size,
 * strip and background colour are shared state of the statusbar functions, set up in the
 * constructor.
 */
#include "SharedLib/ui/runscreen/GraphicalStatusBar.h"

#include "SharedLib/tables/DisplayTables.h"
#include "host/gdi/Gdi.h"

namespace {

constexpr int kDividerWidth = 4;
constexpr uint32_t kDefaultIconSize = 16;

}  // namespace

// The icon box is built before the body sets the shared icon size, so it is given the width
// directly.
CGraphicalStatusBar::CGraphicalStatusBar(UINT iconStripId, COLORREF background)
    : m_iconBox(static_cast<int>(GetDisplayImageWidth(iconStripId, kDefaultIconSize))) {
  statusbar::SetIconSize(static_cast<int>(GetDisplayImageWidth(iconStripId, kDefaultIconSize)),
                         static_cast<int>(GetDisplayImageHeight(iconStripId, kDefaultIconSize)));
  statusbar::SetUpStrip(iconStripId, background);
}

void CGraphicalStatusBar::DumpAll(std::string* out) const {
  *out += "STATUSBAR_BEGIN\n";
  CStatusBarElementContainer::DumpAll(out);
  m_iconBox.Dump(out);
  *out += "STATUSBAR_END\n";
}

// Hidden elements are left out, and each text is followed by a separator, the last one too:
// "\n\n<b>Auto | 0.12 m | ". Painting does not refresh this text; a caller has to ask for it after
// a change.
void CGraphicalStatusBar::SetWindowTextFromElements() {
  std::string text = "\n\n";
  for (const auto& element : m_vecElements)
    if (element->m_bVisible) text += element->GetText() + " | ";
  SetWindowText(text.c_str());
}

CGraphicalStatusBar::CLayout CGraphicalStatusBar::ComputeLayout(int clientWidth, int clientHeight) const {
  CLayout layout;
  int count = 0;
  int widths = 0;
  for (const auto& element : m_vecElements)
    if (element->m_bVisible) {
      ++count;
      widths += element->m_nWidth;
    }
  const int box = m_iconBox.GetVisibleWidth();
  const bool boxShows = box > 0;
  if (count == 0 && !boxShows) return layout;
  // With the box showing there is one divider per element, otherwise one between neighbours. The
  // lower bound of 1 covers a box on its own, which still has a divider before it.
  const int dividers = std::max(boxShows ? count : count - 1, 1);
  const int spare = clientWidth - box - widths - kDividerWidth * dividers;
  int share = 0;
  int remainder = 0;
  // Without spare width the elements keep their own widths, and what does not fit may run past the
  // right edge.
  if (count > 0 && spare > 0) {
    share = spare / count;
    remainder = spare % count;
  }
  int x = 0;
  bool first = true;
  for (const auto& element : m_vecElements) {
    if (!element->m_bVisible) continue;
    if (!first) {
      layout.m_vecDividers.push_back(x);
      x += kDividerWidth;
    }
    first = false;
    int width = element->m_nWidth + share;
    if (remainder > 0) {
      ++width;
      --remainder;
    }
    layout.m_vecElements.emplace_back(x, 0, x + width, clientHeight);
    x += width;
  }
  // With only the box showing, the spare width lies to its left: 300 - 16 - 4 = 280 puts the
  // divider at 280 and the box at 284.
  if (count == 0) x = spare;
  if (boxShows) {
    layout.m_vecDividers.push_back(x);
    x += kDividerWidth + remainder;
    layout.m_rcIconBox = CRect(x, 0, x + box, clientHeight);
  }
  return layout;
}

// Draws in the two middle columns of the four. LineTo leaves out its end point, so the shadow line
// covers x + 1 and the face line x + 2. The old pen is selected back before the two are deleted.
void CGraphicalStatusBar::DrawDivider(CDC* dc, int x, int bottom) const {
  dc->FillSolidRect(x, 0, kDividerWidth, bottom, statusbar::GetBackgroundColour());
  HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  HPEN face = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = ::SelectObject(*dc, shadow);
  ::MoveToEx(*dc, x + 1, 2, nullptr);
  ::LineTo(*dc, x + 3, 2);
  ::MoveToEx(*dc, x + 1, 2, nullptr);
  ::LineTo(*dc, x + 1, bottom - 3);
  ::SelectObject(*dc, face);
  ::MoveToEx(*dc, x + 2, bottom - 3, nullptr);
  ::LineTo(*dc, x, bottom - 3);
  ::MoveToEx(*dc, x + 2, bottom - 3, nullptr);
  ::LineTo(*dc, x + 2, 2);
  ::SelectObject(*dc, old);
  ::DeleteObject(shadow);
  ::DeleteObject(face);
}

void CGraphicalStatusBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const COLORREF background = statusbar::GetBackgroundColour();
  const CLayout layout = ComputeLayout(client.Width(), client.Height());
  const int box = m_iconBox.GetVisibleWidth();
  // Icons draw only their cell: the rest of a widened icon element shows the bar's background.
  dc.FillSolidRect(&client, background);
  if (layout.m_vecElements.empty()) {
    dc.FillSolidRect(0, 0, client.Width() - box, client.Height(), background);
    if (box == 0) return;
  }
  for (int x : layout.m_vecDividers) DrawDivider(&dc, x, client.bottom);
  // The layout has rectangles for visible elements only, so this index moves on only for those, in
  // the same list order.
  size_t next = 0;
  for (const auto& element : m_vecElements) {
    if (!element->m_bVisible) continue;
    const CRect& r = layout.m_vecElements[next++];
    element->Draw(&dc, r.left, r.top, r.right, r.bottom, background);
  }
  if (!layout.m_rcIconBox.IsRectEmpty()) {
    const CRect& r = layout.m_rcIconBox;
    m_iconBox.Draw(&dc, r.left, r.top, r.right, r.bottom, background);
  }
}
