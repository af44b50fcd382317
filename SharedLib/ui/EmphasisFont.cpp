/*
 * Sends one dialog control the shared font by WM_SETFONT and has it redrawn at once.
 */
#include "SharedLib/ui/EmphasisFont.h"

#include "SharedLib/bitmap/Fonts.h"

void SetEmphasisFont(HWND dialog, int control) {
  HFONT font = GetFontSlot(kEmphasisFontSlot);
  HWND item = dialog ? ::GetDlgItem(dialog, control) : nullptr;
  if (font && item) ::SendMessage(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}
