#pragma once
// List boxes that show tables of text with tab stops: CTwoColumnListBox (a label and a value per
// line, the value column starting at a fraction of the width) and, in MultipleColumnListBox.h,
// CMultipleColumnListBox. A column's text is cut, at a whole character, so that it never runs into
// the next column; the last column is never cut. Dialogs subclass a list box of their template
// (with LBS_USETABSTOPS), set the columns up, then add lines.

#include <string>
#include <vector>

#include "host/controls/Controls.h"  // GetListBoxAverageCharacterWidth
#include "host/mfc/Ctrls.h"

// Pixels in list-box tab units: (pixels x 4 - 2) / average width; 0 without a positive width.
int PixelsToTabUnits(int pixels, int averageWidth);
// The longest start of the text, ending at a whole UTF-8 character, that is at most `width`
// pixels wide in the list box's font.
std::string CutTextToWidth(HWND listBox, const std::string& text, int width);

class CTwoColumnListBox : public CListBox {
 public:
  // One tab stop at fraction x the window width; the left column ends `gap` pixels before it.
  void SetColumnSplit(double fraction, int gap);
  // The left text cut to its column, a tab and the right text whole; appended with index -1,
  // else inserted there. The list box's answer.
  int AddItem(const std::string& left, const std::string& right, int index = -1);

  int GetLeftColumnWidth() const { return m_nLeftColumnWidth; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nLeftColumnWidth = 0;
  double m_dSplit = 0;
  int m_nGap = 0;
};
