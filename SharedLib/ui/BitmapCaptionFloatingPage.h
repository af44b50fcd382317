#pragma once
// A floating page with a title line, a picture under it and a word-wrapped caption. The picture
// is an image of an image list (made from a strip of equal images) or, without one, a bitmap
// resource.

#include <memory>
#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/FloatingPageBase.h"

class CBitmapCaptionFloatingPage : public CFloatingPageBase {
 public:
  // Pictures are images imageWidth wide of the strip (white is transparent); spacing is the
  // distance in pixels from the title line to the caption.
  CBitmapCaptionFloatingPage(UINT imageStripId, int imageWidth, int spacing);
  // Pictures are single bitmaps.
  CBitmapCaptionFloatingPage();

  // picture: the image index with an image list, else a bitmap resource id. Repaints when the
  // window exists.
  void SetContent(const std::string& title, const std::string& caption, int picture);

  void Describe(std::string* className, std::string* content) override;
  void DrawContent(CDC* dc) override;

 private:
  std::string m_strTitle;
  std::string m_strCaption;
  int m_nImageIndex = -1;
  int m_nSpacing = 0;
  int m_nImageWidth = 0;
  CQM_Bitmap m_bitmap;
  std::unique_ptr<CQM_ImageList> m_pImageList;
};
