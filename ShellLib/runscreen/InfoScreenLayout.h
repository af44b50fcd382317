#pragma once
// The cell layout of one information display window, as its lines see it: the cells, margins,
// label height, background and the font manager that every line of the window shares. The two
// layouts (small and large) and the definitions live with the window (InformationDisplayWindow.h
// and .cpp), which owns its layout and whose rectangle the layout divides.

#include <memory>
#include <vector>

#include "SharedLib/ui/DisplayWindow.h"
#include "ShellLib/runscreen/InfoScreenFontManager.h"
#include "host/gdi/GdiTypes.h"
#include "host/mfc/DC.h"

class CInformationDisplayWindow;

class CInfoScreenLayout {
 public:
  CInfoScreenLayout(COLORREF background, CInformationDisplayWindow* window);
  virtual ~CInfoScreenLayout() = default;

  virtual RECT GetCellRect(int index) const;
  virtual void GetDisplayType(CDisplayWindowLayout* layout) const = 0;
  virtual void DrawSeparators(CDC* dc) const = 0;
  virtual void Layout() = 0;

  void SetLineCount(unsigned count) { m_nLineCount = count; }
  unsigned GetLineCount() const { return m_nLineCount; }
  COLORREF GetBackground() const { return m_crBackground; }
  int GetVerticalMargin() const { return m_nVerticalMargin; }
  int GetHorizontalMargin() const { return m_nHorizontalMargin; }
  int GetLabelHeight() const { return m_nLabelHeight; }
  size_t GetCellCount() const { return m_cells.size(); }
  const std::shared_ptr<CInfoScreenFontManager>& GetFontManager() const { return m_pFontManager; }

 protected:
  const RECT& WindowRect() const;

  COLORREF m_crBackground;
  int m_nColumnWidth = 0;
  int m_nRowHeight = 0;
  int m_nVerticalMargin = 0;
  int m_nHorizontalMargin = 0;
  int m_nLabelHeight = 0;
  CInformationDisplayWindow* m_pWindow;
  unsigned m_nLineCount = 0;
  std::vector<RECT> m_cells;
  std::shared_ptr<CInfoScreenFontManager> m_pFontManager;
};
