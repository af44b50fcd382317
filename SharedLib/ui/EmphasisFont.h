#pragma once
// The shared emphasis font: the toolkit's title font (slot 10 of the font table), which dialogs
// set on single controls such as page headings and status lines so that they stand out.

#include "host/user/WinUser.h"

inline constexpr int kEmphasisFontSlot = 10;

// Sets the emphasis font on one control of the dialog; nothing when the font or the control is
// missing.
void SetEmphasisFont(HWND dialog, int control);
