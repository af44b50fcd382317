/*
 * Divides a window into cells and paints information lines into them through an off-screen canvas.
 * AddLine passes the number of lines to the layout, and that number decides the placement
 * GetLayout reports. OnSize fixes the rectangle, has the layout compute its cells and hands each
 * line its area; Paint then draws background, separators and lines on the canvas and copies it out
 * once. AddLine and ClearLines only mark the cells as stale, and Paint lays them out again when it
 * finds that mark. A window whose screen number is outside 0 to 6 has no layout and paints
 * nothing.
 */
#include "ShellLib/runscreen/InformationDisplayWindow.h"

#include <algorithm>
#include <cstdio>

#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/gdi/DeviceContext.h"

namespace {

// Pixel sizes for one control box type: the width of the right-hand column, the height of the
// bottom strip and the height of a label.
struct SInfoGeometry {
  int m_nPanelWidth;
  int m_nStripHeight;
  int m_nLabelHeight;
};
// Control box types 1, 2 and 3; any other type takes the first row.
const SInfoGeometry kGeometry[3] = {
    {108, 32, 15},
    {108, 42, 14},
    {180, 65, 28},
};
// The type is asked for at each call, so no size is cached. Type 3 gives 180, 65 and 28; an
// unlisted type such as 7 gives 108, 32 and 15.
const SInfoGeometry& Geometry() {
  const LONG type = GetControlBoxType();
  return kGeometry[type == 2 ? 1 : type == 3 ? 2 : 0];
}

}  // namespace

// The old pen goes back before the local pen's destructor deletes it, since GDI does not delete a
// selected pen. LineTo leaves out its end point: from (0, 10) to (5, 10) it paints x 0 to 4.
void DrawInfoSeparator(CDC* dc, COLORREF colour, int x1, int y1, int x2, int y2) {
  CPen pen;
  pen.CreatePen(PS_SOLID, 1, colour);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  dc->SelectObject(old);
}

int GetInfoPanelWidth() { return Geometry().m_nPanelWidth; }
int GetInfoStripHeight() { return Geometry().m_nStripHeight; }
int GetInfoLabelHeight() { return Geometry().m_nLabelHeight; }

// The ranges match those by which the window's constructor picks its layout, so the two must
// change together.
int GetInfoScreenLineCount(int screen) {
  if (screen >= 0 && screen <= 4) return 5;
  if (screen == 5 || screen == 6) return 10;
  return 0;
}

// --- layouts ----------------------------------------------------------------------------------------------

CInfoScreenLayout::CInfoScreenLayout(COLORREF background, CInformationDisplayWindow* window)
    : m_crBackground(background), m_pWindow(window), m_pFontManager(std::make_shared<CInfoScreenFontManager>()) {}

// An index without a cell, for instance before the first Layout, gives an empty rectangle instead
// of a read past the vector.
RECT CInfoScreenLayout::GetCellRect(int index) const {
  if (index < 0 || index >= static_cast<int>(m_cells.size())) return RECT{0, 0, 0, 0};
  return m_cells[static_cast<size_t>(index)];
}

const RECT& CInfoScreenLayout::WindowRect() const { return m_pWindow->GetWindowRect(); }

void CSmallInfoScreenLayout::Layout() {
  // Kept as a copy, so that DrawSeparators works from the same rectangle as the cells even if the
  // window's own has changed since.
  m_rcWindow = WindowRect();
  m_cells.clear();
  m_nLabelHeight = GetInfoLabelHeight();
  m_nVerticalMargin = 2;
  m_nHorizontalMargin = 3;
  const int count = static_cast<int>(m_nLineCount);
  if (count == 0) return;
  const RECT& w = m_rcWindow;
  if (m_nLineCount > kPanelThreshold) {
    m_nRowHeight = static_cast<int>(w.bottom - w.top) / count;
    m_nColumnWidth = GetInfoPanelWidth();
    // Pixels left over by the division go one each to the first rows: a height of 242 for 5 lines
    // gives 48 each and 2 over, hence 49, 49, 48, 48, 48.
    const int remainder = static_cast<int>(w.bottom - w.top) - m_nRowHeight * count;
    LONG top = w.top;
    for (int i = 0; i < count; ++i) {
      const LONG bottom = top + m_nRowHeight + (i < remainder ? 1 : 0);
      // The column width serves as the right edge itself, which holds because the window rectangle
      // starts at x 0.
      m_cells.push_back(RECT{w.left, top, m_nColumnWidth, bottom});
      top = bottom;
    }
    return;
  }
  m_nRowHeight = GetInfoStripHeight();
  m_nColumnWidth = static_cast<int>(w.right - w.left) / count;
  const int remainder = static_cast<int>(w.right - w.left) - m_nColumnWidth * count;
  LONG left = w.left;
  for (int i = 0; i < count; ++i) {
    // A width of 320 for 3 lines gives columns of 106 and 2 over: the cells run 0 to 108, 107 to
    // 215 and 214 to 321, the last one ending a pixel past the window.
    const LONG right = left + m_nColumnWidth + 1 + (i < remainder ? 1 : 0);
    m_cells.push_back(RECT{left, w.top, right, m_nRowHeight});
    left = right - 1;  // neighbours share one pixel column
  }
}

// Lines get a cell narrowed evenly from both sides to about the screen width divided by 3.4, while
// the separators use the full one. On a screen 320 wide the limit is 94, so a cell from 0 to 108
// becomes 7 to 101.
RECT CSmallInfoScreenLayout::GetCellRect(int index) const {
  RECT cell = CInfoScreenLayout::GetCellRect(index);
  const int allowed = static_cast<int>(GetScreenWidth() / 3.4);
  const int width = static_cast<int>(cell.right - cell.left);
  if (width > allowed) {
    const int shrink = (width - allowed) / 2;
    cell.left += shrink;
    cell.right -= shrink;
  }
  return cell;
}

void CSmallInfoScreenLayout::GetDisplayType(CDisplayWindowLayout* layout) const {
  if (m_nLineCount > kPanelThreshold) {
    *layout = {CDisplayWindow::eLayoutRightStrip, GetInfoPanelWidth()};
  } else if (m_nLineCount > 0) {
    *layout = {CDisplayWindow::eLayoutBottomStrip, GetInfoStripHeight()};
  } else {
    *layout = {CDisplayWindow::eLayoutNotPlaced, 0};
  }
}

void CSmallInfoScreenLayout::DrawSeparators(CDC* dc) const {
  if (m_cells.empty()) return;
  const RECT& w = m_rcWindow;
  if (m_nLineCount > kPanelThreshold) {
    DrawInfoSeparator(dc, RGB(0, 0, 0), static_cast<int>(w.left), static_cast<int>(w.top), static_cast<int>(w.left),
                      static_cast<int>(w.bottom));
    // The last cell has no line below it, and each grey line stops 4 pixels short of the cell's
    // sides.
    for (size_t i = 0; i + 1 < m_cells.size(); ++i) {
      const RECT& c = m_cells[i];
      DrawInfoSeparator(dc, RGB(192, 192, 192), static_cast<int>(c.left) + 4, static_cast<int>(c.bottom),
                        static_cast<int>(c.right) - 4, static_cast<int>(c.bottom));
    }
    return;
  }
  DrawInfoSeparator(dc, RGB(0, 0, 0), static_cast<int>(w.left), static_cast<int>(w.top), static_cast<int>(w.right),
                    static_cast<int>(w.top));
}

void CLargeInfoScreenLayout::Layout() {
  m_cells.clear();
  const int count = static_cast<int>(m_nLineCount);
  if (count == 0) return;
  const RECT& w = WindowRect();
  const int width = static_cast<int>(w.right - w.left);
  const int height = static_cast<int>(w.bottom - w.top);
  if (count < 4) {
    m_nColumns = 1;
    m_nColumnWidth = width;
    m_nCellCount = count;
    m_nRowHeight = height / count;
  } else {
    m_nColumns = 2;
    // An odd count is rounded up to fill the last row: 5 lines give 6 cells in 3 rows, the sixth
    // without a line.
    m_nCellCount = (count + 1) / 2 * 2;
    m_nColumnWidth = width / 2;
    m_nRowHeight = height / ((count + 1) / 2);
    m_nSeparatorX = (width + 1) / 2 - 1;
    m_nSeparatorTop = static_cast<int>(w.top);
    m_nSeparatorRight = static_cast<int>(w.right);
    m_nSeparatorBottom = static_cast<int>(w.bottom);
  }
  m_nHorizontalMargin = 3;
  m_nVerticalMargin = m_nCellCount > 6 ? 1 : 3;
  m_nLabelHeight = GetInfoLabelHeight();
  const int remainder = width - m_nColumnWidth * m_nColumns;
  LONG previousRight = 0;
  for (int i = 0; i < m_nCellCount; ++i) {
    const int column = i % m_nColumns;
    const int t = column + 1;
    // Right edges are the last pixel of the column, and an odd pixel goes to the right column: a
    // width of 321 gives 0 to 159 and 160 to 320.
    const LONG right = (t % m_nColumns) < remainder ? m_nColumnWidth * t : m_nColumnWidth * t - 1;
    const LONG left = column == 0 ? 0 : previousRight + 1;
    const LONG top = (i / m_nColumns) * m_nRowHeight;
    m_cells.push_back(RECT{left, top, right, top + m_nRowHeight});
    previousRight = right;
  }
}

void CLargeInfoScreenLayout::GetDisplayType(CDisplayWindowLayout* layout) const {
  *layout = m_nLineCount > 0 ? CDisplayWindowLayout{CDisplayWindow::eLayoutFirstFilling, 0}
                             : CDisplayWindowLayout{CDisplayWindow::eLayoutNotPlaced, 0};
}

void CLargeInfoScreenLayout::DrawSeparators(CDC* dc) const {
  // A layout without lines returns before it resets m_nCellCount, so the cells themselves must be
  // tested before that count is used as an index limit.
  if (m_cells.empty()) return;
  const COLORREF grey = RGB(144, 144, 144);
  if (m_nColumns == 2) {
    // The last two cells form the bottom row and get no line below them.
    for (int i = 0; i < m_nCellCount - 2; ++i) {
      const RECT& c = m_cells[static_cast<size_t>(i)];
      DrawInfoSeparator(dc, grey, static_cast<int>(c.left) - 1, static_cast<int>(c.bottom) - 1,
                        static_cast<int>(c.right), static_cast<int>(c.bottom) - 1);
    }
    DrawInfoSeparator(dc, grey, m_nSeparatorX, m_nSeparatorTop, m_nSeparatorX, m_nSeparatorBottom);
    return;
  }
  for (int i = 0; i < m_nCellCount - 1; ++i) {
    const RECT& c = m_cells[static_cast<size_t>(i)];
    DrawInfoSeparator(dc, grey, static_cast<int>(c.left), static_cast<int>(c.bottom), static_cast<int>(c.right),
                      static_cast<int>(c.bottom));
  }
}

// --- the window -------------------------------------------------------------------------------------------------

CInformationDisplayWindow::CInformationDisplayWindow(int screen, COLORREF background) : m_nScreen(screen) {
  // The layout only stores the window pointer while it is being built, so passing it from this
  // constructor reads nothing unfinished.
  if (screen == 5 || screen == 6)
    m_pLayout = std::make_unique<CLargeInfoScreenLayout>(background, this);
  else if (screen >= 0 && screen <= 4)
    m_pLayout = std::make_unique<CSmallInfoScreenLayout>(background, this);
}

CInformationDisplayWindow::~CInformationDisplayWindow() {
  // The canvas bitmap is destroyed before the canvas DC, being declared after it, so it must be
  // deselected first for GDI to delete it.
  if (m_hOldCanvasBitmap) ::SelectObject(m_canvasDC.GetSafeHdc(), m_hOldCanvasBitmap);
}

void CInformationDisplayWindow::ClearLines() {
  m_lines.clear();
  if (m_pLayout) m_pLayout->SetLineCount(0);
  m_bLaidOut = false;
}

// A null line is ignored. The count reaches the layout at once, so GetLayout answers correctly
// before any cells exist.
void CInformationDisplayWindow::AddLine(std::shared_ptr<CInfoScreenDisplayLine> line) {
  if (!line) return;
  line->ApplyUnits();
  m_lines.push_back(std::move(line));
  if (m_pLayout) m_pLayout->SetLineCount(static_cast<unsigned>(m_lines.size()));
  m_bLaidOut = false;
}

// The order matters: the count feeds Layout, and SetArea reads the cells that Layout has just
// made. Returns the number of lines, or 0 without a layout.
int CInformationDisplayWindow::LayOutLines() {
  if (!m_pLayout) return 0;
  m_pLayout->SetLineCount(static_cast<unsigned>(m_lines.size()));
  m_pLayout->Layout();
  for (size_t i = 0; i < m_lines.size(); ++i) m_lines[i]->SetArea(*m_pLayout, static_cast<int>(i));
  m_bLaidOut = true;
  return static_cast<int>(m_lines.size());
}

void CInformationDisplayWindow::GetLayout(CDisplayWindowLayout* layout) {
  if (m_pLayout)
    m_pLayout->GetDisplayType(layout);
  else
    *layout = {CDisplayWindow::eLayoutNotPlaced, 0};
}

void CInformationDisplayWindow::OnSize(int width, int height) {
  CDisplayWindow::OnSize(width, height);
  m_rcWindow = RECT{0, 0, width, height};
  LayOutLines();
  // The former bitmap goes back into the DC first, because the canvas bitmap cannot be deleted
  // while selected.
  if (m_hOldCanvasBitmap) ::SelectObject(m_canvasDC.GetSafeHdc(), m_hOldCanvasBitmap);
  m_hOldCanvasBitmap = nullptr;
  m_canvasBitmap.DeleteObject();
  if (!m_canvasDC.GetSafeHdc()) m_canvasDC.Attach(CreateCompatibleDC(nullptr));
  HDC screen = ::GetDC(nullptr);
  // Made from the screen's DC, since a new memory DC holds a monochrome bitmap and would yield
  // another. A zero width or height is raised to 1.
  m_canvasBitmap.Attach(CreateCompatibleBitmap(screen, std::max(width, 1), std::max(height, 1)));
  ::ReleaseDC(nullptr, screen);
  m_hOldCanvasBitmap = ::SelectObject(m_canvasDC.GetSafeHdc(), m_canvasBitmap.GetSafeHandle());
}

void CInformationDisplayWindow::Paint(CDC* dc, const CRect&) {
  if (!m_pLayout || !m_canvasDC.GetSafeHdc() || !dc) return;
  if (!m_bLaidOut) LayOutLines();
  CDC& canvas = m_canvasDC;
  const COLORREF background = m_pLayout->GetBackground();
  const int width = static_cast<int>(m_rcWindow.right - m_rcWindow.left);
  const int height = static_cast<int>(m_rcWindow.bottom - m_rcWindow.top);
  canvas.SetBkColor(background);
  canvas.SetBkMode(TRANSPARENT);
  canvas.SetTextColor(RGB(0, 0, 0));
  canvas.FillSolidRect(0, 0, width, height, background);
  // Remembered so that a font selected by a line does not stay in the canvas after the paint.
  HGDIOBJ font = GetCurrentObject(canvas.GetSafeHdc(), OBJ_FONT);
  m_pLayout->DrawSeparators(&canvas);
  for (const auto& line : m_lines) {
    line->Update();
    line->Draw(&canvas);
  }
  if (font) SelectObject(canvas.GetSafeHdc(), font);
  dc->BitBlt(0, 0, width, height, &canvas, 0, 0, SRCCOPY);
}

// Code 15 makes the lines apply their units again and is not passed on as an event.
void CInformationDisplayWindow::OnInfoEvent(int code) {
  for (const auto& line : m_lines) {
    if (code == 15)
      line->ApplyUnits();
    else
      line->OnEvent(code);
  }
}

void CInformationDisplayWindow::Describe(std::string* text) {
  if (!IsWindowShown()) return;
  // Large enough for the longest text: 9 characters of label, four numbers of up to 11, 3 commas,
  // the newline and the terminator make 58.
  char head[96];
  std::snprintf(head, sizeof head, "TEXTAREA=%d,%d,%d,%d\n", static_cast<int>(m_rcWindow.left),
                static_cast<int>(m_rcWindow.top), static_cast<int>(m_rcWindow.right),
                static_cast<int>(m_rcWindow.bottom));
  *text += head;
  for (const auto& line : m_lines) {
    line->Describe(text);
    *text += "\n";
  }
}
