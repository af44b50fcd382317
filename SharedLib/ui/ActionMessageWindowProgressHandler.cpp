/*
 * Drives one reusable message window, whose texts Cancelling replaces in place.
 */
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"

namespace UI {

void CActionMessageWindowProgressHandler::Start(CWnd* window) {
  // Until Stop, a repeated Start ignores a different `window`.
  if (!m_pWindow) m_pWindow = std::make_unique<CActionMessageWindow>(window);
  m_pWindow->Show(m_strText, m_strSecondary);
}

void CActionMessageWindowProgressHandler::Cancelling() {
  if (m_pWindow) m_pWindow->Show("Canceling ...", std::string());
}

}  // namespace UI
