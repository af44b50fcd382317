#pragma once
// The run screen's soft keys. Each carries its command identifier, the string number of its base
// caption, which selects its label rule and its actions, and a caption prefix (normally the
// command's own text, "Blade:\n") to which value texts are appended.

#include <string>

#include "SharedLib/ui/SoftkeyButton.h"

class CSoftkeyButton : public CQM_SoftkeyButton {
 public:
  // The caption is the command's string, in the colour.
  CSoftkeyButton(UINT command, UINT virtualKey, COLORREF colour);

  using CQM_SoftkeyButton::SetCaption;
  virtual void SetCaptionText(const std::string& text) { SetCaption(text, 0); }
  // Stores the command and sets the caption from it in colour 0.
  virtual void SetCommand(UINT command);
  // The caption becomes prefix + text.
  void SetValueText(const std::string& text, COLORREF colour) { SetCaption(m_strPrefix + text, colour); }

  UINT GetCommand() const { return m_nCommand; }
  const std::string& GetPrefix() const { return m_strPrefix; }

 private:
  UINT m_nCommand;
  std::string m_strPrefix;
};

// The key of the vertical guidance set-up: icons for the left, right and centre sensor.
class CVerticalSetupSoftkeyButton : public CSoftkeyButton {
 public:
  static constexpr int kNoIcon = 255;

  CVerticalSetupSoftkeyButton(UINT command, UINT virtualKey, COLORREF colour)
      : CSoftkeyButton(command, virtualKey, colour) {}

  // Icon cells of the sensor strip (picture 5523 on picture keys, bitmap 394 on text keys); both
  // sides without an icon remove the picture. Nothing happens when all three are unchanged.
  void SetSensorIcons(int left, int right, int centre);
  // Picture keys: the sensor-combination picture of the triple.
  void SetSensorPicture(int method, int left, int right);

  int GetLeftIcon() const { return m_nLeft; }
  int GetRightIcon() const { return m_nRight; }
  int GetCentreIcon() const { return m_nCentre; }
  COLORREF GetKeyColour() const { return m_crKey; }

 private:
  int m_nLeft = 2;
  int m_nRight = 2;
  int m_nCentre = kNoIcon;
  COLORREF m_crKey = 0xFFFFFF;
};

class CSensorsSoftkeyButton final : public CVerticalSetupSoftkeyButton {
 public:
  using CVerticalSetupSoftkeyButton::CVerticalSetupSoftkeyButton;
};
