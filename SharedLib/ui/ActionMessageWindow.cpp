#include "SharedLib/ui/ActionMessageWindow.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/WindowTimer.h"
#include "host/mfc/WinApp.h"

namespace {

constexpr DWORD kOnTimeMs = 1000;
constexpr DWORD kOffTimeMs = 1500;
constexpr DWORD kDestructorMinimumMs = 1000;

RECT ClientAreaOf(CWnd* parent) {
  RECT area{0, 0, 0, 0};
  if (parent && parent->m_hWnd) ::GetClientRect(parent->m_hWnd, &area);
  return area;
}

}  // namespace

// One message on the screen and its removal. A hidden window of its own receives the removal
// timer, so that the message can go after its owner: an orphan deletes itself once its window
// is destroyed.
class CActionMessage : public CWnd {
 public:
  CActionMessage(CWnd* parent, const RECT& area, int mode)
      : m_hParent(parent ? parent->m_hWnd : nullptr), m_window(parent, area, mode, kOnTimeMs, kOffTimeMs) {
    CreateEx(0, AfxRegisterWndClass(0), "", 0, RECT{0, 0, 0, 0}, nullptr, 0);
    LiveMessages().push_back(this);
  }
  ~CActionMessage() override {
    Unlist();
    std::vector<CActionMessage*>& live = LiveMessages();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (m_hWnd) DestroyWindow();
  }

  void Show(const std::string& text, const std::string& secondary, COLORREF background) {
    m_pRemovalTimer.reset();  // showing again withdraws a pending removal
    // The message has no background of its own, and a window painted after it came up is
    // clipped by it: what still waits to be painted under it is painted first, or the message
    // would show the screen as it was before (black before the first painting).
    if (!m_bShown && m_hParent && ::IsWindow(m_hParent)) RepaintLevel(::GetAncestor(m_hParent, GA_ROOT));
    m_window.MessageToDisplay(text, secondary, 0, background, 0);
    m_window.Show(true);
    RepaintLevel(m_window.m_hWnd);
    std::vector<CActionMessage*>& shown = ShownMessages();
    if (std::find(shown.begin(), shown.end(), this) == shown.end()) shown.push_back(this);
    m_bShown = true;
    m_dwShownTick = GetCurrentTickCount();
  }

  void Hide(DWORD minimumMs) {
    if (!m_bShown) return;
    const DWORD elapsed = GetCurrentTickCount() - m_dwShownTick;
    // Without its window no timer can reach it: it goes at once rather than never.
    if (elapsed >= minimumMs || !m_hWnd) {
      Remove();
      return;
    }
    m_pRemovalTimer = StartWindowTimer(m_hWnd, minimumMs - elapsed, false);
  }

  // Called by the owner when it goes: a message still waiting for its time stays up on its own.
  void Release() {
    if (m_pRemovalTimer) {
      m_bOrphan = true;
      return;
    }
    delete this;
  }

  bool IsShown() const { return m_bShown; }
  bool IsRemovalPending() const { return m_pRemovalTimer != nullptr; }
  void WhenRemoved(std::function<void()> removed) { m_removed = std::move(removed); }
  CQM_FlashingMessageWindow& GetMessageWindow() { return m_window; }

  static std::vector<CActionMessage*>& ShownMessages() {
    static std::vector<CActionMessage*> shown;
    return shown;
  }
  // Every message not yet deleted, orphans included.
  static std::vector<CActionMessage*>& LiveMessages() {
    static std::vector<CActionMessage*> live;
    return live;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kWindowTimerMessage) return CWnd::WindowProc(message, wParam, lParam);
    // An expiry of a removal that a later Show withdrew matches no timer held.
    if (!MatchesWindowTimer(m_pRemovalTimer, wParam)) return 0;
    Remove();
    if (m_bOrphan) DestroyWindow();  // deletes this
    return 0;
  }
  void PostNcDestroy() override {
    if (m_bOrphan) delete this;
  }

 private:
  void Remove() {
    m_pRemovalTimer.reset();
    Unlist();
    // The message window is gone already when its parent was destroyed with it.
    if (m_window.m_hWnd) m_window.KillMessage(true);
    const bool wasShown = m_bShown;
    m_bShown = false;
    if (m_hParent && ::IsWindow(m_hParent))
      ::RedrawWindow(m_hParent, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (wasShown && m_removed) std::exchange(m_removed, nullptr)();
  }
  void Unlist() {
    std::vector<CActionMessage*>& shown = ShownMessages();
    shown.erase(std::remove(shown.begin(), shown.end(), this), shown.end());
  }
  // Paints every window of the level of `member`, bottom-most first, so that the message and what
  // lies under it are on the screen before the caller's work holds the UI thread.
  static void RepaintLevel(HWND member) {
    if (!member) return;
    for (HWND each = ::GetWindow(member, GW_HWNDLAST); each; each = ::GetWindow(each, GW_HWNDPREV))
      if (::IsWindowVisible(each)) ::RedrawWindow(each, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }

  const HWND m_hParent;
  CQM_FlashingMessageWindow m_window;
  std::shared_ptr<CThreadedTimer> m_pRemovalTimer;  // set while the message waits for its time
  DWORD m_dwShownTick = 0;
  bool m_bShown = false;
  bool m_bOrphan = false;
  std::function<void()> m_removed;
};

CActionMessageWindow::CActionMessageWindow(CWnd* parent)
    : m_pMessage(new CActionMessage(parent, ClientAreaOf(parent), 2)) {}

CActionMessageWindow::CActionMessageWindow(CWnd* parent, const RECT& area, int mode)
    : m_pMessage(new CActionMessage(parent, area, mode)) {}

CActionMessageWindow::~CActionMessageWindow() {
  if (m_pMessage->IsShown() && !m_pMessage->IsRemovalPending()) m_pMessage->Hide(kDestructorMinimumMs);
  m_pMessage->Release();
}

void CActionMessageWindow::Show(const std::string& text, const std::string& secondary, COLORREF background) {
  m_pMessage->Show(text, secondary, background);
}

void CActionMessageWindow::ShowText(UINT textId) {
  Show(LoadResourceString(textId), std::string(), CQM_FlashingMessageWindow::kTransparentBackground);
}

void CActionMessageWindow::ShowTexts(UINT textId, UINT secondaryId) {
  Show(LoadResourceString(textId), LoadResourceString(secondaryId), CQM_FlashingMessageWindow::kTransparentBackground);
}

void CActionMessageWindow::Hide(DWORD minimumMs) { m_pMessage->Hide(minimumMs); }

void CActionMessageWindow::WhenRemoved(std::function<void()> removed) { m_pMessage->WhenRemoved(std::move(removed)); }

bool CActionMessageWindow::IsShown() const {
  const HWND window = m_pMessage->GetMessageWindow().m_hWnd;
  return window && ::IsWindowVisible(window);
}

void CActionMessageWindow::Invalidate() {
  if (const HWND window = m_pMessage->GetMessageWindow().m_hWnd) ::InvalidateRect(window, nullptr, TRUE);
}

void CActionMessageWindow::Update() {
  if (const HWND window = m_pMessage->GetMessageWindow().m_hWnd) ::UpdateWindow(window);
}

void CActionMessageWindow::GetTexts(std::string* text, std::string* secondary) const {
  const CQM_FlashingMessageWindow& window = m_pMessage->GetMessageWindow();
  if (text) *text = window.GetMessageText();
  if (secondary) *secondary = window.GetSecondaryText();
}

size_t CActionMessageWindow::GetPendingRemovalCount() {
  const std::vector<CActionMessage*>& live = CActionMessage::LiveMessages();
  return static_cast<size_t>(
      std::count_if(live.begin(), live.end(), [](CActionMessage* message) { return message->IsRemovalPending(); }));
}

bool CActionMessageWindow::GetTopmostShownTexts(std::string* text, std::string* secondary) {
  const std::vector<CActionMessage*>& shown = CActionMessage::ShownMessages();
  // A message destroyed with its parent is off the screen before its removal comes.
  const auto topmost = std::find_if(shown.rbegin(), shown.rend(), [](CActionMessage* message) {
    const HWND window = message->GetMessageWindow().m_hWnd;
    return window && ::IsWindowVisible(window);
  });
  if (topmost == shown.rend()) return false;
  const CQM_FlashingMessageWindow& window = (*topmost)->GetMessageWindow();
  if (text) *text = window.GetMessageText();
  if (secondary) *secondary = window.GetSecondaryText();
  return true;
}
