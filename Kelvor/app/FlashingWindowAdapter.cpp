#include "Kelvor/app/FlashingWindowAdapter.h"

#include "Kelvor/runscreen/SoftkeyPictures.h"

CFlashingWindowAdapter::CFlashingWindowAdapter(CWnd* parent, const RECT& screenRect, int style)
    : m_pParent(parent), m_rcArea(ToClient(screenRect)) {
  m_pWindow = std::make_unique<CQM_FlashingMessageWindow>(m_pParent, m_rcArea, style, kOnTimeMs, kOffTimeMs);
}

RECT CFlashingWindowAdapter::ToClient(const RECT& screenRect) const {
  RECT rect = screenRect;
  if (m_pParent && m_pParent->m_hWnd) {
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ::ScreenToClient(m_pParent->m_hWnd, &corners[0]);
    ::ScreenToClient(m_pParent->m_hWnd, &corners[1]);
    rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return rect;
}

void CFlashingWindowAdapter::SetStyle(int style) {
  if (style == m_pWindow->GetMode()) return;
  const CQM_FlashingMessageWindow& old = *m_pWindow;
  auto window = std::make_unique<CQM_FlashingMessageWindow>(m_pParent, m_rcArea, style, kOnTimeMs, kOffTimeMs);
  window->Show(old.IsEnabled());
  if (old.HasMessage())
    window->MessageToDisplay(old.GetMessageText(), old.GetSecondaryText(), old.GetTextColour(),
                             old.GetBackgroundColour(), old.GetIconId());
  m_pWindow = std::move(window);
}

void CFlashingWindowAdapter::Move(const RECT& screenRect) {
  m_rcArea = ToClient(screenRect);
  m_pWindow->SetArea(m_rcArea.left, m_rcArea.top, m_rcArea.right, m_rcArea.bottom);
}

bool CFlashingWindowAdapter::SetMessageFromId(UINT id, const std::string& text) {
  return SetFlashingMessage(m_pWindow.get(), id, text);
}
