#include "SharedLib/ui/DisplayManager.h"

#include "SharedLib/trace/Trace.h"

namespace {

constexpr UINT kFirstSoftkey = VK_F1;  // 0x70; F1 to F6 are the six soft keys

int SoftkeyIndex(UINT key) {
  if (key < kFirstSoftkey || key >= kFirstSoftkey + CSoftkeyButtonArray::kButtonCount) return -1;
  return static_cast<int>(key - kFirstSoftkey);
}

}  // namespace

CQM_DisplayManager::CQM_DisplayManager(CWnd* mainWindow, int screenCount, bool delayPanel)
    : m_vecScreens(static_cast<size_t>(std::max(screenCount, 0))),
      m_pMainWindow(mainWindow),
      m_pSelf(std::make_shared<CQM_DisplayManager*>(this)) {
  if (m_pMainWindow && m_pMainWindow->m_hWnd) m_pMainWindow->GetClientRect(&m_rcDisplayArea);
  if (delayPanel) m_panel.SetDelayShow(true);
  m_panel.CreatePanel(m_pMainWindow, CSoftkeyButtonArray::kPlacementInside);
  m_panel.ExcludeFromRect(&m_rcDisplayArea);
}

CQM_DisplayManager::~CQM_DisplayManager() {
  m_pSelf.reset();
  for (CDisplayScreen& screen : m_vecScreens)
    for (const auto& managed : screen.GetWindows())
      if (managed && managed->GetDisplayWindow()) managed->GetDisplayWindow()->SetRemoval(nullptr);
  m_vecScreens.clear();
  m_font.DeleteObject();
  m_panel.Destroy();
}

bool CQM_DisplayManager::IsUsable(int index) const {
  return index >= 0 && index < GetScreenCount() && m_vecScreens[static_cast<size_t>(index)].IsUsable();
}

CDisplayScreen* CQM_DisplayManager::GetScreen(int index) {
  if (index < 0 || index >= GetScreenCount()) return nullptr;
  return &m_vecScreens[static_cast<size_t>(index)];
}

bool CQM_DisplayManager::AddDisplayWindow(CDisplayWindow* window, int screen) {
  CDisplayScreen* target = GetScreen(screen);
  if (!window || !target) return false;
  const bool drawnByUIThread = window->IsDrawnByUIThread();
  std::unique_ptr<CManagedWindow> managed(window->CreateManagedWindow(m_pMainWindow, drawnByUIThread));
  if (!managed) return false;
  target->AddWindow(std::move(managed));
  window->SetRemoval([self = std::weak_ptr<CQM_DisplayManager*>(m_pSelf)](CDisplayWindow* gone) {
    if (const std::shared_ptr<CQM_DisplayManager*> manager = self.lock()) (*manager)->RemoveDisplayWindow(gone);
  });
  return true;
}

bool CQM_DisplayManager::RemoveDisplayWindow(CDisplayWindow* window) {
  if (window == nullptr) return false;
  bool removed = false;
  for (CDisplayScreen& screen : m_vecScreens) removed = screen.RemoveWindow(window) || removed;
  if (removed) window->SetRemoval(nullptr);
  return removed;
}

void CQM_DisplayManager::SelectScreen(int index) {
  const int count = GetScreenCount();
  if (index < 0 || index >= count) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "CQM_DisplayManager::SelectScreen: screen %d refused, there are %d screens", index, count);
    return;
  }
  if (index == m_nCurrentScreen && !IsUsable(index)) index = (index + 1) % count;
  // At most one round: it ends at a usable screen or at the current one.
  int steps = 0;
  while (!IsUsable(index) && index != m_nCurrentScreen && steps < count) {
    index = (index + 1) % count;
    ++steps;
  }
  if (!IsUsable(index) && index != m_nCurrentScreen) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "CQM_DisplayManager::SelectScreen: no screen is usable");
    return;
  }
  if (CDisplayScreen* current = GetScreen(m_nCurrentScreen)) current->ShowScreen(SW_HIDE);
  m_vecScreens[static_cast<size_t>(index)].ShowScreen(SW_SHOW);
  m_nCurrentScreen = index;
  OnScreenSelected();
}

void CQM_DisplayManager::SetScreenEnabled(int index, bool enabled) {
  CDisplayScreen* screen = GetScreen(index);
  if (!screen) return;
  screen->SetEnabled(enabled);
  if (!enabled && index == m_nCurrentScreen) SelectScreen((m_nCurrentScreen + 1) % GetScreenCount());
}

bool CQM_DisplayManager::LayoutScreens() {
  for (CDisplayScreen& screen : m_vecScreens)
    if (!screen.LayoutScreen(m_rcDisplayArea)) return false;
  if (!IsUsable(m_nCurrentScreen)) NextScreen();
  if (GetScreen(m_nCurrentScreen)) SelectScreen(m_nCurrentScreen);
  return true;
}

void CQM_DisplayManager::NextScreen() {
  const int count = GetScreenCount();
  if (count == 0) return;
  CDisplayScreen* current = GetScreen(m_nCurrentScreen);
  if (current && current->OfferScreenAdvance()) return;
  // From no screen the search starts at the first.
  SelectScreen(m_nCurrentScreen < 0 ? 0 : (m_nCurrentScreen + 1) % count);
}

void CQM_DisplayManager::PaintCurrentScreen() {
  if (CDisplayScreen* current = GetScreen(m_nCurrentScreen)) current->PaintScreen();
}

void CQM_DisplayManager::SetSoftkeyButton(int index, std::shared_ptr<CQM_SoftkeyButton> button) {
  m_panel.ReplaceButton(index, std::move(button));
}

bool CQM_DisplayManager::OnSoftkeyDown(UINT key) {
  const int index = SoftkeyIndex(key);
  if (index < 0) return false;
  std::shared_ptr<CQM_SoftkeyButton> button = m_panel.GetButton(index);
  if (button && button->m_hWnd && button->IsWindowEnabled()) {
    button->Press();
    SoftkeyPressed(index);
  }
  return true;
}

bool CQM_DisplayManager::OnSoftkeyUp(UINT key) {
  const int index = SoftkeyIndex(key);
  if (index < 0) return false;
  // Released whether enabled or not: a button disabled while held must not stay pressed.
  if (std::shared_ptr<CQM_SoftkeyButton> button = m_panel.GetButton(index)) button->Release();
  SoftkeyReleased(index);
  return true;
}

void CQM_DisplayManager::ShowSoftkeyPanel(bool show) {
  if (HWND panel = m_panel.GetPanelWindow()) ::ShowWindow(panel, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CQM_DisplayManager::OnSoftkeyTouchDown(UINT key) { SoftkeyTouchPressed(static_cast<BYTE>(key - kFirstSoftkey)); }

void CQM_DisplayManager::OnSoftkeyTouchUp(UINT key) { SoftkeyTouchReleased(static_cast<BYTE>(key - kFirstSoftkey)); }

void CQM_DisplayManager::OnMainWindowMoved() { m_panel.PositionPanel(m_pMainWindow); }

void CQM_DisplayManager::DescribeScreen(std::string* text) const {
  if (m_nCurrentScreen >= 0 && m_nCurrentScreen < GetScreenCount())
    m_vecScreens[static_cast<size_t>(m_nCurrentScreen)].DescribeScreen(text);
}
