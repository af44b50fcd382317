/*
 * Lends the inside of a control to a screen that draws there itself, and talks to that screen by
 * published messages. AttachScreen sends the window's device context and the rectangle inside the
 * border, OnPaint sends the area to redraw, and HandleKey turns the arrows, F7 and F8 into events.
 * m_nScreenId is -1 while no screen is attached, and then keys and repaints are not passed on.
 * Detaching has to come before the context is released, since the screen was given that context to
 * draw with.
 */
#include "SharedLib/ui/GraphicalScreenControl.h"

#include <algorithm>
#include <iterator>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/ui/GraphicalScreenWindowMessage.h"
#include "host/mfc/DC.h"
#include "host/mfc/String.h"
#include "host/mfc/WinApp.h"

namespace {

void PublishUIEvent(unsigned int event) {
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<CUIEvent>(
       std::shared_ptr<const CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0}))))
      ->Publish();
}

// 0 to 3 for up, down, left and right; -1 for any other key.
int ArrowIndex(WPARAM key) {
  switch (key) {
    case VK_UP: return 0;
    case VK_DOWN: return 1;
    case VK_LEFT: return 2;
    case VK_RIGHT: return 3;
    default: return -1;
  }
}

void PublishWindowMessage(const CGraphicalScreenWindowMessage& message) {
  (new CMessage<CGraphicalScreenWindowMessage>(
       std::shared_ptr<const CGraphicalScreenWindowMessage>(MakePooled<CGraphicalScreenWindowMessage>(message))))
      ->Publish();
}

}  // namespace

CGraphicalScreenControl::CGraphicalScreenControl(int borderWidth, int edgeType, int edgeFlags)
    : m_nBorderWidth(borderWidth), m_nEdgeType(edgeType), m_nEdgeFlags(edgeFlags) {}

CGraphicalScreenControl::~CGraphicalScreenControl() {
  DetachScreen();
  if (m_hWindowDC) ::ReleaseDC(m_hWnd, m_hWindowDC);
}

void CGraphicalScreenControl::AttachScreen(int screenId, int parameter) {
  // Two screens drawing into one control would draw over each other.
  DetachScreen();
  m_nScreenId = screenId;
  CRect client;
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  client.DeflateRect(m_nBorderWidth, m_nBorderWidth);
  m_rcInner = client;
  // One context is kept across attachments and released when the window or the control goes.
  if (!m_hWindowDC && m_hWnd) m_hWindowDC = ::GetWindowDC(m_hWnd);
  PublishWindowMessage(CGraphicalScreenWindowMessage{screenId, m_hWindowDC, m_rcInner.left, m_rcInner.top,
                                                     m_rcInner.right, m_rcInner.bottom, parameter});
}

void CGraphicalScreenControl::DetachScreen() {
  if (m_nScreenId == -1) return;
  // A null context under the screen's id is the sign to let go. The message needs the id, so the
  // member is reset afterwards.
  PublishWindowMessage(CGraphicalScreenWindowMessage{m_nScreenId, nullptr, 0, 0, 0, 0, 0});
  m_nScreenId = -1;
}

void CGraphicalScreenControl::RequestRepaint() {
  PublishUIEvent(kRepaintRequestEvent);
  m_bRepaintRequested = false;
}

bool CGraphicalScreenControl::HandleKey(const MSG* message) {
  if (!message || m_nScreenId == -1) return false;
  const int arrow = ArrowIndex(message->wParam);
  switch (message->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Bit 30: the key was already down, an auto-repeat.
      if (arrow < 0 || (message->lParam & (1 << 30))) return false;
      // Holds back a second event for an arrow that comes down again before the release of an
      // arrow has been seen.
      if (!m_bArrowSent[arrow]) {
        PublishUIEvent(kArrowEvents[arrow]);
        m_bArrowSent[arrow] = true;
      }
      return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (arrow >= 0) {
        RequestRepaint();
        // The release of one arrow clears all four flags, so a release that went missing does not
        // block its arrow for good.
        std::fill(std::begin(m_bArrowSent), std::end(m_bArrowSent), false);
        return true;
      }
      if (message->wParam == VK_F7 || message->wParam == VK_F8) {
        // The system form is swallowed so that the dialog does not act on it either.
        if (message->message == WM_KEYUP) PublishUIEvent(message->wParam == VK_F7 ? kF7Event : kF8Event);
        return true;
      }
      return false;
    default: return false;
  }
}

void CGraphicalScreenControl::Describe(std::string* className, std::string* content) {
  *className = "CGraphicalScreenControl";
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  POINT topLeft{window.left, window.top};
  // Relative to the main window's client corner, so moving the main window does not change the
  // result; without a main window the screen coordinates stay.
  if (CWnd* main = AfxGetMainWnd()) ::ScreenToClient(main->m_hWnd, &topLeft);
  CString text;
  text.Format("%d,%d", static_cast<int>(topLeft.x), static_cast<int>(topLeft.y));
  *content = text.str();
}

void CGraphicalScreenControl::OnPaint() {
  RECT update{};
  // Must come before CPaintDC, whose BeginPaint validates the update region; afterwards there
  // would be no rectangle to read.
  const bool hasUpdate = ::GetUpdateRect(m_hWnd, &update, FALSE) != FALSE;
  CPaintDC dc(this);
  if (!hasUpdate || m_nScreenId == -1) return;
  CRect edge = m_rcInner;
  ::DrawEdge(dc.GetSafeHdc(), &edge, static_cast<UINT>(m_nEdgeType), static_cast<UINT>(m_nEdgeFlags));
  // Left and top in the screen's area; an update that starts inside the border starts at 0.
  CGraphicalScreenRepaintMessage repaint;
  // With a border of 4, an update from 30 gives 26, and one from 2 gives 0 instead of -2.
  repaint.m_nLeft = std::max(0, static_cast<int>(update.left) - m_nBorderWidth);
  repaint.m_nTop = std::max(0, static_cast<int>(update.top) - m_nBorderWidth);
  repaint.m_nRight = update.right;
  repaint.m_nBottom = update.bottom;
  (new CMessage<CGraphicalScreenRepaintMessage>(
       std::shared_ptr<const CGraphicalScreenRepaintMessage>(MakePooled<CGraphicalScreenRepaintMessage>(repaint))))
      ->Publish();
}

void CGraphicalScreenControl::OnDestroy() {
  // The screen lets go of the context before it stops drawing anything.
  DetachScreen();
  if (m_hWindowDC) ::ReleaseDC(m_hWnd, m_hWindowDC);
  // Nulled so that the destructor does not release it again and a later AttachScreen takes a new
  // one.
  m_hWindowDC = nullptr;
  CTestableStatic::OnDestroy();
}
