#pragma once
// The information display windows of the run screen's seven screens: a rectangle of cells, one
// per information line, for both programs (each program's window chooses the lines). Screens 0 to 4 hold up to 5 lines
// in the small layout (a column at the right edge for more than 3 lines, a strip along the bottom for 1 to 3, nothing
// for none); screens 5 and 6 ("Info1", "Info2") hold up to 10 in the large layout (the whole screen, one column up to 3
// lines, two from 4). Painted on the UI thread: every paint takes one snapshot through the display line set, updates
// every line and draws off-screen before one copy to the screen.

#include <memory>
#include <string>
#include <vector>

#include "ShellLib/runscreen/InfoScreenDisplayLine.h"
#include "ShellLib/runscreen/InfoScreenLayout.h"
#include "ShellLib/runscreen/NonThreadedDisplayWindow.h"
#include "host/mfc/GdiObject.h"

// Geometry by control box type.
int GetInfoPanelWidth();   // 108, 108, 180
int GetInfoStripHeight();  // 32, 42, 65
int GetInfoLabelHeight();  // 15, 14, 28
// 5 for screens 0 to 4, 10 for 5 and 6, 0 otherwise.
int GetInfoScreenLineCount(int screen);
// A one-pixel line in the colour, the separators between the cells.
void DrawInfoSeparator(CDC* dc, COLORREF colour, int x1, int y1, int x2, int y2);

class CSmallInfoScreenLayout final : public CInfoScreenLayout {
 public:
  using CInfoScreenLayout::CInfoScreenLayout;
  RECT GetCellRect(int index) const override;
  void GetDisplayType(CDisplayWindowLayout* layout) const override;
  void DrawSeparators(CDC* dc) const override;
  void Layout() override;

 private:
  static constexpr unsigned kPanelThreshold = 3;
  RECT m_rcWindow{};
};

class CLargeInfoScreenLayout final : public CInfoScreenLayout {
 public:
  using CInfoScreenLayout::CInfoScreenLayout;
  void GetDisplayType(CDisplayWindowLayout* layout) const override;
  void DrawSeparators(CDC* dc) const override;
  void Layout() override;
  int GetColumnCount() const { return m_nColumns; }

 private:
  int m_nColumns = 1;
  int m_nSeparatorX = 0;
  int m_nSeparatorTop = 0;
  int m_nSeparatorRight = 0;
  int m_nSeparatorBottom = 0;
  int m_nCellCount = 0;
};

class CInformationDisplayWindow : public CNonThreadedDisplayWindow {
 public:
  CInformationDisplayWindow(int screen, COLORREF background);
  ~CInformationDisplayWindow() override;

  void Paint(CDC* dc, const CRect& rect) override;
  void GetLayout(CDisplayWindowLayout* layout) override;
  void Describe(std::string* text) override;
  void OnSize(int width, int height) override;
  virtual void OnInfoEvent(int code);

  void ClearLines();
  void AddLine(std::shared_ptr<CInfoScreenDisplayLine> line);
  int LayOutLines();

  int GetScreen() const { return m_nScreen; }
  size_t GetLineCount() const { return m_lines.size(); }
  const std::shared_ptr<CInfoScreenDisplayLine>& GetLine(size_t index) const { return m_lines[index]; }
  CInfoScreenLayout* GetInfoLayout() const { return m_pLayout.get(); }
  // The window rectangle the layout divides: (0, 0, width, height) once sized.
  const RECT& GetWindowRect() const { return m_rcWindow; }

 protected:
  bool m_bLaidOut = false;
  int m_nScreen;
  std::vector<std::shared_ptr<CInfoScreenDisplayLine>> m_lines;
  CDC m_canvasDC;
  CBitmap m_canvasBitmap;
  // The DC's bitmap before the canvas bitmap, kept as its handle: the wrapper that
  // CDC::SelectObject answers is temporary and goes at the UI thread's next idle time.
  HGDIOBJ m_hOldCanvasBitmap = nullptr;
  RECT m_rcWindow{};
  std::unique_ptr<CInfoScreenLayout> m_pLayout;
};
