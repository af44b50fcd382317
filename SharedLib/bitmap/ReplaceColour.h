#pragma once
// Recolours a bitmap in place: every pixel of one colour in the top-left width x height of the
// device context's selected bitmap becomes another. Dialog pictures use it to put a light-grey
// background onto the dialog's own face colour.

#include "host/gdi/GdiTypes.h"
#include "host/win/WinTypes.h"

void ReplaceColour(HDC dc, int width, int height, COLORREF from, COLORREF to);
