#pragma once
// The one-row status bar of the run screen: a static control that paints its visible elements
// (StatusBarElement.h) from left to right, shares the spare width among them, separates them
// with etched dividers and keeps the box of small icons at the right end. It writes its content
// as dump lines for the screen description and a readable text of itself as its window text.
// Used on the UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/runscreen/StatusBarElement.h"
#include "host/mfc/Ctrls.h"

class CGraphicalStatusBar : public CStatic, public CStatusBarElementContainer {
 public:
  // Where painting puts each visible element of the bar's list and the dividers; the icon box's
  // rectangle is empty when it shows nothing.
  struct CLayout {
    std::vector<CRect> m_vecElements;
    std::vector<int> m_vecDividers;
    CRect m_rcIconBox;
  };

  // The icon strip resource and the bar's background colour (both kept by the first bar).
  CGraphicalStatusBar(UINT iconStripId, COLORREF background);

  CSBE_IconBox& GetIconBox() { return m_iconBox; }
  void DumpAll(std::string* out) const override;
  void SetWindowTextFromElements();
  CLayout ComputeLayout(int clientWidth, int clientHeight) const;

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  void DrawDivider(CDC* dc, int x, int bottom) const;

  CSBE_IconBox m_iconBox;
};
