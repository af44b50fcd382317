#pragma once
// Texts that lose letters without being drawn past their room, for the screen checks of cut texts
// (GetCutTexts, DeviceContext.h). A memory DC made compatible with a window's DC draws for that
// window, and its texts are checked against its bitmap's edges (their rectangles then in bitmap
// coordinates).

#include <string>

#include "host/gdi/GdiTypes.h"

namespace host {

// A text that its drawer shortened to fit (a caption cut to its key's width) is as cut as one
// drawn past its room: noted for the window the DC draws for, until that window repaints.
void NoteShortenedText(HDC hdc, const std::string& text);

}  // namespace host
