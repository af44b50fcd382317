/*
 * Lays out two text columns with a single tab stop and supplies the measuring helpers that the
 * multiple-column list box also uses. SetColumnSplit must come before AddItem: the left column
 * width starts at 0, and each label is cut to the width in force when it is added. The list box's
 * font must be set earlier still, since both tab units and cuts are measured with it.
 */
#include "SharedLib/ui/controls/TwoColumnListBox.h"

#include <cmath>

#include "SharedLib/ui/controls/EnumEdit.h"
#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"

namespace {

// A device context of the list box with its font selected.
class CListBoxDc {
 public:
  explicit CListBoxDc(HWND listBox) : m_hWnd(listBox), m_hDc(::GetDC(listBox)) {
    // A fresh device context has the default font, which would give widths that differ from what
    // the list box draws.
    m_hOld = SelectObject(m_hDc, reinterpret_cast<HFONT>(::SendMessage(listBox, WM_GETFONT, 0, 0)));
  }
  ~CListBoxDc() {
    // The previous font goes back before the context is released, so the list box's font is not
    // left selected in it.
    SelectObject(m_hDc, m_hOld);
    ::ReleaseDC(m_hWnd, m_hDc);
  }
  CListBoxDc(const CListBoxDc&) = delete;
  CListBoxDc& operator=(const CListBoxDc&) = delete;
  HDC Get() const { return m_hDc; }

 private:
  HWND m_hWnd;
  HDC m_hDc;
  HGDIOBJ m_hOld;
};

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

int PixelsToTabUnits(int pixels, int averageWidth) {
  // Guards the division when no character width is available.
  if (averageWidth <= 0) return 0;
  // For 245 pixels at average width 7 this is (980 - 2) / 7 = 139, rounded toward zero.
  return (pixels * 4 - 2) / averageWidth;
}

std::string CutTextToWidth(HWND listBox, const std::string& text, int width) {
  CListBoxDc dc(listBox);
  int fit = 0;
  GetTextExtentExPoint(dc.Get(), text.c_str(), static_cast<int>(text.size()), width, &fit, nullptr, nullptr);
  // The fit is clamped to the text's length, so the index below stays in range even if measuring
  // fails and leaves 0.
  size_t kept = static_cast<size_t>(std::max(0, std::min(fit, static_cast<int>(text.size()))));
  // Never half a character: back off to the start of the one the limit cuts.
  while (kept > 0 && kept < text.size() && IsContinuationByte(text[kept])) --kept;
  return text.substr(0, kept);
}

void CTwoColumnListBox::SetColumnSplit(double fraction, int gap) {
  m_dSplit = fraction;
  m_nGap = gap;
  CRect window;
  GetWindowRect(&window);
  // A fraction of 0.56 in a window 400 pixels wide puts the split at 224; with a gap of 10 the
  // label may fill 214.
  const int split = static_cast<int>(fraction * window.Width());
  const int stop = PixelsToTabUnits(split, GetListBoxAverageCharacterWidth(m_hWnd));
  SetTabStops(1, &stop);
  m_nLeftColumnWidth = split - gap;
}

int CTwoColumnListBox::AddItem(const std::string& left, const std::string& right, int index) {
  const std::string line = CutTextToWidth(m_hWnd, left, m_nLeftColumnWidth) + "\t" + right;
  return index == -1 ? AddString(line.c_str()) : InsertString(index, line.c_str());
}

LRESULT CTwoColumnListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESCRIBE_CONTROL) {
    *reinterpret_cast<std::string*>(wParam) = "CTwoColumnListBox";
    *reinterpret_cast<std::string*>(lParam) =
        std::to_string(static_cast<int>(m_dSplit * 100)) + ",100," + std::to_string(m_nGap);
    return 1;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}
