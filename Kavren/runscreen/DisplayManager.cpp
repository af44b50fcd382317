/*
 * Runs the soft keys, the status bar and the screen snaps of the run screen. Update takes the
 * travel direction from the latest position solution and passes a change to the bar's icon and the
 * direction key's caption. Configuration messages relabel keys, lay out the screens or redraw the
 * bar, and released keys open dialogs or publish an event. SaveScreenSnap suspends the message
 * counters while it writes a picture; when it leaves its message up, OnSnapCompressionComplete or
 * the destructor lets them record again.
 */
#include "Kavren/runscreen/DisplayManager.h"

#include <atomic>

#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/runscreen/KavrenStatusBar.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/SettingsFile.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/DisplayWindow.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/StorageCardMessageBox.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/runscreen/StatusBarElement.h"
#include "ShellLib/MessagePublishCounter.h"
#include "ShellLib/ScreenSnapSaver.h"
#include "ShellLib/runscreen/InformationDisplayWindow.h"
#include "host/file/FileSystem.h"

namespace kavren {

namespace {

constexpr UINT kStatusBarIconStrip = 394;
constexpr unsigned int kLinesChanged = 14;
constexpr unsigned int kDesignChanged = 6;
// The shown screen of the live display manager, read by the navigation processor's thread.
std::atomic<int> g_nShownScreen{-1};

TraceHandle Line(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// The virtual key follows from the position: position 0 is F1, position 3 is F4. The command value
// is set by the caller, and SoftkeyReleased chooses the action by it.
std::shared_ptr<CQM_SoftkeyButton> MakeKey(const char* caption, UINT position) {
  auto key = std::make_shared<CQM_SoftkeyButton>(caption, VK_F1 + position);
  return key;
}

// The build the snap descriptions name.
constexpr const char* kSourceBranch = "Branches/Kavren";
constexpr const char* kSourceRevision = "42121";

const char* MachineTypeName(int type) {
  return type == ePaver ? "Asphalt Paver" : type == eKerbAndGutterMachine ? "Curb & Gutter" : "Unknown";
}

// The screen as the snap describes it: the window on top of the stack (the main window answers
// for the run screen and its soft keys), the flashing warning, the newest working message, and
// the current screen's windows while the run screen is on top.
class CRunScreenDescription final : public CScreenDescriptionOwner {
 public:
  explicit CRunScreenDescription(CDisplayManager& manager) : m_manager(manager) {}

  HWND GetTopManagedWindow(int* kind) override {
    const ManagedWindow top = CQM_WindowManager::GetTopManagedWindow();
    *kind = top.m_eKind;
    // An application window, or an entry without a manager, is answered by the main window.
    // Without a window to name, the handle is null.
    if (top.m_eKind == eWindowKindApplication || !top.m_pManager) {
      CWnd* main = m_manager.GetMainWindow();
      return main ? main->m_hWnd : nullptr;
    }
    CWnd* window = top.m_pManager->GetWindow();
    return window ? window->m_hWnd : nullptr;
  }
  bool GetFlashingMessage(CFlashingMessageDescription* message) override {
    return DescribeCurrentFlashingMessage(message);
  }
  bool GetNewestTransientMessage(std::string* primary, std::string* secondary) override {
    return CActionMessageWindow::GetTopmostShownTexts(primary, secondary);
  }
  void AppendScreenDescription(std::string* text, bool mainWindowOnTop) override {
    if (mainWindowOnTop) m_manager.DescribeScreen(text);
  }

 private:
  CDisplayManager& m_manager;
};

}  // namespace

const char* CDisplayManager::DirectionWord(int32_t direction) {
  return direction == eForward ? "Forward" : direction == eReverse ? "Reverse" : "Unknown";
}

CDisplayManager::CDisplayManager(CWnd* mainWindow, bool delayPanel, CRunScreenDialogs* dialogs)
    : CQM_DisplayManager(mainWindow, kScreenCount, delayPanel), m_pDialogs(dialogs) {
  const CPavingKeys& keys = GetPavingKeys();
  // Other machine types leave m_pDirectionKey null; PlaceKey ignores a null key, so
  // RelabelSoftkeys needs no test of the machine type.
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
  // The area shrinks by the bar's height, so it ends where the bar begins: with a bottom of 480,
  // the bar takes 464 to 480 and the area ends at 464.
  m_rcDisplayArea.bottom -= kStatusBarHeight;
  // Just the low byte of each colour setting counts: 300 gives 44.
  const COLORREF background =
      RGB(keys.StatusBarBackgroundRed.GetValue() & 0xFF, keys.StatusBarBackgroundGreen.GetValue() & 0xFF,
          keys.StatusBarBackgroundBlue.GetValue() & 0xFF);
  m_pStatusBar = std::make_unique<CKavrenStatusBar>(kStatusBarIconStrip, background);
  m_pStatusBar->SetDesignLoaded(!keys.CurrentDesign.GetValue().empty());
  if (mainWindow && mainWindow->m_hWnd)
    m_pStatusBar->Create("", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bar, mainWindow);
  auto icon = std::make_unique<CSBE_DirectionIcon>();
  icon->m_bVisible = true;
  // The raw pointer is taken before ownership moves to the bar. It is valid as long as the bar
  // keeps the icon, and Update writes the direction through it.
  m_pDirectionIcon = icon.get();
  m_pStatusBar->Add(std::move(icon));
  m_pStatusBar->Refresh();
}

// -1 means that no screen is shown: before the first selection and once the destructor has begun.
int CDisplayManager::GetShownScreen() { return g_nShownScreen.load(); }

void CDisplayManager::OnScreenSelected() { g_nShownScreen.store(m_nCurrentScreen); }

bool CDisplayManager::IsDesignLoaded() const { return m_pStatusBar->IsDesignLoaded(); }

CDisplayManager::~CDisplayManager() {
  g_nShownScreen.store(-1);
  for (int position : {kDirectionPosition, kOffsetsPosition, kTotalStationPosition}) {
    const std::shared_ptr<CQM_SoftkeyButton> key = m_panel.GetButton(position);
    // Clears a position when it still holds one of this manager's keys; a key that something else
    // has put there stays.
    if (key && (key == m_pDirectionKey || key == m_pOffsetsKey || key == m_pTotalStationKey))
      SetSoftkeyButton(position, nullptr);
  }
  if (m_pStatusBar && m_pStatusBar->m_hWnd) m_pStatusBar->DestroyWindow();
  // A snap still being written keeps neither its message nor the counters' freeze longer than
  // the run screen lasts.
  if (m_pSnapMessage) {
    m_pSnapMessage->Hide(0);
    m_pSnapMessage.reset();
    MessageCounter::ResumeRecording();
  }
}

// Brings one position to the wanted state and leaves the panel alone when it is already there. An
// unwanted key is removed if it is the one at the position, so another key there is not disturbed.
void CDisplayManager::PlaceKey(const std::shared_ptr<CQM_SoftkeyButton>& key, int position, bool wanted) {
  if (!key) return;
  const bool placed = m_panel.GetButton(position) == key;
  if (wanted == placed) return;
  SetSoftkeyButton(position, wanted ? key : nullptr);
}

void CDisplayManager::RelabelSoftkeys() {
  PlaceKey(m_pDirectionKey, kDirectionPosition, true);
  // The offsets key is offered while a design is set. Placing comes before the loop below, which
  // captions what the panel then holds.
  PlaceKey(m_pOffsetsKey, kOffsetsPosition, !GetPavingKeys().CurrentDesign.GetValue().empty());
  PlaceKey(m_pTotalStationKey, kTotalStationPosition, true);
  for (int position = 0; position < CSoftkeyButtonArray::kButtonCount; ++position) {
    const std::shared_ptr<CQM_SoftkeyButton> key = m_panel.GetButton(position);
    if (!key) continue;
    if (key == m_pTotalStationKey) {
      key->SetCaption(key->GetCaption(), 0);
    } else if (key == m_pDirectionKey) {
      // A direction outside the range is traced, but labelling goes on, with DirectionWord giving
      // "Unknown".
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
  // Without a solution recent enough for kPositionMaxAgeMs, the last known direction stays on the
  // icon and the key; the screen is painted either way.
  if (const std::shared_ptr<const C3DSolution> solution =
          SubscribeMessage::GetLatest<C3DSolution>::Get(kPositionMaxAgeMs)) {
    const int32_t direction = solution->m_bDirection ? eReverse : eForward;
    if (direction != m_nTravelDirection) {
      m_pDirectionIcon->m_nDirection = direction + 1;
      // Stored before the relabelling, which builds the caption from this member.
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
      // The cast picks out the information windows; for other kinds it gives null and they are not
      // told of the code.
      if (auto* info = dynamic_cast<CInformationDisplayWindow*>(managed->GetDisplayWindow())) info->OnInfoEvent(code);
    }
  }
  if (code == 1 || code == 2 || code == 6 || code == 15 || code == 18) RedrawStatusBar();
}

void CDisplayManager::SoftkeyReleased(int position) {
  if (IsShutdownStarted()) return;
  const std::shared_ptr<CQM_SoftkeyButton> key = m_panel.GetButton(position);
  if (!key) return;
  // The key's command value decides, not its position, so a key acts the same wherever it is
  // placed.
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
      // The key just announces the press. The caption and icon change in Update, when a solution
      // reports another direction.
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
  // A changed design first brings the offsets key in or out by the CurrentDesign setting, then
  // marks the bar by the message's parameter, where 0 counts as loaded. The code, 6, is also among
  // those below, so the bar is redrawn after it has the new mark.
  if (code == kDesignChanged) {
    RelabelSoftkeys();
    m_pStatusBar->SetDesignLoaded(message->GetParam() == 0);
  }
  if (code == 1 || code == 2 || code == 6 || code == 15 || code == 18) RedrawStatusBar();
}

std::string CDisplayManager::GetSnapFolder() { return GetStorageCardFolder(); }

// Checks window, folder and space, may ask once for a card, then writes the picture. Each return
// before the picture is saved goes through abandon, which passes the reason on and decides whether
// the counters may record again.
int CDisplayManager::SaveScreenSnap(const std::string& name, const std::string& text, bool automatic, bool askForCard) {
  // The message rates written beside the picture describe the moment of the snap.
  if (m_pSnapServices) m_pSnapServices->EnsurePublishCounters();
  MessageCounter::SuspendRecording(GetCurrentTickCount());

  CWnd* main = GetMainWindow();
  const std::string folder = GetSnapFolder();
  CScreenSnapSaver writer(main ? main->m_hWnd : nullptr, kSourceBranch, kSourceRevision,
                          GetProgramManufacturer().GetManufacturerName());
  // Runs again after the card prompt, so a card that was inserted but lacks space is still
  // refused. kSnapSaved from it means that writing may go ahead, not that something was saved.
  const auto ready = [&] {
    if (!main || !main->m_hWnd) return kSnapNoWindow;
    const DWORD attributes = GetFileAttributes(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kSnapNoCard;
    return writer.CheckSpace(folder);
  };
  // An abandoned snap lets the counters record again, unless an earlier snap's snapshot is
  // still being written and needs them as they were.
  const auto abandon = [this](int reason) {
    if (!m_pSnapMessage) MessageCounter::ResumeRecording();
    return reason;
  };
  int result = ready();
  if (result == kSnapNoCard && askForCard) {
    // "Screen Snap", "Please insert a data card to continue.", "Or press Esc to cancel."
    if (ShowStorageCardMessageBox(20188, 20003, 20052, m_pSnapServices ? m_pSnapServices->GetSnapBeeper() : nullptr,
                                  true) != 1)
      return abandon(kSnapNoCard);
    result = ready();
  }
  if (result != kSnapSaved) return abandon(result);

  // Automatic snaps show no message, and one already up is kept rather than replaced; its pointer
  // also tells abandon that an earlier snap is pending.
  const bool showMessage = !automatic && !m_pSnapMessage;
  if (!name.empty() || !text.empty())
    WriteTraceIfEnabled(Line(eTraceInfo), "Screen snap %s: %s", name.c_str(), text.c_str());
  CRunScreenDescription description(*this);
  result = writer.Save(description, folder, name, MachineTypeName(GetPavingKeys().MachineType.GetValue()), folder, true,
                       automatic ? CScreenSnapSaver::kAutomaticSnap : 0);
  if (result != CScreenSnapSaver::kSaved) return abandon(result);
  // On this path the counters stay suspended after the return; OnSnapCompressionComplete resumes
  // them, or the destructor if the manager goes first.
  if (showMessage) {
    // Stays until the system snapshot beside the picture is complete.
    m_pSnapMessage = std::make_unique<CActionMessageWindow>(main);
    // On a white ground: the run screen under it is black, as the message's text is.
    m_pSnapMessage->Show(LoadResourceString(20189), std::string(), RGB(255, 255, 255));  // "Saving Screen Snap"
  } else {
    MessageCounter::ResumeRecording();
  }
  return kSnapSaved;
}

void CDisplayManager::OnSnapCompressionComplete(std::shared_ptr<const CSystemSnapCompressionCompleteMessage>) {
  if (m_pSnapMessage) {
    m_pSnapMessage->Hide(kSnapMessageMinimumMs);
    m_pSnapMessage.reset();
  }
  if (m_pSnapServices) m_pSnapServices->EnsurePublishCounters();
  MessageCounter::ResumeRecording();
}

}  // namespace kavren
