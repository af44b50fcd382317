/*
 * Builds the main window, sizes it so that its client area equals the screen, and routes keys,
 * wheel, timers and custom messages to the run screen, the application object or the message bus.
 * A key goes first to the display manager; what it does not take becomes an event through
 * PublishUIEvent. The display manager can be absent while the configuration is re-created, so
 * handlers test it for null. Key-down, key-up and the hold timer share m_nKeyDown and m_nHoldKey,
 * which makes their order matter. Closing unsubscribes from the bus first, then drops the run
 * screen, then destroys the window.
 */
#include "Kelvor/app/MainFrame.h"

#include <algorithm>
#include <cstring>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/ExceptionReport.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceFormatting.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/units/Utilities.h"
#include "host/gdi/Gdi.h"

namespace {

constexpr UINT kJxoTitleId = 20122;
constexpr UINT kBenchItemId = 20515;

// Run-screen events the keypad raises.
constexpr unsigned int kEventEscape = 103;
// The release event below carries its own direction numbering, 1 left, 2 up, 3 right, 4 down,
// which differs from the order of these four values.
constexpr unsigned int kEventUp = 1, kEventDown = 2, kEventLeft = 3, kEventRight = 4;
constexpr unsigned int kEventArrowUp = 35, kEventArrowDown = 36, kEventArrowLeft = 37, kEventArrowRight = 38;
constexpr unsigned int kEventArrowReleased = 39;
constexpr unsigned int kEventF7Short = 5, kEventF8Short = 6, kEventF7Held = 7, kEventF8Held = 8;
constexpr unsigned int kEventOpenSetupItem = 77;
constexpr unsigned int kEventAltLeft = 91, kEventAltRight = 92;

// Operator options that let Alt alone open the configuration menu.
constexpr int kOptionConfigMenu = 0;
constexpr int kOptionConfigMenuAlt = 67;

// Key data of a key-up sent on the window's behalf: repeat count 1, previous state and transition.
constexpr LPARAM kKeyUpData = static_cast<LPARAM>(0xC0000001u);

// F7 and F8 are left out because they have short and held presses of their own in OnKeyDown and
// OnKeyUp.
bool IsSoftKey(UINT key) { return key >= VK_F1 && key <= VK_F6; }

// A fault in a window message is logged as the UI thread's and then goes on to end the process.
LONG UIThreadExceptionFilter(EXCEPTION_POINTERS* exceptionInfo, void*) {
  return LogThreadException(exceptionInfo, "UI thread", nullptr);
}

// Without text the format is passed on with no argument, so it must then contain no conversion
// such as %s.
void Log(LONG level, const char* format, const char* text = nullptr) {
  if (text)
    WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text);
  else
    WriteCategoryTrace(GetDefaultTraceCategory(), level, format);
}

}  // namespace

// Create runs OnCreate before it returns, so everything OnCreate reads (m_pApp, the size,
// m_pSurround) must be set before that call. The three flashing windows do not exist yet at that
// point, which is why the handlers test them for null.
CMainFrame::CMainFrame(CMainFrameHost* app, int width, int height, bool managerMode, bool setupMode, bool onTop,
                       bool surroundMode)
    : m_pApp(app),
      m_pAlive(std::make_shared<bool>(true)),
      m_nWidth(width),
      m_nHeight(height),
      m_bManagerMode(managerMode),
      m_bSetupMode(setupMode),
      m_bOnTop(onTop) {
  m_monitor = m_pApp->CreateDeviceResponseMonitor();
  if (surroundMode) m_pSurround = m_pApp->CreateKeypadSurround(m_bOnTop, m_pApp->GetProductName());

  const std::string title =
      m_pApp->IsJxoMode() ? FormatString1(LoadResourceString(kJxoTitleId), m_pApp->GetProductName()) : "Kelvor";
  CWnd* parent = m_pSurround ? CWnd::FromHandle(m_pSurround->GetHwnd()) : nullptr;
  // On failure the flashing windows stay null, no delay starts and the application is not told of
  // a new window; the caller recognises this by the null m_hWnd.
  if (!Create(kMainFrameClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rectDefault, parent)) return;
  if (m_pSurround) m_pSurround->SetFrameWindow(m_hWnd);

  // Taken after Create, because without a window handle MessageWindowRect can give only the
  // nominal size at position 0,0 instead of screen coordinates.
  const RECT rect = MessageWindowRect();
  m_pMessageWindow = m_pApp->CreateFlashingWindow(this, rect, 0);
  m_pProgressWindow = m_pApp->CreateFlashingWindow(this, rect, 0);
  m_pZoneWindow = m_pApp->CreateFlashingWindow(this, rect, 2);
  if (m_pProgressWindow) m_pProgressWindow->Show(false);
  if (m_pZoneWindow) m_pZoneWindow->Show(false);
  StartMessageDelay(kStartMessageDelayMs);
  m_pApp->OnMainWindowCreated(this);
}

// The alive flag is cleared first: a handler still on the stack below a modal loop holds its own
// copy of the pointer and learns from it that the members are gone.
CMainFrame::~CMainFrame() {
  *m_pAlive = false;
  // The handler set in OnCreate captures this object, so it must not outlive it.
  SetFatalExceptionHandler(nullptr);
  // The bus holds a raw pointer to this handler: it must be gone from every list first.
  UnsubscribeAll();
  CWindowTimerService& timers = m_pApp->GetWindowTimers();
  m_blinkTimer.Stop(timers);
  m_keyHoldTimer.Stop(timers);
  m_messageDelayTimer.Stop(timers);
}

// --- creation ---------------------------------------------------------------------------------

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  WNDCLASS wc{};
  // The class stays registered for the process, and registering the same name twice fails. A
  // second main window therefore finds it here and skips the registration.
  if (!::GetClassInfo(nullptr, kMainFrameClassName, &wc)) {
    wc = WNDCLASS{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hbrBackground = nullptr;  // the run screen paints the whole client area
    wc.lpszClassName = kMainFrameClassName;
    if (!::RegisterClass(&wc)) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Can't register window class named %s",
                         kMainFrameClassName);
      return FALSE;
    }
  }
  cs.hMenu = nullptr;
  cs.lpszClass = kMainFrameClassName;
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // The system menu bit is removed for the creation; OnCreate puts it back together with the
  // caption and the minimize box.
  cs.style &= ~static_cast<LONG>(WS_SYSMENU);
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // An exception inside a dialog ends in this window's fatal-exception handling.
  SetFatalExceptionHandler([this] { OnFatalException(); });
  // The first argument is removed before the second is added, so bits named in both end up set.
  // What is really lost is the sizing border and the maximize box, and the user cannot resize the
  // screen-sized window.
  ModifyStyle(WS_OVERLAPPEDWINDOW, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  ModifyStyleEx(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE, 0);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, m_nWidth, m_nHeight, SWP_FRAMECHANGED);
  // Both rectangles are measured after the style change has taken effect through SWP_FRAMECHANGED;
  // measured earlier they would give the borders of the old style.
  RECT window{}, client{};
  GetWindowRect(&window);
  GetClientRect(&client);
  // Grow the frame by its borders and caption, so that the client area is exactly the screen size,
  // and place it so that the client area is the screen: the caption and borders lie outside it
  // (else the status bar and the last soft key along the bottom would be off the screen).
  const int cx = m_nWidth + (window.right - window.left) - (client.right - client.left);
  // Example: with m_nHeight 600 the window is first 600 high; if its client area then measures
  // 571, the borders and caption take 29 and the new height is 629.
  const int cy = m_nHeight + (window.bottom - window.top) - (client.bottom - client.top);
  // The client origin in screen coordinates shows how far the borders reach. With the window at
  // 0,0 and the client origin at 3,26, the frame moves to -3,-26 and the client area starts at
  // 0,0.
  POINT origin{0, 0};
  ::ClientToScreen(m_hWnd, &origin);
  ::SetWindowPos(m_hWnd, HWND_TOP, window.left - origin.x, window.top - origin.y, cx, cy, 0);

  // Must exist before CreateDisplayManager, which hands the raw pointer to the run screen. The
  // saver is also declared before the display manager in the class, so it is destroyed after it.
  m_pSnapSaver = m_pApp->CreateScreenSnapshotSaver(this, "Branches/Stelko%202010%20C2", "44572",
                                                   m_pApp->GetManufacturer());
  CreateDisplayManager(1);
  SubscribeAll();
  m_pApp->EnsureMessageCounters();

  if (m_pSurround) {
    // Only the client area shows: caption and borders fall outside the window's region.
    POINT origin{0, 0};
    ClientToScreen(&origin);
    GetWindowRect(&window);
    // A window region is measured from the window's own corner, not from the screen. With the
    // window at -3,-26 and the client origin at 0,0 this gives left 3 and top 26. Once set, the
    // region belongs to the system and must not be deleted here.
    const int left = origin.x - window.left;
    const int top = origin.y - window.top;
    ::SetWindowRgn(m_hWnd, CreateRectRgn(left, top, left + m_nWidth, top + m_nHeight), TRUE);
  }
  return 0;
}

// An existing run screen is kept, not replaced: the call logs and returns. Whoever wants a new one
// must call DeleteDisplayManager first, and that includes the path through
// OnConfigurationRecreated.
void CMainFrame::CreateDisplayManager(int flag) {
  if (m_pDisplayManager) {
    Log(eTraceFatal, "CreateDisplayManager: Display manager already existed!");
    return;
  }
  m_pDisplayManager = m_pApp->CreateDisplayManager(this, m_pSnapSaver.get(), flag);
}

void CMainFrame::DeleteDisplayManager() { m_pDisplayManager.reset(); }

// The mode is remembered even when there is no run screen to lay out at the moment.
void CMainFrame::FitChildControlToClient(bool secondMode) {
  m_bChildControlSecondMode = secondMode;
  if (m_pDisplayManager) m_pDisplayManager->LayOutScreens();
}

// --- operations --------------------------------------------------------------------------------

void CMainFrame::ShowMainWindow(bool show) {
  ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (m_pSurround) m_pSurround->Show(show);
}

int CMainFrame::GetSoftkeyPanelWidth() const { return GetSoftkeyWidth(); }

RECT CMainFrame::MessageWindowRect() const {
  RECT rect{0, 0, m_nWidth, m_nHeight};
  if (m_hWnd) {
    GetClientRect(&rect);
    ClientToScreen(&rect);
  }
  // The soft-key panel is cut off on the right: a client area from 0 to 800 with a panel of 100
  // ends at 700. The lower bound keeps the width from going negative when the panel is wider than
  // the client area.
  rect.right = std::max(rect.left, rect.right - GetSoftkeyPanelWidth());
  return rect;
}

void CMainFrame::PlaceMessageWindow(bool onTop) {
  if (!m_pMessageWindow) return;
  // Style 2 is the on-top state. IsMessageWindowOnTop reads it back from the window, so there is
  // no separate flag to keep in step.
  m_pMessageWindow->SetStyle(onTop ? 2 : 0);
  m_pMessageWindow->Move(MessageWindowRect());
}

bool CMainFrame::IsMessageWindowOnTop() const { return m_pMessageWindow && m_pMessageWindow->GetStyle() == 2; }

// Hides the message window at once; OnTimerTick stops the timer at its first expiry and shows the
// window again unless messages are suppressed.
void CMainFrame::StartMessageDelay(DWORD milliseconds) {
  if (m_pMessageWindow) m_pMessageWindow->Show(false);
  m_messageDelayTimer.Start(m_pApp->GetWindowTimers(), m_hWnd, milliseconds, false);
}

// The timer and the flag are separate: EnableBlink(false) stops the beeper, periodic update and
// flashing, while the ticks go on driving the device monitor and the antenna check.
void CMainFrame::StartBlinkTimer() {
  m_blinkTimer.Start(m_pApp->GetWindowTimers(), m_hWnd, kBlinkIntervalMs, true);
  m_bBlinkEnabled = true;
}

void CMainFrame::RefreshRunScreen() {
  if (!m_pDisplayManager) return;
  m_pDisplayManager->Refresh();
  // In setup mode the contents are refreshed but the run screen is not brought up.
  if (!m_bSetupMode) m_pDisplayManager->Show(true);
  if (m_pApp->GetVerticalGuidanceMethod() == 15) m_pDisplayManager->ApplyVerticalGuidanceMethod15();
}

bool CMainFrame::IsActiveWindow() const {
  // GetActiveWindow looks at the calling thread's windows only, so null means that none of this
  // thread's windows is active; that counts as active here.
  HWND active = ::GetActiveWindow();
  return !active || active == m_hWnd;
}

void CMainFrame::OnConfigurationRecreated() {
  CreateDisplayManager(1);
  if (m_pZoneWindow) m_pZoneWindow->Show(false);
  m_bZoneMessage = false;
  StartMessageDelay(kStartMessageDelayMs);
  if (m_bDirectionDialogPending) {
    // The pending direction dialog is dropped only when the new configuration is neither single
    // GNSS nor a total station system; with either of them it stays pending.
    const CMainFrameMachineFacts facts = m_pApp->GetMachineFacts();
    if (!facts.m_bIsSingleGNSS && !facts.m_bIsTotalStationSystem) m_bDirectionDialogPending = false;
  }
}

// A fault during a running shutdown must not start another one, so the message loop is told to
// quit directly. Otherwise the normal shutdown is started.
void CMainFrame::OnFatalException() {
  m_pApp->MarkFatalError();
  if (m_pApp->IsShutdownInProgress())
    ::PostQuitMessage(0);
  else
    m_pApp->StartShutdown(false);
}

void CMainFrame::PublishUIEvent(unsigned int event, unsigned int parameter) {
  auto payload = MakePooled<CUIEventMessage>(CUIEventMessage{static_cast<ESimpleUIEvent>(event), parameter});
  (new CMessage<CUIEventMessage>(std::shared_ptr<const CUIEventMessage>(std::move(payload))))->Publish();
}

// --- window messages ---------------------------------------------------------------------------

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Lives for the whole call, so a fault in any handler reached from the switch passes through the
  // filter.
  host::CExceptionGuard guard(&UIThreadExceptionFilter, nullptr);
  switch (message) {
    case WM_CLOSE_FOR_SHUTDOWN:
      // This object may be gone when OnClose returns, so no member may be used after it.
      OnClose();
      return 0;
    case UWM_QUERY_PAGE:
      // The run screen has no page; its soft keys are the display manager's panel.
      if (wParam) *reinterpret_cast<CWnd**>(wParam) = nullptr;
      if (lParam)
        *reinterpret_cast<CSoftkeyButtonArray**>(lParam) =
            m_pDisplayManager ? m_pDisplayManager->GetSoftkeyPanel() : nullptr;
      return 1;
    case WM_GET_TEXT_ANSWER: {
      // Callers of this process only: other processes ask through CMainFrameRemoteRequests.
      char* buffer = reinterpret_cast<char*>(lParam);
      const size_t size = static_cast<size_t>(wParam);
      if (!buffer || size == 0) return 0;
      const std::string text = GetTextAnswer();
      // One byte is kept for the terminator, and the zero-size test above keeps size - 1 from
      // wrapping. With a buffer of 8 a longer text is cut to 7 characters and is still terminated.
      const size_t count = std::min(text.size(), size - 1);
      std::memcpy(buffer, text.data(), count);
      buffer[count] = '\0';
      return 0;
    }
    case WM_SOFTKEY_POINTER_DOWN:
      if (m_pDisplayManager) m_pDisplayManager->SoftKeyPressedByPointer(static_cast<UINT>(wParam));
      return 0;
    case WM_SOFTKEY_POINTER_UP:
      if (m_pDisplayManager) m_pDisplayManager->SoftKeyReleasedByPointer(static_cast<UINT>(wParam));
      return 0;
    case WM_SAVE_SCREEN_IMAGE: {
      const char* folder = reinterpret_cast<const char*>(wParam);
      const char* name = reinterpret_cast<const char*>(lParam);
      if (!m_pDisplayManager || !folder || !name) return FALSE;
      return m_pDisplayManager->SaveScreenImage(folder, name) ? TRUE : FALSE;
    }
    case kWindowTimerMessage:
      OnTimerTick(static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_REMOTE_ACCESS_STATE: {
      using CRasEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;
      // A wParam of 0 is published as event 3, any other value as event 2.
      const unsigned int event = wParam == 0 ? 3 : 2;
      auto payload = MakePooled<CRasEvent>(CRasEvent{static_cast<ERASManagerEvent>(event), 0});
      (new CMessage<CRasEvent>(std::shared_ptr<const CRasEvent>(std::move(payload))))->Publish();
      return 0;
    }
    default:
      return CWindowsMessageHandlerAdapter<CFrameWnd>::WindowProc(message, wParam, lParam);
  }
}

void CMainFrame::OnDestroy() {
  // OnClose and the destructor make this call too, so it must stay harmless when repeated.
  UnsubscribeAll();
  m_pApp->DeleteMessageCounters();
  CFrameWnd::OnDestroy();
  m_pApp->OnMainWindowDestroyed();
}

void CMainFrame::OnPaint() {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even without a run screen: they validate the update region, and
  // without that Windows would keep sending WM_PAINT.
  HDC hdc = ::BeginPaint(m_hWnd, &ps);
  if (hdc && m_pDisplayManager) {
    const RECT rect = m_pDisplayManager->GetRect();
    FillRect(hdc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  ::EndPaint(m_hWnd, &ps);
}

// The order matters: no bus message may arrive for a run screen that is being taken down, and the
// application hears of the closing while the run screen still exists.
void CMainFrame::OnClose() {
  m_bBlinkEnabled = false;
  UnsubscribeAll();
  m_pApp->OnMainWindowClose();
  m_pDisplayManager.reset();
  // Also reached by the shutdown's own message, so the window is destroyed here rather than by
  // the default handling of WM_CLOSE; with it goes this object.
  DestroyWindow();
}

void CMainFrame::OnMove(int x, int y) {
  // Also arrives while OnCreate positions the frame, before the flashing windows and the run
  // screen exist, hence the null tests below.
  CFrameWnd::OnMove(x, y);
  const int panel = GetSoftkeyPanelWidth();
  // For a top-level window x and y are the client area's corner in screen coordinates. With a
  // width of 800 and a panel of 100 the rectangle is 700 wide, over the full height.
  const RECT rect{x, y, x + std::max(0, m_nWidth - panel), y + m_nHeight};
  if (m_pZoneWindow) m_pZoneWindow->Move(rect);
  if (IsMessageWindowOnTop()) m_pMessageWindow->Move(rect);
  if (m_pDisplayManager) m_pDisplayManager->OnFrameMoved();
}

void CMainFrame::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of the command internally, so they are masked off before
  // comparing.
  switch (nID & 0xFFF0) {
    // Dropping this keeps Alt from entering the window menu's modal loop; Alt alone is handled in
    // OnSysKeyUp.
    case SC_KEYMENU:
      return;
    case SC_CLOSE:
      Log(eTraceInfo, "Soft shutdown request.");
      m_pApp->StartShutdown(false);
      return;
    default:
      CFrameWnd::OnSysCommand(nID, lParam);
  }
}

// --- keyboard ----------------------------------------------------------------------------------

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
  const UINT message = pMsg->message;
  const UINT key = static_cast<UINT>(pMsg->wParam);
  // This and the Escape step below act before the message is dispatched and do not consume it, so
  // the key still reaches its window.
  if (message == WM_SYSKEYDOWN && key == VK_MENU && m_pApp->IsConfigMenuTopWindow()) m_pApp->CancelConfigMenu();
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && key == VK_ESCAPE && m_pDisplayManager)
    m_pDisplayManager->CloseOpenPopup();
  // The soft keys belong to the main window whichever window has the focus.
  if ((message == WM_KEYDOWN || message == WM_KEYUP) && IsSoftKey(key)) pMsg->hwnd = m_hWnd;
  // Soft keys pressed with Alt arrive as WM_SYSKEYDOWN and are not redirected; they stay with the
  // window that has the focus.
  return CFrameWnd::PreTranslateMessage(pMsg);
}

void CMainFrame::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Training is asked even when there is no run screen. A key it takes is not remembered in
  // m_nKeyDown and causes no event.
  if (!(nFlags & KF_REPEAT) && m_pApp->TakeTrainingKey(nChar)) return;
  if (!m_pDisplayManager || (nFlags & KF_REPEAT)) return;
  const bool arrowMode = m_pDisplayManager->IsArrowMode();
  // Outside arrow mode the first key down locks out the others until it is released: with Up held,
  // pressing Down publishes nothing. Arrow mode lifts this, so several keys can be down together.
  if (m_nKeyDown == 0 || arrowMode) {
    m_nKeyDown = nChar;
    if (!m_pDisplayManager->TakeKeyDown(nChar)) {
      switch (nChar) {
        case VK_TAB:
          m_pDisplayManager->NextWindow();
          break;
        case VK_RETURN:
        case VK_F7:
        case VK_F8:
          // Nothing is published yet for these keys. Release within 1000 ms is settled in OnKeyUp,
          // a longer hold in OnTimerTick, and m_nHoldKey tells the timer which key it was.
          m_keyHoldTimer.Start(m_pApp->GetWindowTimers(), m_hWnd, kKeyHoldMs, false);
          m_nHoldKey = nChar;
          break;
        case VK_ESCAPE:
          PublishUIEvent(kEventEscape);
          break;
        case VK_UP:
          PublishUIEvent(arrowMode ? kEventArrowUp : kEventUp);
          break;
        case VK_DOWN:
          PublishUIEvent(arrowMode ? kEventArrowDown : kEventDown);
          break;
        case VK_LEFT:
          PublishUIEvent(arrowMode ? kEventArrowLeft : kEventLeft);
          break;
        case VK_RIGHT:
          PublishUIEvent(arrowMode ? kEventArrowRight : kEventRight);
          break;
        default:
          break;
      }
    }
  }
  CFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CMainFrame::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The key seen going down is forgotten even while the run screen is away (being re-created):
  // a key left remembered would shut out every other key until it went down and up again.
  const bool arrowMode = m_pDisplayManager && m_pDisplayManager->IsArrowMode();
  if (nChar == m_nKeyDown || arrowMode) {
    m_nKeyDown = 0;
    if (!m_pDisplayManager || !m_pDisplayManager->TakeKeyUp(nChar)) {
      // OnTimerTick stops the timer when the hold time is reached, so a running timer means a
      // short press. F7 released after 400 ms publishes 5 here; held for 1500 ms it has published
      // 7 at the expiry and adds nothing on release. Enter has no short event.
      if (nChar == VK_RETURN || nChar == VK_F7 || nChar == VK_F8) {
        // Released before the hold time: the short press of F7 and F8.
        if (m_keyHoldTimer.IsRunning()) {
          if (nChar == VK_F7) PublishUIEvent(kEventF7Short);
          if (nChar == VK_F8) PublishUIEvent(kEventF8Short);
        }
        // Must follow the test above, which would otherwise never see the timer running.
        m_keyHoldTimer.Stop(m_pApp->GetWindowTimers());
      }
      if (arrowMode) {
        if (nChar == VK_LEFT) PublishUIEvent(kEventArrowReleased, 1);
        if (nChar == VK_UP) PublishUIEvent(kEventArrowReleased, 2);
        if (nChar == VK_RIGHT) PublishUIEvent(kEventArrowReleased, 3);
        if (nChar == VK_DOWN) PublishUIEvent(kEventArrowReleased, 4);
      }
    }
  }
  CFrameWnd::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CMainFrame::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!m_pDisplayManager || (nFlags & KF_REPEAT)) return;
  // Unlike in OnKeyDown, a key already held does not block the new one; it is merely not
  // overwritten.
  if (m_nKeyDown == 0) m_nKeyDown = nChar;
  switch (nChar) {
    case VK_MENU:
      // Cleared when Alt goes down and set by the Left, Right, F4 and F6 cases, so that OnSysKeyUp
      // can tell Alt pressed alone from Alt used with one of those keys.
      m_bAltCombination = false;
      break;
    case VK_LEFT:
      PublishUIEvent(kEventAltLeft);
      m_bAltCombination = true;
      break;
    case VK_RIGHT:
      PublishUIEvent(kEventAltRight);
      m_bAltCombination = true;
      break;
    case VK_F4:
      Log(eTraceInfo, "Soft shutdown request.");
      m_pApp->StartShutdown(false);
      m_bAltCombination = true;
      return;
    case VK_F6:
      m_bAltCombination = true;
      if (!m_pApp->IsShutdownInProgress() && m_bManagerMode) {
        // Set before the editor opens, so that OnSysKeyUp drops the release of F6 whenever it
        // arrives and does not pass it to the run screen.
        m_nSwallowKey = VK_F6;
        m_pApp->RunSettingsEditor();
      }
      return;
    case VK_F7:
    case VK_F8:
      m_pApp->StoreDisplayIntensity(GetBacklightLevel());
      return;
    default:
      break;
  }
  CFrameWnd::OnSysKeyDown(nChar, nRepCnt, nFlags);
}

void CMainFrame::OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_nKeyDown == nChar) m_nKeyDown = 0;
  if (m_nSwallowKey != 0 && nChar == m_nSwallowKey) {
    m_nSwallowKey = 0;
    return;
  }
  if (m_pDisplayManager) m_pDisplayManager->TakeKeyUp(nChar);
  if (nChar == VK_MENU && !m_bAltCombination &&
      (m_pApp->IsOperatorOptionEnabled(kOptionConfigMenu) || m_pApp->IsOperatorOptionEnabled(kOptionConfigMenuAlt))) {
    if (m_pApp->HasRemoteKeypadTool()) m_pApp->TellRemoteKeypadConfigMenuOpening();
    // The window can be closed and this object deleted while the menu runs. The local copy keeps
    // the flag readable, and after a false value no member or base class call is allowed.
    const std::shared_ptr<bool> alive = m_pAlive;
    m_pApp->RunConfigMenu();
    if (!*alive) return;
  }
  CFrameWnd::OnSysKeyUp(nChar, nRepCnt, nFlags);
}

BOOL CMainFrame::OnMouseWheel(UINT, short zDelta, CPoint) {
  if (zDelta == 0) return FALSE;
  // The wheel is turned into a complete key press, F7 for up and F8 for down. Press and release
  // are posted together, so it normally ends well within the hold time and counts as a short
  // press. The size of the turn is ignored: 120 and 240 both give one press.
  const WPARAM key = zDelta > 0 ? VK_F7 : VK_F8;
  PostMessage(WM_KEYDOWN, key, 1);
  PostMessage(WM_KEYUP, key, kKeyUpData);
  return TRUE;
}

// The key-up sent below goes through OnKeyUp, which clears m_nKeyDown and stops the hold timer. F7
// or F8 held for less than the hold time therefore counts as a short press when the focus leaves.
void CMainFrame::OnKillFocus(CWnd* pNewWnd) {
  CFrameWnd::OnKillFocus(pNewWnd);
  // No key may stay down for the main window while another window has the focus.
  if (m_nKeyDown != 0) SendMessage(WM_KEYUP, m_nKeyDown, kKeyUpData);
}

void CMainFrame::OnSetFocus(CWnd* pOldWnd) {
  if (m_pApp->ConfigMenuExists())
    m_pApp->FocusConfigMenu();
  else
    CFrameWnd::OnSetFocus(pOldWnd);
}

// --- timers ------------------------------------------------------------------------------------

void CMainFrame::OnTimerTick(UINT_PTR id) {
  CWindowTimerService& timers = m_pApp->GetWindowTimers();
  // This timer's expiry ends here and does none of the periodic work below.
  if (m_messageDelayTimer.Matches(id)) {
    m_messageDelayTimer.Stop(timers);
    if (!m_bMessagesSuppressed && m_pMessageWindow) m_pMessageWindow->Show(true);
    // READY goes out once in the life of the window, at the first delay expiry at which the remote
    // keypad tool is present; later delays do not repeat it.
    if (!m_bReadySent && m_pApp->HasRemoteKeypadTool()) {
      m_pApp->SendToRemoteKeypadTool("READY");
      m_bReadySent = true;
    }
    return;
  }
  m_pApp->DeleteSplashScreenWhenFinished();
  if (m_bBlinkEnabled && m_blinkTimer.Matches(id)) {
    m_pApp->BeeperTick();
    if (m_pDisplayManager) m_pDisplayManager->PeriodicUpdate(kBlinkIntervalMs);
    for (CMainFrameFlashingWindow* window : {m_pMessageWindow.get(), m_pProgressWindow.get(), m_pZoneWindow.get()})
      if (window) window->Tick(kBlinkIntervalMs);
  }
  // Runs on blink and key-hold expiries alike, whether or not blinking is enabled.
  if (m_monitor) m_monitor->CheckPending();
  if (!m_bAntennaCheckDone) RunAntennaCheck();
  if (m_keyHoldTimer.Matches(id)) {
    // The key has been held for the hold time.
    if (m_nHoldKey == VK_RETURN && m_pApp->IsBenchingAvailable()) PublishUIEvent(kEventOpenSetupItem, kBenchItemId);
    if (m_nHoldKey == VK_F7) PublishUIEvent(kEventF7Held);
    if (m_nHoldKey == VK_F8) PublishUIEvent(kEventF8Held);
    // Stopping the timer here is also what tells OnKeyUp that the press was a long one.
    m_keyHoldTimer.Stop(timers);
  }
}

// --- text answer -------------------------------------------------------------------------------

std::string CMainFrame::GetTextAnswer() {
  const char* file = nullptr;
  LONG line = 0;
  // A recorded assertion takes precedence over the screen description, with an answer such as
  // ASSERT x.cpp:42, cut to 511 characters if longer. Without an assertion or a snapshot saver the
  // answer is empty.
  if (GetRecordedAssertion(&file, &line)) {
    char text[512];
    std::snprintf(text, sizeof text, "ASSERT %s:%d", file ? file : "", static_cast<int>(line));
    return text;
  }
  return m_pSnapSaver ? m_pSnapSaver->DescribeRunScreen() : std::string();
}
