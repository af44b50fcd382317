#pragma once
// The profile dialogs' owner-drawn statics: CProfileViewControl draws a 2D excavator profile
// (C2DProfileDrawer, its title at the top left), CProfileDescriptionControl writes its
// description (C2DProfileDescriptionDrawer). Painting copies the drawer's last finished picture;
// a new picture shows after the dialog asks for a redraw. UI thread only.

#include <string>

#include "Kelvor/runscreen/DrawnTestableStatic.h"

class CProfileViewControl : public CDrawnTestableStatic {
 public:
  CProfileViewControl(bool marksShown, bool labelsShown);
  // "CProfileViewControl" and the drawer's state text; nothing without a drawer.
  void Describe(std::string* className, std::string* content) override;

 protected:
  void OnPaint() override;
};

class CProfileDescriptionControl : public CDrawnTestableStatic {
 public:
  CProfileDescriptionControl();
  // "CProfileDescriptionControl" and the drawer's state text; nothing without a drawer.
  void Describe(std::string* className, std::string* content) override;

 protected:
  void OnPaint() override;
};
