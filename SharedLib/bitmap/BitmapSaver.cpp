/*
 * Copies an area of a window's device context into an 8-bit bitmap with a palette made for that
 * picture. The constructor takes the source context and prepares a 24-bit section; Capture copies
 * into it, counts the colours, builds the palette from the most frequent ones, then replaces the
 * section with an 8-bit one and copies again. The object owns the bitmap and the contexts until
 * its destructor frees them. The two focus methods are separate from this: they mark the focused
 * control on screen and undo it, and Capture calls neither.
 */
#include "SharedLib/bitmap/BitmapSaver.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "SharedLib/platform/Layout.h"
#include "SharedLib/trace/Trace.h"
#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"
#include "host/user/WinUser.h"

namespace {

// The text goes through "%s", so a percent sign in it is not taken as a format.
void LogInfo(const char* text) { WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text); }

}  // namespace

// A width or height of 0 means up to the screen's edge: with left 100 on a screen 1920 wide, the
// width becomes 1820. An origin beyond the edge gives a size of zero or less, and then no section
// is made.
CQM_BitmapSaver::CQM_BitmapSaver(HWND source, int left, int top, int width, int height)
    : m_nWidth(width ? width : GetScreenWidth() - left),
      m_nHeight(height ? height : GetScreenHeight() - top),
      m_nLeft(left),
      m_nTop(top),
      m_hSource(source) {
  m_hSourceDC = ::GetDC(source);
  if (m_nWidth <= 0 || m_nHeight <= 0) return;
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER),
                          m_nWidth,
                          -m_nHeight,  // top-down
                          1,
                          24,
                          BI_RGB,
                          static_cast<DWORD>(m_nHeight * RowSize(m_nWidth, 24)),
                          0,
                          0,
                          0,
                          0};
  void* bits = nullptr;
  m_hBitmap =
      ::CreateDIBSection(m_hSourceDC, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  // These bytes belong to the section and are valid only as long as m_hBitmap exists.
  m_pBits24 = static_cast<BYTE*>(bits);
}

CQM_BitmapSaver::~CQM_BitmapSaver() {
  if (m_hMemoryDC) ::DeleteDC(m_hMemoryDC);
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
  if (m_hSourceDC) ::ReleaseDC(m_hSource, m_hSourceDC);
}

// Succeeds at most once per object: the 24-bit section is given up on the way, so a later call
// stops at the check for m_pBits24. On failure the memory context may remain, for the destructor
// to delete.
bool CQM_BitmapSaver::Capture() {
  LogInfo("Attempting to save a screenshot...");
  if (!m_hMemoryDC) m_hMemoryDC = ::CreateCompatibleDC(m_hSourceDC);
  if (!m_hMemoryDC) {
    LogInfo("...Failed to create memory copy of the display for screenshot");
    return false;
  }
  if (!m_hBitmap || !m_pBits24) {
    LogInfo("...Failed to create DIB section for screenshot");
    return false;
  }
  // The former object is selected back right after the copy, because a bitmap must not be deleted
  // while a context still holds it.
  HGDIOBJ previous = ::SelectObject(m_hMemoryDC, m_hBitmap);
  const bool copied = ::BitBlt(m_hMemoryDC, 0, 0, m_nWidth, m_nHeight, m_hSourceDC, m_nLeft, m_nTop, SRCCOPY);
  ::SelectObject(m_hMemoryDC, previous);
  if (!copied) {
    LogInfo("...Failed to copy screenshot data");
    return false;
  }

  // Count the colours (keys 0x00BBGGRR); a run of equal pixels needs no further lookup.
  std::map<DWORD, size_t> counts;
  const int row = RowSize(m_nWidth, 24);
  for (int y = 0; y < m_nHeight; ++y) {
    const BYTE* pixel = m_pBits24 + static_cast<size_t>(y) * row;
    DWORD lastKey = 0;
    size_t* lastCount = nullptr;
    for (int x = 0; x < m_nWidth; ++x, pixel += 3) {
      // The section stores blue, green, red: bytes 10 20 30 (hex) give the key 0x102030, with red
      // lowest.
      const DWORD key =
          static_cast<DWORD>(pixel[2]) | static_cast<DWORD>(pixel[1]) << 8 | static_cast<DWORD>(pixel[0]) << 16;
      if (!lastCount || key != lastKey) {
        // The pointer stays valid while further colours are added, since a std::map does not move
        // its elements.
        lastCount = &counts[key];
        lastKey = key;
      }
      ++*lastCount;
    }
  }
  // This is the number of distinct colours before the reduction, so it can exceed 256.
  m_nColourCount = counts.size();
  std::vector<std::pair<size_t, DWORD>> ordered;
  ordered.reserve(counts.size());
  for (const auto& [key, count] : counts) ordered.emplace_back(count, key);
  // Most frequent first; of equal counts the higher key first.
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a > b; });

  const int row8 = RowSize(m_nWidth, 8);
  m_info.m_header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                     m_nWidth,
                                     m_nHeight,  // bottom-up
                                     1,
                                     8,
                                     BI_RGB,
                                     static_cast<DWORD>(m_nHeight * row8),
                                     0,
                                     0,
                                     256,
                                     0};
  // With fewer than 256 colours the remaining entries stay black.
  std::memset(m_info.m_aPalette, 0, sizeof m_info.m_aPalette);
  // With 300 distinct colours the 44 rarest get no entry of their own.
  for (size_t i = 0; i < ordered.size() && i < 256; ++i) {
    const DWORD key = ordered[i].second;
    m_info.m_aPalette[i] =
        RGBQUAD{static_cast<BYTE>(key >> 16), static_cast<BYTE>(key >> 8), static_cast<BYTE>(key), 0};
  }

  ::DeleteObject(m_hBitmap);
  // The pixel memory went with the deleted bitmap, so the pointer must not outlive it.
  m_pBits24 = nullptr;
  void* bits = nullptr;
  m_hBitmap =
      ::CreateDIBSection(m_hSourceDC, reinterpret_cast<BITMAPINFO*>(&m_info), DIB_RGB_COLORS, &bits, nullptr, 0);
  m_pBits8 = static_cast<BYTE*>(bits);
  if (!m_hBitmap || !m_pBits8) {
    LogInfo("...Failed to create DIB section for screenshot");
    return false;
  }
  // The graphics system maps each pixel to its nearest palette colour.
  previous = ::SelectObject(m_hMemoryDC, m_hBitmap);
  // The pixels are read from the source again, not from the 24-bit copy, so the palette fits only
  // if the source has not changed since the first copy.
  const bool reduced = ::BitBlt(m_hMemoryDC, 0, 0, m_nWidth, m_nHeight, m_hSourceDC, m_nLeft, m_nTop, SRCCOPY);
  ::SelectObject(m_hMemoryDC, previous);
  if (!reduced) {
    LogInfo("...Failed to copy screenshot data");
    return false;
  }
  ::DeleteDC(m_hMemoryDC);
  // Cleared so that the destructor does not delete the context a second time.
  m_hMemoryDC = nullptr;
  return true;
}

// Paints a focus mark straight onto the focused list box or tree, then hides the caret. Each call
// needs one RestoreFocusAfterSnapshot, since hiding the caret is cumulative. GetFocus sees only
// windows of the calling thread's queue, so this must run on the thread that owns the control.
void CQM_BitmapSaver::ShowFocusForSnapshot() {
  HWND focus = ::GetFocus();
  if (focus) {
    char name[32] = {};
    ::GetClassName(focus, name, sizeof name);
    // The control is repainted at once, before the mark is drawn, so that a pending paint does not
    // cover the mark afterwards.
    if (strcasecmp(name, "listbox") == 0) {
      ::RedrawWindow(focus, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      LRESULT item = ::SendMessage(focus, LB_GETCURSEL, 0, 0);
      // Without a selection the message returns LB_ERR (-1), and the first item is marked instead.
      if (item < 0) item = 0;
      RECT rect{};
      if (::SendMessage(focus, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect)) != LB_ERR) {
        HDC dc = ::GetDC(focus);
        ::DrawFocusRect(dc, &rect);
        ::ReleaseDC(focus, dc);
      }
    } else if (strcasecmp(name, "systreeview32") == 0) {
      ::RedrawWindow(focus, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      HTREEITEM item = reinterpret_cast<HTREEITEM>(::SendMessage(focus, TVM_GETNEXTITEM, TVGN_CARET, 0));
      RECT rect{};
      std::memcpy(&rect, &item, sizeof item);  // the item in, its label's rectangle out
      // The message returns FALSE for an item that is not visible, and then no frame is drawn.
      if (item && ::SendMessage(focus, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect))) {
        HDC dc = ::GetDC(focus);
        HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_ACTIVECAPTION));
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        // Rectangle fills its inside with the current brush; the hollow one leaves the label
        // readable.
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
        ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
        ::ReleaseDC(focus, dc);
      }
    }
  }
  ::HideCaret(nullptr);
}

void CQM_BitmapSaver::RestoreFocusAfterSnapshot() {
  ::ShowCaret(nullptr);
  // Repainting removes the drawn mark, but only from the window that has the focus now, so the
  // focus must not move between the two calls.
  if (HWND focus = ::GetFocus()) ::RedrawWindow(focus, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
