#pragma once
// Floating pages: a white card with a drop shadow lying on a dialog, whose content a derived
// page draws. The card fills the control less 3 pixels of shadow at the right and bottom; the
// content goes in the page rectangle, the client rectangle with the left and top moved in by 1
// and the right and bottom by 4.

#include "SharedLib/ui/TestableStatic.h"
#include "host/mfc/DC.h"

class CFloatingPageBase : public CTestableStatic {
 public:
  virtual void DrawContent(CDC* dc);

 protected:
  CRect GetPageRect() const;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};

// Copies the bitmap centred into the area; a bitmap wider or taller than the area is cut equally
// on both sides of that direction and fills the area there.
void DrawBitmapCentred(CDC* dc, HBITMAP bitmap, const CRect& area);
