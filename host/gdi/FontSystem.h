#pragma once
// The pinned font set and the per-thread Pango state (internal to host/gdi).
//
// Fonts come from a private fontconfig configuration that holds only the Liberation fonts and
// the Tahoma-compatible fonts, and render without antialiasing with full hinting and hinted
// metrics, so the same text gives the same pixels on every machine.

#include <cairo.h>
#include <pango/pango.h>

#include "host/gdi/GdiObjects.h"

namespace host {

// The thread's Pango context (over the pinned font map) and a layout on it for measuring.
PangoContext* GetThreadPangoContext();
PangoLayout* GetThreadLayout();

CFontMetrics ComputeFontMetrics(const LOGFONT& logFont, int* emOut);

// Width of the text (bytes of UTF-8) in pixels, as drawn.
int MeasureTextWidth(CFontObject& font, const char* text, int length);

// Draws one line with its baseline starting at (x, y) in the cairo context's user space
// (integers for the pixels to stay exact), rotated counter-clockwise by the font's escapement.
// underlineAt is a byte offset of a character to underline (prefix '&'), or -1.
void RenderTextLine(cairo_t* cr, CFontObject& font, int x, int y, const char* text, int length, int underlineAt,
                    uint32_t rgb);

}  // namespace host
