#pragma once
// The drawn list of the CAN traffic viewer: one row per buffered frame (time since the buffer's
// first frame, channel, Tx or Rx, the sender and the data bytes), refilled from the borrowed CAN
// frame buffer at each refresh. The list window is the template's static control, subclassed. UI
// thread only; every read of the buffer's counts takes the buffer's lock, in one step.

#include <cstdint>
#include <memory>
#include <string>

#include "devices/can/CANFrameBuffer.h"
#include "host/mfc/Wnd.h"

class CCANFrameList : public CWnd {
 public:
  static constexpr int kRowHeight = 10;
  static constexpr int kMargin = 2;
  static constexpr int kDataOffset = 158;  // the data bytes' column, from the row's left
  // Display modes.
  static constexpr int kIdentifiers = 0;
  static constexpr int kNames = 1;
  static constexpr int kJ1939Fields = 2;

  CCANFrameList();
  ~CCANFrameList() override;

  // R from the window's height.
  void Size();
  // The buffer to show (null: none); its capacity is taken and the list starts from its top.
  void SetBuffer(std::shared_ptr<CCANFrameBuffer> buffer);
  void SetDisplayMode(int mode);
  int GetDisplayMode() const { return m_nMode; }

  // Takes the frames pushed since the last refresh into account and draws the rows they changed.
  void Refresh();
  // Pause: buffering stops and the list stands still.
  void Freeze();
  // Buffering starts again and the list refills from an empty area.
  void Clear();
  // Scrolling by keys: one row or one page (R rows) up or down, then a full redraw.
  void ScrollRows(bool up, bool page);
  void RedrawAll();

  int GetVisibleRows() const { return m_nRows; }
  int64_t GetFirstRowIndex() const { return m_nFirstRow; }
  uint64_t GetFramesAccounted() const { return m_nAccounted; }
  bool IsFrozen() const { return m_bFrozen; }
  // The texts of row r as drawn, first text and data bytes split by "|" ("" when it shows no
  // frame), and its background.
  std::string GetRowText(int row) const;
  COLORREF GetRowColour(int row) const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The frame row r shows, when there is one.
  bool FrameAt(int row, const CCANFrameBuffer::CCounts& counts, CBufferedCANFrame* frame) const;
  std::string SenderText(const CBufferedCANFrame& frame) const;
  // The row's first text (time, channel, direction, sender) and its data bytes.
  void FormatRow(const CBufferedCANFrame& frame, uint32_t firstBufferTime, std::string* head, std::string* data) const;
  void DrawRows(HDC dc, int first, int end, const CCANFrameBuffer::CCounts& counts);
  void DrawRowsNow(int first, int end);

  std::shared_ptr<CCANFrameBuffer> m_pBuffer;
  size_t m_nCapacity = 0;
  HFONT m_hFont;
  int m_nMode = kNames;
  int m_nRows = 17;
  int64_t m_nFirstRow = 0;    // the buffered frame (from the oldest) the top row shows
  uint64_t m_nAccounted = 0;  // how many of the pushed frames the list has taken into account
  bool m_bFrozen = false;
  uint64_t m_nFrozenTotal = 0;
};
