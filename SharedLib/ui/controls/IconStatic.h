#pragma once
// A static text whose text can hold small pictures: "%" followed by a picture name ("%grade/",
// "%pitch+" …) is drawn as that picture in the line; a "%" that starts no name is drawn as text.
// Line feeds start new lines, and text too long for a line wraps at spaces. The control keeps the
// text itself. The glyph functions give the
// picture reference (with a leading space) for a slope, grade, cross-slope, pitch or
// forward-slope value; the text arguments are the values as shown, so that a value that rounds
// to zero on the screen gets the level picture too.

#include <string>

#include "host/mfc/Ctrls.h"

class CIconStatic : public CStatic {
 public:
  CIconStatic() = default;

  void SetFillColour(COLORREF colour);
  const std::string& GetText() const { return m_strText; }

  virtual void Draw(CDC* dc);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;

 private:
  void DrawPiece(HDC dc, const std::string& piece);
  void DrawForwardArrow(HDC dc);
  // Draws the bitmap of the picture table row and moves x on.
  void DrawBitmap(HDC dc, UINT bitmapId, int offset, int extraSpace);

  std::string m_strText;
  int m_nX = 0;
  int m_nY = 0;
  int m_nLineHeight = 0;
  COLORREF m_crBackground = 0;
  bool m_bBackgroundSet = false;
  CRect m_rcClient;
};

std::string GetSlopeGlyph(double x);
std::string GetGradeDirectionGlyph(double x);
std::string GetCrossDirectionGlyph(double x);
// True when the text is not empty and reads as a number of magnitude below 1e-9, or is the
// text of string resource 20271 ("Level").
bool IsLevelText(const std::string& text);
std::string GetSlopeGlyphForText(double x, const std::string& text);
std::string GetPitchGlyphForText(double x, const std::string& text);
std::string GetForwardSlopeGlyphForText(double x, const std::string& text);

// The control's text read as a number rounded to that many decimals; 1e308 (no value) when it is
// empty or no number.
double GetDlgItemDouble(CWnd* dialog, int controlId, int decimals);
// The control's text set to x with exactly that many decimals.
void SetDlgItemDouble(double x, CWnd* dialog, int controlId, int decimals);
