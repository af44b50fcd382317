#pragma once
// The illustration of a vertical guidance method in the method dialog: a bold title, a picture
// of the method's image strip under it and a word-wrapped description, beside the picture when
// the description's first 20 characters fit next to it, else (and always in the compact layout)
// under it. The dialog that owns the page chooses the picture. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/FloatingPageBase.h"

class CVerticalGuidanceFloatingPage : public CFloatingPageBase {
 public:
  static constexpr UINT kImageStrip = 399;
  static constexpr UINT kExtraImages[2] = {564, 5611};
  static constexpr int kImageWidth = 140;
  static constexpr int kTitleFontSlot = 3;
  static constexpr int kDescriptionFontSlot = 2;

  CVerticalGuidanceFloatingPage();

  // Also sets the window text to title + "|" + description.
  void SetTexts(const std::string& title, const std::string& description);
  void SetCompactLayout(bool compact) { m_bCompactLayout = compact; }
  void SetImageIndex(int index) { m_nImageIndex = index; }
  int GetImageIndex() const { return m_nImageIndex; }

  void DrawContent(CDC* dc) override;
  // "CVerticalGuidanceFloatingPage", "<image>,<title>,<description>", the texts quoted.
  void Describe(std::string* className, std::string* content) override;

  // Whether the last drawing put the description under the picture.
  bool WasStacked() const { return m_bStacked; }

 private:
  int m_nImageIndex = 0;
  std::string m_strTitle = "3D Sonic";
  std::string m_strDescription = "Sonic tracer guidance on one tip and 3D design guidance on the other.";
  std::unique_ptr<CQM_ImageList> m_pImageList;
  bool m_bCompactLayout = false;
  bool m_bStacked = false;
};
