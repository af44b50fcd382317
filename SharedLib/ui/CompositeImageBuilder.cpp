#include "SharedLib/ui/CompositeImageBuilder.h"

#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"
#include "host/user/WinUser.h"

CCompositeImageBuilder::CCompositeImageBuilder(CImageList* target, int rowHeight, int columnCount, COLORREF background)
    : m_pTarget(target),
      m_nRowHeight(rowHeight),
      m_nColumnCount(columnCount >= 0 && columnCount <= kMaxColumns ? columnCount : 0),
      m_crBackground(background) {
  // An 8 x 8 checkerboard, rows of one word: 0 bits take the text colour (the highlight), 1 bits
  // the background colour (white).
  static const BYTE kChecker[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  m_hPatternBitmap = ::CreateBitmap(8, 8, 1, 1, kChecker);
  if (m_hPatternBitmap) m_hPatternBrush = ::CreatePatternBrush(m_hPatternBitmap);
}

CCompositeImageBuilder::~CCompositeImageBuilder() {
  if (m_hPatternBrush) ::DeleteObject(m_hPatternBrush);
  if (m_hPatternBitmap) ::DeleteObject(m_hPatternBitmap);
  if (m_hRowBitmap) ::DeleteObject(m_hRowBitmap);
  if (m_hMemoryDC) ::DeleteDC(m_hMemoryDC);
}

bool CCompositeImageBuilder::SetColumn(int index, CImageList* source, int width) {
  if (index < 0 || index >= m_nColumnCount || !source) return false;
  int cx = 0, cy = 0;
  if (ImageList_GetImageCount(source->GetSafeHandle()) < 1 || !ImageList_GetIconSize(source->GetSafeHandle(), &cx, &cy))
    return false;
  CColumn& column = m_aColumns[index];
  column.m_pSource = source;
  column.m_rcImage = RECT{0, 0, cx, cy};
  column.m_nWidth = width > 0 ? width : cx;
  return true;
}

bool CCompositeImageBuilder::Prepare() {
  for (int i = 0; i < m_nColumnCount; ++i)
    if (!m_aColumns[i].m_pSource) return false;
  int x = 0;
  for (int i = 0; i < m_nColumnCount; ++i) {
    CColumn& column = m_aColumns[i];
    column.m_rcColumn = RECT{x, 0, x + column.m_nWidth, m_nRowHeight};
    x += column.m_nWidth;
  }
  m_rcRow = RECT{0, 0, x, m_nRowHeight};
  HDC screen = ::GetDC(nullptr);
  m_hMemoryDC = ::CreateCompatibleDC(screen);
  m_hRowBitmap = ::CreateCompatibleBitmap(screen, x, m_nRowHeight);
  ::ReleaseDC(nullptr, screen);
  if (!m_hMemoryDC || !m_hRowBitmap || !m_pTarget) return false;
  if (!m_pTarget->Create(x, m_nRowHeight, ILC_COLOR24 | ILC_MASK, 0, 10)) return false;
  ::SetTextColor(m_hMemoryDC, m_crHighlight);
  ::SetBkColor(m_hMemoryDC, RGB(255, 255, 255));
  return true;
}

bool CCompositeImageBuilder::DrawColumn(int index, int imageIndex, bool highlighted) {
  if (index < 0 || index >= m_nColumnCount || !m_aColumns[index].m_pSource || !m_hMemoryDC) return false;
  const CColumn& column = m_aColumns[index];
  HGDIOBJ previous = ::SelectObject(m_hMemoryDC, m_hRowBitmap);
  HBRUSH background = ::CreateSolidBrush(m_crBackground);
  ::FillRect(m_hMemoryDC, &column.m_rcColumn, background);
  ::DeleteObject(background);
  if (highlighted) {
    if (m_bSolidHighlight) {
      HBRUSH solid = ::CreateSolidBrush(m_crHighlight);
      ::FillRect(m_hMemoryDC, &column.m_rcColumn, solid);
      ::DeleteObject(solid);
    } else if (m_hPatternBrush) {
      ::FillRect(m_hMemoryDC, &column.m_rcColumn, m_hPatternBrush);
    }
  }
  if (imageIndex >= 0) {
    const int imageWidth = column.m_rcImage.right - column.m_rcImage.left;
    const int imageHeight = column.m_rcImage.bottom - column.m_rcImage.top;
    ImageList_Draw(column.m_pSource->GetSafeHandle(), imageIndex, m_hMemoryDC,
                   column.m_rcColumn.left + (column.m_nWidth - imageWidth) / 2, (m_nRowHeight - imageHeight) / 2,
                   ILD_TRANSPARENT);
  }
  ::SelectObject(m_hMemoryDC, previous);
  return true;
}

bool CCompositeImageBuilder::AddComposite() {
  if (!m_hRowBitmap || !m_pTarget || !m_pTarget->GetSafeHandle()) return false;
  return ImageList_AddMasked(m_pTarget->GetSafeHandle(), m_hRowBitmap, m_crBackground) >= 0;
}

void CCompositeImageBuilder::SetHighlight(COLORREF colour, bool solid) {
  m_crHighlight = colour;
  m_bSolidHighlight = solid;
  if (m_hMemoryDC) ::SetTextColor(m_hMemoryDC, colour);
}
