#pragma once
// A floating page showing one bitmap resource, centred (and cut to the page where it is larger).

#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/FloatingPageBase.h"

class CBitmapFloatingPage : public CFloatingPageBase {
 public:
  // Loads the display's form of the resource; repaints when the window exists.
  void SetBitmap(UINT resourceId);

  void Describe(std::string* className, std::string* content) override;
  void DrawContent(CDC* dc) override;

 private:
  CQM_Bitmap m_bitmap;
};
