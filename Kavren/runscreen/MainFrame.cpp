/*
 * Runs the paving program's main window: it sizes the frame, owns the display manager, the
 * information windows and the flashing messages, and joins them to the message bus. Window
 * messages enter through WindowProc, which turns keys, the wheel and timers into soft key calls or
 * bus events. Bus messages enter through the ProcessMessage overloads, which show boxes, call the
 * services or pass the message to the display manager. Creating the window subscribes the frame to
 * the bus and starts the timer, and LeaveBus has to undo the subscriptions before the window and
 * the objects its handlers use are gone.
 */
#include "Kavren/runscreen/MainFrame.h"

#include <algorithm>
#include <cstring>

#include "Kavren/runscreen/KavrenCANViewerDialog.h"
#include "Kavren/runscreen/KavrenInformationDisplayWindow.h"
#include "Kavren/runscreen/KavrenStatusBar.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/SettingsFile.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/BigRedMessageBox.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/WindowTimer.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "ShellLib/SystemSnap.h"
#include "ShellLib/runscreen/InfoScreenFontManager.h"
#include "host/file/FileSystem.h"
#include "settings/AppSettings.h"

namespace kavren {

namespace {

constexpr unsigned int kWatchdogFound = 67;  // the I/O manager is in an endless loop
// The parameter of the eOpenConfigurationMenu event that holding Enter sends on a paver; it ends
// up in RunConfigurationMenu.
constexpr UINT kBenchStringId = 20515;

TraceHandle Line(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// The frame subscribes to this message type too, so an event such as eOpenConfigurationMenu
// published here is handled by its own ProcessMessage.
void PublishUIEvent(int event, unsigned int parameter) {
  using CEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  auto payload = std::make_shared<CEvent>(CEvent{static_cast<ESimpleUIEvent>(event), parameter});
  (new CMessage<CEvent>(std::move(payload)))->Publish();
}

// The keys whose presses, releases and holds go to the bus: Enter, Esc, blank to Down arrow,
// "-", ".", F7 and F8.
bool IsPublishedKey(UINT key) {
  // The range from VK_SPACE to VK_DOWN also takes in Page Up, Page Down, End, Home and the four
  // arrows.
  return key == VK_RETURN || key == VK_ESCAPE || (key >= VK_SPACE && key <= VK_DOWN) || key == VK_OEM_MINUS ||
         key == VK_OEM_PERIOD || key == VK_F7 || key == VK_F8;
}

}  // namespace

void CMainFrameServices::ShowDesignLoadFailure() { ShowMessageBox(20060, 20457, 20509); }

// Goes through the settings text line by line and copies all but the lines that start, after
// blanks, with the EnableDeveloperMenu element.
std::string FormatSnapshotSettings(LONG revision) {
  const std::string text = FormatSettingsFile(store::GetAppSettings(), revision);
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The newline belongs to its line, so kept lines keep theirs; a last line without one ends
    // with the text.
    end = end == std::string::npos ? text.size() : end + 1;
    const size_t first = text.find_first_not_of(' ', start);
    // Trailing blanks at the end of the text give npos for first, which the first < end test
    // rejects before the compare. 20 is the length of the literal, so only the beginning of the
    // element has to match.
    const bool secret = first < end && text.compare(first, 20, "<EnableDeveloperMenu") == 0;
    if (!secret) kept.append(text, start, end - start);
    start = end;
  }
  return kept;
}

// Without services the frame uses its own default object. Create sends WM_CREATE before it
// returns, so OnCreateFrame already runs inside this constructor and needs the services and the
// size set in the initializer list.
CMainFrame::CMainFrame(CMainFrameServices* services, int width, int height)
    : m_pServices(services ? services : &m_defaultServices), m_nWidth(width), m_nHeight(height) {
  Create(kClassName, "Kavren", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, rectDefault, nullptr);
}

CMainFrame::~CMainFrame() {
  // The timers and the bus go first, so no tick or message arrives while the objects they use are
  // released. After CloseMainWindow these steps find nothing left to do.
  StopTimer500();
  m_pKeyHeldTimer.reset();
  LeaveBus();
  m_pFlashing.reset();
  m_infoWindows.clear();
  m_pDisplayManager.reset();
  // Deleted by its owner: the window's end must not delete the object a second time.
  m_bAutoDelete = false;
  if (m_hWnd) DestroyWindow();
}

void CMainFrame::LeaveBus() {
  // Both WM_DESTROY and the destructor come here; the flag makes the second call do nothing.
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
  UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  UnsubscribeFromMessage<CGuidableLine>(this);
  UnsubscribeFromMessage<CNavigationParameters>(this);
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
  UnsubscribeFromMessage<CTrackedNotificationReplyMessage>(this);
  UnsubscribeFromMessage<CSystemSnapCompressionCompleteMessage>(this);
  // Unsubscribing alone would drop a tracked notification still in the window's queue unanswered,
  // and its initiator would wait out the whole time-out for this window.
  WithdrawFromTrackedNotifications(this);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  WNDCLASS wc{};
  // The class is registered once per process, so a later frame finds it and skips this. If
  // registration fails, FALSE stops the creation of the window.
  if (!::GetClassInfo(nullptr, kClassName, &wc)) {
    wc = WNDCLASS{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hbrBackground = nullptr;  // the run screen paints the whole client area
    wc.lpszClassName = kClassName;
    if (!::RegisterClass(&wc)) {
      WriteTraceIfEnabled(Line(eTraceError), "Can't register window class named %s", kClassName);
      return FALSE;
    }
  }
  cs.hMenu = nullptr;
  cs.lpszClass = kClassName;
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreateFrame() {
  // The client area is exactly the screen: the frame grows by its borders and caption, which lie
  // off the screen.
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, m_nWidth, m_nHeight, SWP_FRAMECHANGED);
  RECT window{}, client{};
  GetWindowRect(&window);
  GetClientRect(&client);
  // Adds what the frame takes from the client area: if a 640 by 480 window has a 634 by 454 client
  // area, the new size is 646 by 506.
  const int cx = m_nWidth + (window.right - window.left) - (client.right - client.left);
  const int cy = m_nHeight + (window.bottom - window.top) - (client.bottom - client.top);
  // Finds where the client area starts on the screen. With the window at 0, 0 and the client at 3,
  // 23, the frame moves to -3, -23 and the client lands on the corner.
  POINT origin{0, 0};
  ::ClientToScreen(m_hWnd, &origin);
  ::SetWindowPos(m_hWnd, HWND_TOP, window.left - origin.x, window.top - origin.y, cx, cy, 0);

  // Made before the subscriptions and the timer, so the first message or tick already finds it;
  // the handlers skip their work without one.
  CreateDisplayManager();

  SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
  SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  SubscribeToMessage<CGuidableLine>(this);
  SubscribeToMessage<CNavigationParameters>(this);
  // LeaveBus ends this subscription through WithdrawFromTrackedNotifications and not with a plain
  // unsubscribe.
  SubscribeToMessage<CTrackedNotificationMessageData>(this);
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
  SubscribeToMessage<CTrackedNotificationReplyMessage>(this);
  SubscribeToMessage<CSystemSnapCompressionCompleteMessage>(this);
  m_bSubscribed = true;
  StartTimer500();
  return 0;
}

void CMainFrame::CreateFlashingMessageManager() {
  // The namespace is written out because the plain name would find this member function. The
  // callback holds this, so the manager must not outlive the frame. The machine type is read at
  // this call only.
  m_pFlashing = kavren::CreateFlashingMessageManager(GetPavingKeys().MachineType.GetValue(), this,
                                                     [this](int pattern) { m_pServices->PlayBeep(pattern); });
}

void CMainFrame::CreateInformationDisplayWindows() {
  // Needs the display manager; without one no window is made.
  if (!m_pDisplayManager) return;
  // The lines choose their label, value and arrow fonts from the information screens' font slots.
  EnsureInfoScreenFonts();
  CPavingKeys& keys = GetPavingKeys();
  // The display manager gets a plain pointer, while the frame stays the owner through
  // m_infoWindows, the list that configuration changes go through.
  const auto add = [&](int position, EInfoLineScreen list) {
    auto window = std::make_unique<CKavrenInformationDisplayWindow>(position, keys.InfoLines[list]);
    m_pDisplayManager->AddDisplayWindow(window.get(), position);
    m_infoWindows.push_back(std::move(window));
  };
  // Positions 5, 6 and 0 exist on every machine; a paver adds 1 and a kerb-and-gutter machine adds
  // 2.
  add(5, eInfoTextView1);
  add(6, eInfoTextView2);
  add(0, eInfoPlanView);
  const int type = keys.MachineType.GetValue();
  if (type == ePaver) add(1, eInfoCrossSectionView);
  if (type == eKerbAndGutterMachine) add(2, eInfoProfileView);
  // Laid out once, after all windows have been added.
  m_pDisplayManager->LayoutScreens();
  m_pDisplayManager->SelectScreen(0);
}

void CMainFrame::ShowMainWindow() {
  if (IsShutdownStarted() || !m_hWnd) return;
  ShowWindow(SW_SHOW);
  UpdateWindow();
  ::SetForegroundWindow(m_hWnd);
  ::SetActiveWindow(m_hWnd);
}

std::string CMainFrame::GetShownFlashingText() const { return m_pFlashing ? m_pFlashing->GetShownText() : ""; }

void CMainFrame::StartTimer500() {
  // Needs a window and keeps a timer that is already running, so calling it twice does not make a
  // second one.
  if (m_hWnd && !m_pTimer) m_pTimer = StartWindowTimer(m_hWnd, kTimerPeriodMs, true);
}

void CMainFrame::StopTimer500() { m_pTimer.reset(); }

void CMainFrame::CreateDisplayManager() {
  // An existing manager is kept; to get a new one, ReleaseDisplayManager has to come first.
  if (m_pDisplayManager) {
    WriteTraceIfEnabled(Line(eTraceFatal), "CreateDisplayManager: Display manager already existed!");
    return;
  }
  m_pDisplayManager = std::make_shared<CDisplayManager>(this, true, m_pServices);
  m_pDisplayManager->SetSnapServices(m_pServices);
  if (m_pServices->IsTraining()) m_pDisplayManager->GetStatusBar()->ShowTrainingMarker();
}

void CMainFrame::ReleaseDisplayManager() { m_pDisplayManager.reset(); }

void CMainFrame::DropInformationWindows() { m_infoWindows.clear(); }

void CMainFrame::OnTimer500() {
  // The flashing messages are told the nominal period, not the measured time since the last tick.
  if (m_pFlashing) m_pFlashing->Tick(kTimerPeriodMs);
  if (m_pDisplayManager) m_pDisplayManager->Update();
}

// A key goes to the soft keys first, then Tab changes the screen, and only what is left and on the
// published list reaches the bus.
void CMainFrame::HandleKeyDown(UINT key) {
  if (m_nHeldKey != 0) return;  // a repeat, or a second key while the first is held
  // Set even for a key that nothing below uses, so other keys are ignored until this one is
  // released.
  m_nHeldKey = key;
  if (m_pDisplayManager && m_pDisplayManager->OnSoftkeyDown(key)) return;
  if (key == VK_TAB) {
    if (m_pDisplayManager) m_pDisplayManager->NextScreen();
    return;
  }
  if (!IsPublishedKey(key)) return;
  PublishUIEvent(eKeyDown, key);
  // Soft keys and Tab have returned above, so only published keys get a hold event, after 1000 ms.
  m_pKeyHeldTimer = m_hWnd ? StartWindowTimer(m_hWnd, 1000, true) : nullptr;
}

void CMainFrame::HandleKeyUp(UINT key) {
  // The release of a second key, whose press was ignored, is ignored too, so the bus gets no
  // eKeyUp without its eKeyDown.
  if (key != m_nHeldKey) return;
  m_nHeldKey = 0;
  if (m_pDisplayManager && m_pDisplayManager->OnSoftkeyUp(key)) return;
  if (!IsPublishedKey(key)) return;
  PublishUIEvent(eKeyUp, key);
  m_pKeyHeldTimer.reset();
}

void CMainFrame::OnKeyHeld() {
  // A timer message can still be waiting when the key is released.
  if (m_nHeldKey == 0) return;
  // Holding Enter on a paver sends two events: the menu request and then the ordinary eKeyHeld.
  if (m_nHeldKey == VK_RETURN && GetPavingKeys().MachineType.GetValue() == ePaver)
    PublishUIEvent(eOpenConfigurationMenu, kBenchStringId);
  PublishUIEvent(eKeyHeld, m_nHeldKey);
}

void CMainFrame::CloseMainWindow() {
  WriteTraceIfEnabled(Line(eTraceInfo), "Setting PX765 Power Management firmware options: AutoStart = %s",
                      GetPavingKeys().PX765AutoStart.GetValue() ? "True" : "False");
  // The order matters: timers stop first, then the modules, then the windows' objects go, and
  // DestroyWindow comes last because its WM_DESTROY takes the frame off the bus.
  StopTimer500();
  m_pKeyHeldTimer.reset();
  m_pServices->StopNormalModules();
  m_pServices->StopPersistentModules();
  m_pFlashing.reset();
  m_infoWindows.clear();
  ReleaseDisplayManager();
  DestroyWindow();
}

void CMainFrame::ShowMachineStopBox() {
  // Only a kerb-and-gutter machine allowed to stop has a stop output; elsewhere the operator has to
  // stop the machine.
  const CPavingKeys& keys = GetPavingKeys();
  // Both the machine type and the setting must agree; a paver gets the second text even with the
  // setting on.
  const bool stopped = keys.MachineType.GetValue() == eKerbAndGutterMachine && keys.KerbAllowMachineStop.GetValue();
  int answer = 0;
  if (stopped) {
    answer = ShowMessageBoxStrings(
        "Machine Stop System Activated", "Quillo is unable to provide machine guidance. The machine has been stopped.",
        "Please manually disable machine travel. When ready press OK to reset the Quillo machine "
        "stop system.");
  } else {
    answer = ShowMessageBoxStrings("Machine Stop System Activated",
                                   "Quillo is unable to provide machine guidance. Guidance has stopped.",
                                   "Please stop the machine's travel now. Press OK when it has stopped.");
  }
  // On a machine with a stop output the operator's OK resets the machine stop system: the stop,
  // the valves held at zero and the automatics after an I/O manager stall are released by it,
  // never without it.
  if (stopped && answer == IDOK) PublishUIEvent(eMachineStopReset, 0);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // The base class goes first: if it refuses the creation, the frame must not subscribe or
      // start a timer for a window that will not exist.
      const LRESULT result = CWindowsMessageHandlerAdapter<CFrameWnd>::WindowProc(message, wParam, lParam);
      if (result == -1) return -1;
      return OnCreateFrame();
    }
    case WM_KEYDOWN: HandleKeyDown(static_cast<UINT>(wParam)); return 0;
    case WM_KEYUP: HandleKeyUp(static_cast<UINT>(wParam)); return 0;
    case WM_SYSKEYDOWN:
      if (m_nHeldKey == 0) m_nHeldKey = static_cast<UINT>(wParam);
      // True only while Alt itself is the latest system key pressed; Alt followed by another key
      // clears it, so that release does not open the menu.
      m_bAltAlone = wParam == VK_MENU;
      // Alt+Enter: the CAN traffic viewer (once; a second while it is open does nothing).
      if (wParam == VK_RETURN) {
        // Cleared before the viewer opens, since a key still marked as held would make
        // HandleKeyDown ignore every later press.
        m_nHeldKey = 0;
        OpenCANViewer();
      }
      return 0;
    case WM_SYSKEYUP: {
      m_nHeldKey = 0;
      if (m_pDisplayManager) m_pDisplayManager->OnSoftkeyUp(static_cast<UINT>(wParam));
      // Read before the reset. The flag is cleared before the menu runs, so messages handled
      // during the menu start from a fresh state.
      const bool alone = m_bAltAlone && wParam == VK_MENU;
      m_bAltAlone = false;
      if (alone) m_pServices->RunConfigurationMenu(0);
      return 0;
    }
    case WM_KILLFOCUS:
      // The real release would go to the window that takes the focus. Sending it here clears the
      // held key, without which all later presses would be ignored. The last argument describes a
      // normal release: repeat count 1, key was down, now going up.
      if (m_nHeldKey != 0) ::SendMessage(m_hWnd, WM_KEYUP, m_nHeldKey, 0xC0000001);
      return CWindowsMessageHandlerAdapter<CFrameWnd>::WindowProc(message, wParam, lParam);
    case WM_MOUSEWHEEL: {
      // The high word is signed: without the cast to short, a turn of -120 would read as 65416 and
      // count as upward.
      const short delta = static_cast<short>(HIWORD(wParam));
      // Up acts as F7 and down as F8, one press and release per wheel message whatever the size of
      // delta.
      const UINT key = delta > 0 ? VK_F7 : VK_F8;
      if (delta != 0) {
        ::PostMessage(m_hWnd, WM_KEYDOWN, key, 0);
        ::PostMessage(m_hWnd, WM_KEYUP, key, 0xC0000001);
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(m_hWnd, &paint);
      RECT client{};
      GetClientRect(&client);
      // WS_CLIPCHILDREN keeps this black fill off the child windows. BeginPaint and EndPaint are
      // needed to validate the area, or Windows would keep sending WM_PAINT.
      CDC::FromHandle(dc)->FillSolidRect(&client, RGB(0, 0, 0));
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
    case kWindowTimerMessage:
      // Both timers arrive under one message and are told apart by the id in wParam.
      if (MatchesWindowTimer(m_pTimer, wParam))
        OnTimer500();
      else if (MatchesWindowTimer(m_pKeyHeldTimer, wParam))
        OnKeyHeld();
      return 0;
    case WM_CLOSE: CloseMainWindow(); return 0;
    case WM_DESTROY:
      // Nothing serves the window's bus queue once the window is gone.
      LeaveBus();
      return CWindowsMessageHandlerAdapter<CFrameWnd>::WindowProc(message, wParam, lParam);
    case UWM_QUERY_PAGE:
      // The run screen is no dialog page; its soft keys are the display manager's panel.
      if (wParam) *reinterpret_cast<CWnd**>(wParam) = nullptr;
      if (lParam)
        *reinterpret_cast<CSoftkeyButtonArray**>(lParam) = m_pDisplayManager ? &m_pDisplayManager->GetPanel() : nullptr;
      return 1;
    case WM_GET_TEXT_ANSWER: {
      // Callers of this process only, with their buffer and its length: the text is cut to fit
      // and always terminated.
      char* buffer = reinterpret_cast<char*>(lParam);
      const size_t size = static_cast<size_t>(wParam);
      if (!buffer || size == 0) return 0;
      const std::string text = kBuildDescription;
      // One byte is kept for the terminator: a buffer of 8 takes at most 7 characters.
      const size_t count = std::min(text.size(), size - 1);
      std::memcpy(buffer, text.data(), count);
      buffer[count] = '\0';
      return 0;
    }
    default: return CWindowsMessageHandlerAdapter<CFrameWnd>::WindowProc(message, wParam, lParam);
  }
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> message) {
  const unsigned int code = static_cast<unsigned int>(message->GetEvent());
  if (code == kWatchdogFound) {
    // The screen as it was when the I/O manager stopped, before the box covers it.
    if (m_pDisplayManager) {
      const int snap = m_pDisplayManager->SaveScreenSnap("", "", false, true);
      if (snap != CDisplayManager::kSnapSaved)
        WriteTraceIfEnabled(Line(eTraceError), "I/O manager failure: the screen snap was not saved (%d)", snap);
    }
    ShowMessageBoxStrings("OH NO", "IO Manager SNAFU",
                          "The IO Manager is in an infinite loop. When you press OK I'll shut down, but you can take a "
                          "zsnap now if you like.");
    m_pServices->RequestShutdown(m_hWnd);
  }
  // Reached for every code, the watchdog's included. The information windows come first, so after
  // change 14 their lines are already made again when the display manager handles the change.
  for (const auto& window : m_infoWindows) window->OnInfoEvent(static_cast<int>(code));
  if (m_pDisplayManager) m_pDisplayManager->OnConfigurationChange(message);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> message) {
  switch (static_cast<int>(message->GetEvent())) {
    case eOpenConfigurationMenu:
      // The parameter chooses the menu; once a shutdown has started the request is dropped.
      if (!IsShutdownStarted()) m_pServices->RunConfigurationMenu(static_cast<int>(message->GetParam()));
      break;
    case eTotalStationBattery:
      ShowMessageBoxStrings("Warning",
                            FormatString("The ZWJ battery level is now %d%%. Please change your battery to avoid loss "
                                         "of ZWJ data.",
                                         static_cast<int>(message->GetParam())),
                            "Press OK to continue.");
      break;
    case eMachineStop: ShowMachineStopBox(); break;
    // Only noted here; the storage card handler reports the failure after its box has closed.
    case eDesignLoadFailed: m_bDesignLoadFailed = true; break;
    default: break;
  }
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> message) {
  const int kind = message->m_nKind;
  // The box's modal loop goes on handling messages, so a second card event can arrive while it is
  // open; m_pCardBox keeps that from opening another.
  if ((kind != CRemovableStorageDeviceEvent::kCardRemoved && kind != CRemovableStorageDeviceEvent::kCardDoorOpened) ||
      m_pCardBox)
    return;
  PublishTrackedNotification(kCloseFilesNotification, 0, kCloseFilesTimeoutMs);
  // " ", "Storage Card Door Opened", "Please do not remove the storage card until this message has
  // closed."
  {
    CBigRedMessageBox box(kCardBoxMinimumMs, 20102, 20408, 20407);
    // The pointer lets the reply handler close the box from inside DoModal. It is reset straight
    // afterwards because the box is a local, and a late reply must not reach it.
    m_pCardBox = &box;
    box.DoModal();
    m_pCardBox = nullptr;
  }
  if (m_bDesignLoadFailed) {
    // Cleared before the message is shown, so a failure that arrives meanwhile is kept for the
    // next time.
    m_bDesignLoadFailed = false;
    m_pServices->CancelConfigurationMenu();
    m_pServices->ShowDesignLoadFailure();
  }
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> message) {
  // The reply counts only for the close-files notification and only while the box is open.
  if (message->m_lKind == kCloseFilesNotification && m_pCardBox) m_pCardBox->RequestClose();
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> message) {
  constexpr LONG kSystemSnapshot = 4;
  if (message->GetKind() == kSystemSnapshot) {
    const std::string folder = SystemSnap::kSystemSnapFolder;
    const std::string counters = m_pServices->DescribePublishCounters();
    host::WriteFileSafely(folder + "\\Messages.txt", counters.data(), counters.size());
    // The copy goes through FormatSnapshotSettings, so the lines it leaves out do not get into the
    // snapshot folder.
    const std::string settings = FormatSnapshotSettings(store::GetAppSettings().GetRevision());
    if (!host::WriteFileSafely(folder + "\\Settings.persist", settings.data(), settings.size()))
      WriteTraceIfEnabled(Line(eTraceError), "System snapshot: could not write the settings copy");
  }
  // Every kind is answered, also after a failed write, because the initiator waits for this
  // window's reply.
  message->Reply(this);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CGuidableLine> message) {
  if (m_pDisplayManager) m_pDisplayManager->OnGuidableLine(std::move(message));
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CNavigationParameters> message) {
  if (m_pDisplayManager) m_pDisplayManager->OnNavigationParameters(std::move(message));
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CSystemSnapCompressionCompleteMessage> message) {
  // A snap can finish after the display manager was released; the message is then dropped.
  if (m_pDisplayManager) m_pDisplayManager->OnSnapCompressionComplete(std::move(message));
}

}  // namespace kavren
