/*
 * Sets the captions of the run screen's soft keys from string resources and picks the sensor key's
 * picture by control box type. SetCommand replaces command and caption but leaves the prefix from
 * the constructor, to which SetValueText goes on appending.
 */
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"

#include "Kelvor/runscreen/SoftkeyPictures.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"

CSoftkeyButton::CSoftkeyButton(UINT command, UINT virtualKey, COLORREF colour)
    : CQM_SoftkeyButton(LoadResourceStringOrEmpty(command), virtualKey),
      m_nCommand(command),
      m_strPrefix(LoadResourceStringOrEmpty(command)) {
  CQM_SoftkeyButton::SetCaption(m_strPrefix, colour);
}

void CSoftkeyButton::SetCommand(UINT command) {
  m_nCommand = command;
  SetCaption(LoadResourceStringOrEmpty(command), 0);
}

void CVerticalSetupSoftkeyButton::SetSensorIcons(int left, int right, int centre) {
  if (left == m_nLeft && right == m_nRight && centre == m_nCentre) return;
  m_nLeft = left;
  m_nRight = right;
  m_nCentre = centre;
  // The centre icon does not count here: (255, 255, 3) still removes the picture.
  if (left == kNoIcon && right == kNoIcon) {
    SetBitmapId(0);
  } else if (GetControlBoxType() == 2 || GetControlBoxType() == 3) {
    m_crKey = 0xC0C0C0;
    SetBitmapId(ResolveSoftkeyPicture(5523));
  } else {
    m_crKey = 0xFFFFFF;
    SetBitmapId(394);  // the strip of 16 x 16 sensor icons
  }
  // The icons may be set before the window exists; then there is nothing to repaint yet.
  if (m_hWnd) Invalidate();
}

void CVerticalSetupSoftkeyButton::SetSensorPicture(int method, int left, int right) {
  m_crKey = 0xC0C0C0;
  SetBitmapId(GetSensorComboPicture(static_cast<int>(GetControlBoxType()), method, left, right));
  if (m_hWnd) Invalidate();
}
