#pragma once
// Two small static controls of the dialogs: an etched line (CSeparator), and a label followed on
// the same line by an etched line that fills the rest of its width (CStaticSeparator). A label
// text that ends with "---" in a dialog template marks a separator label: the marker and the
// white space before it are taken off the text. UI thread only.

#include "host/mfc/Ctrls.h"

class CSeparator : public CStatic {
 public:
  // A visible child without text.
  BOOL Create(const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

 protected:
  void PreSubclassWindow() override { SetWindowText(""); }
  // The button face, a shadow line and a highlight line beside it, across the longer side.
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};

class CStaticSeparator : public CStatic {
 public:
  const CSeparator& GetSeparator() const { return m_separator; }

 protected:
  void PreSubclassWindow() override;
  void OnMove(int x, int y) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The line starts where the text ends (one space width for an empty text).
  void Layout();

  CSeparator m_separator;
  int m_nLastWidth = 0;
};
