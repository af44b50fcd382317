#pragma once
// A static control that shows a diagram bitmap centred on the dialog's face colour: a one-colour
// bitmap drawn over the face, any other with its transparent colour left out. A diagram larger
// than the control stays centred and is cut on both sides. UI thread only.

#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/TestableStatic.h"

class CDiagramStatic : public CTestableStatic {
 public:
  // Replaces the diagram and repaints.
  void SetDiagram(UINT bitmapId, COLORREF transparent = RGB(255, 255, 255));
  // "CDiagramStatic", the bitmap's resource id.
  void Describe(std::string* className, std::string* content) override;

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  CQM_Bitmap m_diagram;
  COLORREF m_crTransparent = RGB(255, 255, 255);
};
