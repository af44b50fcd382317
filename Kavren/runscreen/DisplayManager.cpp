#include "Kavren/runscreen/DisplayManager.h"

#include <atomic>

#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/runscreen/KavrenStatusBar.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ManagedWindow.h"
#include "SharedLib/ui/runscreen/StatusBarElement.h"
#include "ShellLib/runscreen/InformationDisplayWindow.h"

namespace kavren {

namespace {

constexpr UINT kStatusBarIconStrip = 394;
constexpr unsigned int kLinesChanged = 14;
constexpr unsigned int kDesignChanged = 6;
// The shown screen of the live display manager, read by the navigation processor's thread.
std::atomic<int> g_nShownScreen{-1};

TraceHandle Line(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

std::shared_ptr<CQM_SoftkeyButton> MakeKey(const char* caption, UINT position) {
  auto key = std::make_shared<CQM_SoftkeyButton>(caption, VK_F1 + position);
  return key;
}

}  // namespace

const char* CDisplayManager::DirectionWord(int32_t direction) {
  return direction == eForward ? "Forward" : direction == eReverse ? "Reverse" : "Unknown";
}

CDisplayManager::CDisplayManager(CWnd* mainWindow, bool delayPanel, CRunScreenDialogs* dialogs)
    : CQM_DisplayManager(mainWindow, kScreenCount, delayPanel), m_pDialogs(dialogs) {
  const CPavingKeys& keys = GetPavingKeys();
  if (keys.MachineType.GetValue() == ePaver) {
    m_pDirectionKey = MakeKey("Direction:\nUnknown", kDirectionPosition);
    m_pDirectionKey->SetCommandValue(kDirectionKey);
  }
  m_pOffsetsKey = MakeKey("Offsets", kOffsetsPosition);
  m_pOffsetsKey->SetCommandValue(kOffsetsKey);
  m_pTotalStationKey = MakeKey("ZWJ", kTotalStationPosition);
  m_pTotalStationKey->SetCommandValue(kTotalStationKey);
  RelabelSoftkeys();

  // The status bar takes the bottom 16 pixels of the display area.
  CRect bar = m_rcDisplayArea;
  bar.top = bar.bottom - kStatusBarHeight;
  m_rcDisplayArea.bottom -= kStatusBarHeight;
  const COLORREF background =
      RGB(keys.StatusBarBackgroundRed.GetValue() & 0xFF, keys.StatusBarBackgroundGreen.GetValue() & 0xFF,
          keys.StatusBarBackgroundBlue.GetValue() & 0xFF);
  m_pStatusBar = std::make_unique<CKavrenStatusBar>(kStatusBarIconStrip, background);
  m_pStatusBar->SetDesignLoaded(!keys.CurrentDesign.GetValue().empty());
  if (mainWindow && mainWindow->m_hWnd)
    m_pStatusBar->Create("", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bar, mainWindow);
  auto icon = std::make_unique<CSBE_DirectionIcon>();
  icon->m_bVisible = true;
  m_pDirectionIcon = icon.get();
  m_pStatusBar->Add(std::move(icon));
  m_pStatusBar->Refresh();
}

int CDisplayManager::GetShownScreen() { return g_nShownScreen.load(); }

void CDisplayManager::OnScreenSelected() { g_nShownScreen.store(m_nCurrentScreen); }

bool CDisplayManager::IsDesignLoaded() const { return m_pStatusBar->IsDesignLoaded(); }

CDisplayManager::~CDisplayManager() {
  g_nShownScreen.store(-1);
  for (int position : {kDirectionPosition, kOffsetsPosition, kTotalStationPosition}) {
    const std::shared_ptr<CQM_SoftkeyButton> key = m_panel.GetButton(position);
    if (key && (key == m_pDirectionKey || key == m_pOffsetsKey || key == m_pTotalStationKey))
      SetSoftkeyButton(position, nullptr);
  }
  if (m_pStatusBar && m_pStatusBar->m_hWnd) m_pStatusBar->DestroyWindow();
}

void CDisplayManager::PlaceKey(const std::shared_ptr<CQM_SoftkeyButton>& key, int position, bool wanted) {
  if (!key) return;
  const bool placed = m_panel.GetButton(position) == key;
  if (wanted == placed) return;
  SetSoftkeyButton(position, wanted ? key : nullptr);
}

void CDisplayManager::RelabelSoftkeys() {
  PlaceKey(m_pDirectionKey, kDirectionPosition, true);
  PlaceKey(m_pOffsetsKey, kOffsetsPosition, !GetPavingKeys().CurrentDesign.GetValue().empty());
  PlaceKey(m_pTotalStationKey, kTotalStationPosition, true);
  for (int position = 0; position < CSoftkeyButtonArray::kButtonCount; ++position) {
    const std::shared_ptr<CQM_SoftkeyButton> key = m_panel.GetButton(position);
    if (!key) continue;
    if (key == m_pTotalStationKey) {
      key->SetCaption(key->GetCaption(), 0);
    } else if (key == m_pDirectionKey) {
      if (m_nTravelDirection < eForward || m_nTravelDirection > eUnknown)
        WriteTraceIfEnabled(Line(eTraceFatal),
                            "CDisplayManager::CreateSoftkeys: Unknown direction - cannot label direction softkey.");
      key->SetCaption(std::string("Direction:\n") + DirectionWord(m_nTravelDirection), 0);
    }
  }
}

void CDisplayManager::RedrawStatusBar() {
  if (m_pStatusBar) m_pStatusBar->Refresh();
}

void CDisplayManager::Update() {
  if (const std::shared_ptr<const C3DSolution> solution =
          SubscribeMessage::GetLatest<C3DSolution>::Get(kPositionMaxAgeMs)) {
    const int32_t direction = solution->m_bDirection ? eReverse : eForward;
    if (direction != m_nTravelDirection) {
      m_pDirectionIcon->m_nDirection = direction + 1;
      m_nTravelDirection = direction;
      RedrawStatusBar();
      RelabelSoftkeys();
    }
  }
  PaintCurrentScreen();
}

void CDisplayManager::OnIntegerNotification(int code) {
  if (CDisplayScreen* screen = GetScreen(m_nCurrentScreen)) {
    for (const auto& managed : screen->GetWindows()) {
      if (auto* info = dynamic_cast<CInformationDisplayWindow*>(managed->GetDisplayWindow())) info->OnInfoEvent(code);
    }
  }
  if (code == 1 || code == 2 || code == 6 || code == 15 || code == 18) RedrawStatusBar();
}

void CDisplayManager::SoftkeyReleased(int position) {
  if (IsShutdownStarted()) return;
  const std::shared_ptr<CQM_SoftkeyButton> key = m_panel.GetButton(position);
  if (!key) return;
  switch (key->GetCommandValue()) {
    case kOffsetsKey:
      if (m_pDialogs)
        m_pDialogs->RunDesignOffsetsDialog();
      else
        WriteTraceIfEnabled(Line(eTraceWarning), "Offsets key: the design offsets dialog is not available");
      RedrawStatusBar();
      break;
    case kTotalStationKey:
      if (m_pDialogs)
        m_pDialogs->RunTotalStationDialog();
      else
        WriteTraceIfEnabled(Line(eTraceWarning), "ZWJ key: the total station dialog is not available");
      break;
    case kDirectionKey: {
      auto payload = std::make_shared<CSimpleMessage<ESimpleUIEvent, unsigned int>>();
      payload->m_Event = static_cast<ESimpleUIEvent>(kSimpleUIEventDirection);
      payload->m_Param = 0;
      (new CMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(std::move(payload)))->Publish();
      break;
    }
    default: break;
  }
}

void CDisplayManager::OnGuidableLine(std::shared_ptr<const CGuidableLine>) { RedrawStatusBar(); }

void CDisplayManager::OnNavigationParameters(std::shared_ptr<const CNavigationParameters>) {}

void CDisplayManager::OnConfigurationChange(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> message) {
  const unsigned int code = static_cast<unsigned int>(message->GetEvent());
  if (code == kLinesChanged) LayoutScreens();
  if (code == kDesignChanged) {
    RelabelSoftkeys();
    m_pStatusBar->SetDesignLoaded(message->GetParam() == 0);
  }
  if (code == 1 || code == 2 || code == 6 || code == 15 || code == 18) RedrawStatusBar();
}

}  // namespace kavren
