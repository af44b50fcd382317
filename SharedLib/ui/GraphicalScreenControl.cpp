#include "SharedLib/ui/GraphicalScreenControl.h"

#include <algorithm>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/ui/GraphicalScreenWindowMessage.h"
#include "host/mfc/DC.h"
#include "host/mfc/String.h"
#include "host/mfc/WinApp.h"

namespace {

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
  if (!m_hWindowDC && m_hWnd) m_hWindowDC = ::GetWindowDC(m_hWnd);
  PublishWindowMessage(CGraphicalScreenWindowMessage{screenId, m_hWindowDC, m_rcInner.left, m_rcInner.top,
                                                     m_rcInner.right, m_rcInner.bottom, parameter});
}

void CGraphicalScreenControl::DetachScreen() {
  if (m_nScreenId == -1) return;
  PublishWindowMessage(CGraphicalScreenWindowMessage{m_nScreenId, nullptr, 0, 0, 0, 0, 0});
  m_nScreenId = -1;
}

void CGraphicalScreenControl::RequestRepaint() {
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<CUIEvent>(std::shared_ptr<const CUIEvent>(
       MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(kRepaintRequestEvent), 0}))))
      ->Publish();
  m_bRepaintRequested = false;
}

void CGraphicalScreenControl::Describe(std::string* className, std::string* content) {
  *className = "CGraphicalScreenControl";
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  POINT topLeft{window.left, window.top};
  if (CWnd* main = AfxGetMainWnd()) ::ScreenToClient(main->m_hWnd, &topLeft);
  CString text;
  text.Format("%d,%d", static_cast<int>(topLeft.x), static_cast<int>(topLeft.y));
  *content = text.str();
}

void CGraphicalScreenControl::OnPaint() {
  RECT update{};
  const bool hasUpdate = ::GetUpdateRect(m_hWnd, &update, FALSE) != FALSE;
  CPaintDC dc(this);
  if (!hasUpdate || m_nScreenId == -1) return;
  CRect edge = m_rcInner;
  ::DrawEdge(dc.GetSafeHdc(), &edge, static_cast<UINT>(m_nEdgeType), static_cast<UINT>(m_nEdgeFlags));
  // Left and top in the screen's area; an update that starts inside the border starts at 0.
  CGraphicalScreenRepaintMessage repaint;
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
  m_hWindowDC = nullptr;
  CTestableStatic::OnDestroy();
}
