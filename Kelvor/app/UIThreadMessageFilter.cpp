// The UI thread's message filter: the shutdown messages, the fast exit's suspend request, the
// operator's activity time, key repeats and the Alt hot keys.

#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/KelvorMainFrameHost.h"
#include "Kelvor/dialogs/service/KelvorCANViewerDialog.h"
#include "Kelvor/extras/ThreadPriorityDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/file/Path.h"
#include "host/kernel/Event.h"
#include "host/user/WinUser.h"
#include "settings/schema/MachineCodes.h"

namespace {

// Filters the messages of the UI thread before they are dispatched and gives the program its Alt
// hot keys. PreTranslateMessage takes out the remote keypad's messages, then the suspend and
// shutdown messages, and after that records operator activity, drops key repeats and passes Alt
// keys to OnAltHotKey. That method finds the key in kAltHotKeys and runs the row's action through
// the small methods around it. They share the main window's Alt combination mark, which tells a
// lone Alt from an Alt held with another key.
enum EHotKeyAction {
  eOpenCANViewer,
  eSnapOrRemoteSnap,  // the remote keypad's snap when one is connected, else a local snap
  eSnapAndMarkAltCombination,
  eGPIOShutdown,
  ePulseNamedEvent,
  eSetNamedEvent,
  eSetInhibitMask,
  eClearInhibitMask,
  ePublishUIEvent,
  eStorageEvent,          // argument: the event code on control box types 2 and 3; on type 1 it is +2
  eThreadPriorityDialog,  // the I/O manager's high thread priority level
};

// The first row with the pressed key is the one that runs, so a second row for the same key would
// have no effect. Actions that need no argument or event name ignore those fields.
struct SHotKeyRow {
  UINT m_nKey;
  EHotKeyAction m_eAction;
  unsigned int m_nArgument;  // snap kind, inhibit mask, UI event or storage event code
  const char* m_pszEventName;
  bool m_bConsumed;  // false: the key goes on to the rest of the filter
};

// Alt held with the key (WM_SYSKEYDOWN).
constexpr SHotKeyRow kAltHotKeys[] = {
    {VK_RETURN, eOpenCANViewer, 0, nullptr, true},
    {'G', eSnapOrRemoteSnap, 0, nullptr, true},
    {'B', eSnapOrRemoteSnap, 3, nullptr, true},
    {'S', eSnapAndMarkAltCombination, 1, nullptr, false},
    {VK_F11, eGPIOShutdown, 0, nullptr, true},
    {'F', ePulseNamedEvent, 0, "System/CfDoorOpen", false},
    {'E', eSetNamedEvent, 0, "Kelvor_PwrManagerTestEvent", false},
    {'A', eSetInhibitMask, 5, nullptr, true},
    {'M', eClearInhibitMask, 5, nullptr, true},
    {'Q', eSetInhibitMask, 4, nullptr, true},
    {'J', eClearInhibitMask, 4, nullptr, true},
    {'W', eSetInhibitMask, 1, nullptr, true},
    {'K', eClearInhibitMask, 1, nullptr, true},
    {'L', eSetInhibitMask, 2, nullptr, true},
    {'P', eClearInhibitMask, 2, nullptr, true},
    {'I', ePublishUIEvent, 148, nullptr, true},
    {'D', ePublishUIEvent, 149, nullptr, true},
    {'X', eStorageEvent, 1, nullptr, true},
    {'V', eStorageEvent, 0, nullptr, true},
    {'H', eThreadPriorityDialog, 0, nullptr, true},
};

// The parameter of the UI events the hot keys publish.
constexpr unsigned int kHotKeyUIEventParameter = 5;

// The WM_SYSKEY messages are included because keys pressed with Alt held arrive as those.
bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool IsArrowKey(WPARAM key) { return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT; }

// The time is the tick at which the filter sees the key, not the time stamp carried by the key
// message.
void PublishOperatorActivity() {
  using CActivity = CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>;
  auto payload = MakePooled<CActivity>(CActivity{GetCurrentTickCount()});
  (new CMessage<CActivity>(std::shared_ptr<const CActivity>(std::move(payload))))->Publish();
}

void PublishUIEvent(unsigned int event, unsigned int parameter) {
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  auto payload = MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter});
  (new CMessage<CUIEvent>(std::shared_ptr<const CUIEvent>(std::move(payload))))->Publish();
}

// CAN traffic viewer open: it must not be opened a second time from inside itself.
bool g_bCANViewerOpen = false;

}  // namespace

void CKelvorApp::OnGPIOShutdownRequest() {
  AppLog(eTraceInfo, "GPIO Shutdown Request received.");
  StartShutdown(false);
}

// Without a main window or its display manager the request is dropped silently; the message box
// appears only when a snap was tried and failed.
void CKelvorApp::TakeScreenSnap(int kind) {
  CShutdownMainWindow* window = m_pMainWindow;
  if (!window || !window->HasDisplayManager()) return;
  if (!window->TakeScreenSnap(kind)) ShowMessageBox(LoadResourceString(20191), LoadResourceString(20190), LoadResourceString(20509));
}

// Returns only when the viewer is closed, so the caller can clear its open flag straight
// afterwards.
void CKelvorApp::OpenCANTrafficViewer() {
  service::CKelvorCANViewerDialog viewer(m_pMainWnd);
  viewer.DoModal();
}

void CKelvorApp::PublishRemovableStorageEvent(LONG code) {
  (new CMessage<CRemovableStorageDeviceEvent>(
       std::make_shared<const CRemovableStorageDeviceEvent>(static_cast<int>(code))))
      ->Publish();
}

// True means that the key stops here. A key without a row, or one whose row is not consumed, gives
// false and goes on to the base class.
bool CKelvorApp::OnAltHotKey(UINT key) {
  for (const SHotKeyRow& row : kAltHotKeys) {
    if (row.m_nKey != key) continue;
    // A hot key that the main window never sees still makes Alt a combination: its release must
    // not open the set-up menu as a lone Alt does. Marked before the action, which may end the
    // window.
    if (row.m_bConsumed && m_pMainWindow) m_pMainWindow->SetAltCombination(true);
    switch (row.m_eAction) {
      case eOpenCANViewer:
        // Alt+Enter pressed while the viewer is open does nothing, but the key is still consumed.
        if (!g_bCANViewerOpen) {
          g_bCANViewerOpen = true;
          OpenCANTrafficViewer();
          g_bCANViewerOpen = false;
        }
        break;
      case eSnapOrRemoteSnap:
        // The snap kind matters only locally: with a link object Alt+G and Alt+B both send the
        // same "SNAP", without one they take kinds 0 and 3.
        if (m_pCommandLine && m_pCommandLine->m_pGlindor)
          m_pCommandLine->m_pGlindor->SendToGlindor("SNAP");
        else
          TakeScreenSnap(static_cast<int>(row.m_nArgument));
        break;
      case eSnapAndMarkAltCombination:
        TakeScreenSnap(static_cast<int>(row.m_nArgument));
        // This row is not consumed, so the marking before the switch skipped it and it is done
        // here.
        if (m_pMainWindow) m_pMainWindow->SetAltCombination(true);
        break;
      case eGPIOShutdown:
        OnGPIOShutdownRequest();
        break;
      case ePulseNamedEvent:
        // CreateEvent opens the event if the name exists, else makes an auto-reset one. A pulse
        // reaches only a thread already waiting and leaves the event unsignalled.
        if (HANDLE event = CreateEvent(nullptr, FALSE, FALSE, row.m_pszEventName)) {
          PulseEvent(event);
          CloseHandle(event);
        }
        break;
      case eSetNamedEvent:
        // Unlike a pulse, the signal remains for a later wait, as long as another handle keeps the
        // event alive after CloseHandle.
        if (HANDLE event = CreateEvent(nullptr, FALSE, FALSE, row.m_pszEventName)) {
          SetEvent(event);
          CloseHandle(event);
        }
        break;
      case eSetInhibitMask:
      case eClearInhibitMask:
        // One call serves both actions: Alt+A passes mask 5 with true, Alt+M the same mask with
        // false.
        SetControlsInhibitFlags(row.m_nArgument, row.m_eAction == eSetInhibitMask,
                                static_cast<int>(GetCurrentTickCount()));
        break;
      case ePublishUIEvent:
        PublishUIEvent(row.m_nArgument, kHotKeyUIEventParameter);
        break;
      case eStorageEvent: {
        const LONG type = GetControlBoxType();
        // Alt+X has argument 1, so it publishes 1 on types 2 and 3 and 3 on any other type; Alt+V
        // gives 0 or 2.
        PublishRemovableStorageEvent(static_cast<LONG>(row.m_nArgument) + (type == 2 || type == 3 ? 0 : 2));
        break;
      }
      case eThreadPriorityDialog:
        // Until the developer menu opens it, the developer's key does.
        extras::CThreadPriorityDialog(nullptr).DoModal();
        break;
    }
    return row.m_bConsumed;
  }
  return false;
}

void CKelvorApp::StartRemoteKeypadLink() {
  CGlindorInterface* link = m_pCommandLine ? m_pCommandLine->m_pGlindor.get() : nullptr;
  if (!link) return;
  SRemoteKeypadHooks hooks;
  // The hook captures this, so the application object must outlive the link's use of it.
  hooks.m_requestShutdown = [this] { StartShutdown(false); };
  hooks.m_setControlsInhibit = [](unsigned int mask, bool automatic) {
    SetControlsInhibitFlags(mask, automatic, static_cast<int>(GetCurrentTickCount()));
  };
  // Posted rather than sent, so the hook does not wait until the key has been handled.
  hooks.m_postKey = [](UINT message, WPARAM key, LPARAM flags) { PostMessage(GetFocus(), message, key, flags); };
  link->Start(host::MapPath(GetRootFolder()), std::move(hooks));
}

BOOL CKelvorApp::PreTranslateMessage(MSG* pMsg) {
  // Registered message numbers are handed out at run time and cannot be constants. Zero marks them
  // as not yet asked for, so the first message through the filter fetches both.
  if (!m_nShutdownEmulatorMessage) {
    m_nShutdownEmulatorMessage = RegisterWindowMessage(kShutdownEmulatorMessageName);
    m_nApplicationManagerShutdownMessage = RegisterWindowMessage(kApplicationManagerShutdownMessageName);
  }
  const UINT message = pMsg->message;

  // The link looks first: a message it takes is not seen by the shutdown, activity or hot key
  // steps below.
  if (m_pCommandLine && m_pCommandLine->m_pGlindor && m_pCommandLine->m_pGlindor->FilterMessage(*pMsg)) return TRUE;

  // A message posted to the thread has no window, and dispatching it would reach nobody, so it
  // must be handled here. The same number addressed to a window is left alone.
  if (message == kSuspendUIThreadMessage && !pMsg->hwnd) {
    ParkUIThread();
    return TRUE;
  }
  if (message == kPostShutdownMessage && !pMsg->hwnd) {
    PostShutdownToTopWindow();
    return TRUE;
  }
  // No window test here: a registered number has one meaning throughout the session, so the
  // request counts with or without a window.
  if (message == m_nShutdownEmulatorMessage) {
    AppLog(eTraceInfo, "Shutdowm emulator message received()... Starting shutdown procedure");
    StartShutdown(false);
    return TRUE;
  }
  if (message == m_nApplicationManagerShutdownMessage) {
    AppLog(eTraceInfo, "Shutdowm message received from Bevlo Application Manager()... Starting shutdown procedure");
    StartShutdown(false);
    return TRUE;
  }

  // Releasing a lone Alt closes the set-up menu if it is on top. After Alt+G the mark is set and
  // the menu stays. The release itself still goes on to the steps below.
  if (message == WM_SYSKEYUP && pMsg->wParam == VK_MENU && m_pMainWindow && !m_pMainWindow->IsAltCombination() &&
      CancelConfigMenuIfOnTop())
    m_pMainWindow->SetAltCombination(false);

  // Stands before the repeat check so that a held key keeps renewing the activity time.
  if (IsKeyMessage(message)) PublishOperatorActivity();

  // Bit 30 of a key-down's lParam is set when the key was already down. Holding Enter passes once
  // and its repeats are dropped, while a held arrow key keeps repeating.
  constexpr LPARAM kRepeatBit = 1 << 30;
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && (pMsg->lParam & kRepeatBit) && !IsArrowKey(pMsg->wParam))
    return TRUE;

  // WM_SYSKEYDOWN also comes without Alt, for F10 for instance, so the high bit of the key state
  // confirms that Alt is down.
  if (message == WM_SYSKEYDOWN && (GetKeyState(VK_MENU) & 0x8000) && OnAltHotKey(static_cast<UINT>(pMsg->wParam)))
    return TRUE;

  return CWinApp::PreTranslateMessage(pMsg);
}

// This acts as well as tests, so it must stay last in the caller's condition, where it runs only
// once the other tests have passed.
bool CKelvorApp::CancelConfigMenuIfOnTop() {
  if (!m_pMainFrameHost || !m_pMainFrameHost->IsConfigMenuTopWindow()) return false;
  m_pMainFrameHost->CancelConfigMenu();
  return true;
}
