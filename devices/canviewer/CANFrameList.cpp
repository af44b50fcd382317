/*
 * Shows buffered CAN frames as rows of text in a subclassed window and follows new traffic.
 * Refresh compares the buffer's running total with the number of frames already accounted for,
 * moves the first visible row and draws directly to the window; WM_PAINT redraws the same rows
 * from the same state. Drawing and the row queries fetch frames through FrameAt and take one
 * snapshot of the counts per pass. Size must have run with a window attached before rows appear,
 * and Freeze stops the following until Clear restarts it from zero.
 */
#include "devices/canviewer/CANFrameList.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr COLORREF kTransmittedRow = RGB(0xCC, 0xCC, 0xCC);
constexpr COLORREF kReceivedRow = RGB(0xFF, 0xFF, 0xFF);

// Two digits are a minimum width: group 3, manufacturer 139, function 130, instance 0 gives
// "03:8B:82:00", while a manufacturer above 255 takes three digits. The longest result still fits
// the 32 bytes.
std::string FieldsText(unsigned industryGroup, unsigned manufacturer, unsigned function, unsigned instance) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X", industryGroup, manufacturer, function, instance);
  return text;
}

}  // namespace

CCANFrameList::CCANFrameList()
    : m_hFont(CreateFont(10, 5, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, "Tahoma")) {}

// The window is detached first, because CWnd's own destructor would otherwise destroy a window
// that is still attached.
CCANFrameList::~CCANFrameList() {
  if (m_hWnd) UnsubclassWindow();
  DeleteObject(m_hFont);
}

void CCANFrameList::Size() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  // Counts whole rows only. The 3 covers the 2 pixels above the first row and 1 below the last,
  // matching the rectangles in DrawRows; a window too small for one row gives 0, not a negative
  // count.
  m_nRows = std::max(0, (client.Height() - 2 * kMargin - 3) / kRowHeight);
}

// Both counters restart because they describe the previous buffer. Nothing is drawn here, and a
// null buffer is allowed: the other methods check for it.
void CCANFrameList::SetBuffer(std::shared_ptr<CCANFrameBuffer> buffer) {
  m_pBuffer = std::move(buffer);
  m_nCapacity = m_pBuffer ? m_pBuffer->GetCapacity() : 0;
  m_nFirstRow = 0;
  m_nAccounted = 0;
}

void CCANFrameList::SetDisplayMode(int mode) {
  m_nMode = mode;
  RedrawAll();
}

// With 10 rows and totals of 4, 25 and 26 on successive calls, the first draws rows 0-3. The
// second still finds the list filling, so it draws rows 4-9 and accounts for 10 frames only. At
// 26, 16 frames are outstanding, which is at least a full list, so all rows are drawn from the new
// first row.
void CCANFrameList::Refresh() {
  if (m_bFrozen || !m_pBuffer || m_nRows <= 0) return;
  const CCANFrameBuffer::CCounts counts = m_pBuffer->GetCounts();
  const uint64_t total = counts.m_nTotal;
  if (total <= m_nAccounted) return;
  const uint64_t rows = static_cast<uint64_t>(m_nRows);
  uint64_t added = total - m_nAccounted;
  uint64_t lastRow = total;
  // Caps this step at the end of the list, even if far more frames have arrived; the rest stay
  // unaccounted and are picked up by the next call.
  if (total > rows && m_nAccounted < rows) {  // the list is filling
    added = rows - m_nAccounted;
    lastRow = rows;
  }
  m_nAccounted += added;
  bool scroll = true;
  // A full list or more of new frames leaves no old row worth keeping, so the whole range is
  // drawn.
  if (added >= rows) {
    added = rows;
    scroll = false;
  }
  if (lastRow <= rows) {
    m_nFirstRow = 0;
    scroll = false;
  } else {
    // Fewer frames may be held than rows shown (a small or filtered buffer): the top stays at 0.
    m_nFirstRow = std::max<int64_t>(0, static_cast<int64_t>(counts.m_nCount) - m_nRows);
    lastRow = rows;
  }
  // Scrolling moves every row up: they are drawn again, which shows the same as moving the
  // drawn area and drawing the vacated rows.
  if (scroll)
    DrawRowsNow(0, m_nRows);
  else
    DrawRowsNow(static_cast<int>(lastRow - added), static_cast<int>(lastRow));
}

// Buffering stops before the flag is set, and the total at that moment is kept. The rows can still
// be scrolled and repainted while Refresh does nothing.
void CCANFrameList::Freeze() {
  if (m_pBuffer) m_nFrozenTotal = m_pBuffer->DisableBufferingAndGetTotal();
  m_bFrozen = true;
}

// Turns buffering back on and resets the counters, so the next Refresh fills from row 0. The
// window is painted blank at once because DrawRows skips rows without a frame and would leave old
// text standing.
void CCANFrameList::Clear() {
  if (m_pBuffer) m_pBuffer->EnableBuffering();
  m_bFrozen = false;
  m_nFirstRow = 0;
  m_nAccounted = 0;
  m_nFrozenTotal = 0;
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  HDC dc = ::GetDC(m_hWnd);
  HBRUSH white = CreateSolidBrush(kReceivedRow);
  FillRect(dc, &client, white);
  DeleteObject(white);
  ::ReleaseDC(m_hWnd, dc);
}

void CCANFrameList::ScrollRows(bool up, bool page) {
  const int64_t count = m_pBuffer ? static_cast<int64_t>(m_pBuffer->GetCounts().m_nCount) : 0;
  // The highest first row that still fills the list. With 100 frames and 30 rows it is 70, so a
  // page down from 50 stops at 70 instead of 80; with fewer frames than rows it is 0.
  const int64_t bottom = std::max<int64_t>(0, count - m_nRows);
  if (up)
    m_nFirstRow = page ? std::max<int64_t>(0, m_nFirstRow - m_nRows) : std::max<int64_t>(0, m_nFirstRow - 1);
  else if (page)
    m_nFirstRow = std::min(m_nFirstRow + m_nRows, bottom);
  else if (m_nFirstRow < bottom)
    ++m_nFirstRow;
  RedrawAll();
}

void CCANFrameList::RedrawAll() { DrawRowsNow(0, m_nRows); }

// Maps a visible row to a buffer position. On false the output frame is left untouched, so callers
// must test the result first; a capacity of 0 is refused because it is the divisor below.
bool CCANFrameList::FrameAt(int row, const CCANFrameBuffer::CCounts& counts, CBufferedCANFrame* frame) const {
  if (!m_pBuffer || m_nCapacity == 0 || row < 0) return false;
  // A row past the frames held shows nothing: taken modulo the capacity first, a list taller
  // than the ring would show its frames again.
  const uint64_t index = static_cast<uint64_t>(row + m_nFirstRow);
  if (index >= counts.m_nCount) return false;
  *frame = m_pBuffer->GetFrame(static_cast<size_t>(index % m_nCapacity));
  return true;
}

// Needs a buffer, which the callers have checked. Field mode gives the four NAME fields or "N/A";
// in the other modes a missing or empty name falls back to the identifier as eight hex digits.
std::string CCANFrameList::SenderText(const CBufferedCANFrame& frame) const {
  char text[16];
  if (m_nMode == kJ1939Fields) {
    if (!frame.identified) return "N/A";
    if (frame.name)
      return FieldsText(frame.name->key.industryGroup, frame.name->key.manufacturer, frame.name->key.function,
                        frame.name->key.functionInstance);
    CJ1939AddressTable::Entry claim;
    // The low byte of a J1939 identifier is the sender's address, which together with the channel
    // selects the claim. This covers a sender that has announced a NAME for which the frame
    // carries no record.
    if (!m_pBuffer->GetClaim(frame.channel, static_cast<uint8_t>(frame.frame.id & 0xFF), &claim)) return "N/A";
    const uint64_t name = claim.name;
    return FieldsText(static_cast<unsigned>(name >> 60 & 0x7), static_cast<unsigned>(name >> 21 & 0x7FF),
                      static_cast<unsigned>(name >> 40 & 0xFF), static_cast<unsigned>(name >> 35 & 0x1F));
  }
  if (m_nMode == kNames && frame.name && !frame.name->name.empty()) return frame.name->name;
  std::snprintf(text, sizeof text, "%08X", frame.frame.id);
  return text;
}

void CCANFrameList::FormatRow(const CBufferedCANFrame& frame, uint32_t firstBufferTime, std::string* head,
                              std::string* data) const {
  // Unsigned subtraction stays right when the time counter wraps: from 0xFFFFFF00 to 0x100 is 512,
  // shown as "000.512".
  const uint32_t elapsed = frame.bufferTime - firstBufferTime;
  char text[160];
  std::snprintf(text, sizeof text, "%03d.%03d %d %s  %s", static_cast<int>(elapsed / 1000),
                static_cast<int>(elapsed % 1000), frame.channel, frame.transmitted ? "Tx" : "Rx",
                SenderText(frame).c_str());
  *head = text;
  data->clear();
  // Stops at 8 bytes even if the length says more.
  for (int i = 0; i < frame.frame.length && i < 8; ++i) {
    std::snprintf(text, sizeof text, "%02X ", frame.frame.data[i]);
    *data += text;
  }
}

std::string CCANFrameList::GetRowText(int row) const {
  if (!m_pBuffer) return "";
  // One snapshot serves both the range check and the start time, so the two agree with each other.
  const CCANFrameBuffer::CCounts counts = m_pBuffer->GetCounts();
  CBufferedCANFrame frame;
  if (!FrameAt(row, counts, &frame)) return "";
  std::string head, data;
  FormatRow(frame, counts.m_dwFirstBufferTime, &head, &data);
  return head + "|" + data;
}

COLORREF CCANFrameList::GetRowColour(int row) const {
  if (!m_pBuffer) return kReceivedRow;
  CBufferedCANFrame frame;
  // The frame's flag is read only after FrameAt has succeeded; an empty row gets the received
  // colour.
  return FrameAt(row, m_pBuffer->GetCounts(), &frame) && frame.transmitted ? kTransmittedRow : kReceivedRow;
}

// Each row paints its own background before its text, so it can be drawn over an older row. The
// caller supplies the device context and must have checked the buffer.
void CCANFrameList::DrawRows(HDC dc, int first, int end, const CCANFrameBuffer::CCounts& counts) {
  CRect client;
  GetClientRect(&client);
  HGDIOBJ oldFont = SelectObject(dc, m_hFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  std::string head, data;
  for (int row = std::max(0, first); row < end && row < m_nRows; ++row) {
    CBufferedCANFrame frame;
    if (!FrameAt(row, counts, &frame)) continue;
    const CRect rect(kMargin + 2, kMargin + 2 + row * kRowHeight, client.right - kMargin - 1,
                     kMargin + 2 + (row + 1) * kRowHeight);
    HBRUSH fill = CreateSolidBrush(frame.transmitted ? kTransmittedRow : kReceivedRow);
    FillRect(dc, &rect, fill);
    DeleteObject(fill);
    FormatRow(frame, counts.m_dwFirstBufferTime, &head, &data);
    TextOut(dc, rect.left, rect.top, head.c_str(), static_cast<int>(head.size()));
    TextOut(dc, rect.left + kDataOffset, rect.top, data.c_str(), static_cast<int>(data.size()));
  }
  // The list's font must not stay selected once the context is given back, since a selected font
  // cannot be deleted reliably.
  SelectObject(dc, oldFont);
}

// Draws immediately, outside WM_PAINT, so it needs its own device context, released after use.
void CCANFrameList::DrawRowsNow(int first, int end) {
  if (!m_hWnd || !m_pBuffer) return;
  HDC dc = ::GetDC(m_hWnd);
  DrawRows(dc, first, end, m_pBuffer->GetCounts());
  ::ReleaseDC(m_hWnd, dc);
}

LRESULT CCANFrameList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint also marks the window as valid; without it Windows would keep sending WM_PAINT.
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    CRect client;
    GetClientRect(&client);
    HBRUSH white = CreateSolidBrush(kReceivedRow);
    FillRect(dc, &client, white);
    DeleteObject(white);
    if (m_pBuffer) DrawRows(dc, 0, m_nRows, m_pBuffer->GetCounts());
    ::EndPaint(m_hWnd, &paint);
    return 0;
  }
  // Reports the background as erased, since WM_PAINT fills the whole client area itself.
  if (message == WM_ERASEBKGND) return 1;
  return CWnd::WindowProc(message, wParam, lParam);
}
