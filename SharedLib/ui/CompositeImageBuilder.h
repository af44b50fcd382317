#pragma once
// Builds the images of an image list from smaller images side by side: a row of up to five
// columns, each showing one image of its own source list centred in the column, on a background
// colour and optionally on a highlight (solid, or a checkerboard of the highlight colour and
// white). Each finished row is added to the target list as one image, its background colour
// transparent.
//
// Calling order: SetColumn for every column, Prepare once, then for each image DrawColumn for
// the columns to fill (a column not drawn keeps what the previous row left there) and
// AddComposite. The source and target lists are not owned. One thread.

#include "host/mfc/GdiObject.h"

class CCompositeImageBuilder {
 public:
  static constexpr int kMaxColumns = 5;

  // A column count outside 0..5 makes a builder with no columns.
  CCompositeImageBuilder(CImageList* target, int rowHeight, int columnCount, COLORREF background);
  ~CCompositeImageBuilder();
  CCompositeImageBuilder(const CCompositeImageBuilder&) = delete;
  CCompositeImageBuilder& operator=(const CCompositeImageBuilder&) = delete;

  // False for an index outside the columns, no list, or a list without an image 0. A width of 0
  // or less is the width of image 0.
  bool SetColumn(int index, CImageList* source, int width);
  // Places the columns from the left and creates the row bitmap and the target list (images of
  // the row's size). False, creating nothing, when a column has no source list.
  bool Prepare();
  // imageIndex -1 leaves the column as background (or highlight).
  bool DrawColumn(int index, int imageIndex, bool highlighted);
  // True when the target list took the row.
  bool AddComposite();

  // The highlight: 0xC0C0C0 in a checkerboard with white unless changed. For tests: the program
  // keeps that highlight.
  void SetHighlight(COLORREF colour, bool solid);

 private:
  struct CColumn {
    CImageList* m_pSource = nullptr;
    RECT m_rcImage{};  // image 0 of the source
    int m_nWidth = 0;
    RECT m_rcColumn{};  // in the row
  };

  CImageList* m_pTarget;
  int m_nRowHeight;
  int m_nColumnCount;
  COLORREF m_crBackground;
  CColumn m_aColumns[kMaxColumns];
  RECT m_rcRow{};
  HDC m_hMemoryDC = nullptr;
  HBITMAP m_hRowBitmap = nullptr;
  COLORREF m_crHighlight = RGB(0xC0, 0xC0, 0xC0);
  bool m_bSolidHighlight = false;
  HBITMAP m_hPatternBitmap = nullptr;
  HBRUSH m_hPatternBrush = nullptr;
};
