/*
 * Keeps a wireless link through a state machine run by one thread: each round waits as long as the
 * current state asks, handles at most one message, then runs one step of the state. While
 * connected, the steps send a keep-alive ping and the result comes back through an event that the
 * same wait watches. Dial-up notices arrive through a window procedure and change the state from
 * outside the loop. State and wait are therefore kept together under one lock, and SetState is
 * where entering or leaving the connected state is announced to the rest of the program.
 */
#include "Kelvor/sync/RASManager.h"

#include <cstring>
#include <vector>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/sync/FTPSyncThread.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/firmware/RequestHandler.h"
#include "host/comm/IcmpEcho.h"
#include "host/comm/Socket.h"
#include "host/kernel/Event.h"
#include "host/kernel/Process.h"
#include "host/mfc/WinApp.h"
#include "host/resources/Icon.h"
#include "settings/RegKey.h"
#include "settings/schema/MachineSections.h"

namespace RAS {

namespace {

// The longest host name used. HostNameOfThisUnit adds one byte for the terminator, and
// ResolveClientAddress cuts a longer name from a replaced m_fnHostName to the same length.
constexpr size_t kHostNameLength = 20;
// The connected state's step rhythm, also while a ping is outstanding.
constexpr DWORD kConnectedWaitMs = 1000;

#define RAS_TRACE(level, ...) WriteCategoryTrace(RASTraceCategory(), (level), __VA_ARGS__)

// Serves the trace only. A code that is not listed reads "unknown", but the number is logged
// beside it, so nothing is lost.
const char* AuthenticationErrorName(unsigned error) {
  switch (error) {
    case 646: return "ERROR_RESTRICTED_LOGON_HOURS";
    case 647: return "ERROR_ACCT_DISABLED";
    case 648: return "ERROR_PASSWD_EXPIRED";
    case 649: return "ERROR_NO_DIALIN_PERMISSION";
    case 709: return "ERROR_CHANGING_PASSWORD";
    default: return "unknown";
  }
}

bool HostNameOfThisUnit(std::string* name) {
  char buffer[kHostNameLength + 1] = {};
  DWORD size = sizeof buffer;
  if (!GetComputerName(buffer, &size)) return false;
  *name = buffer;
  return true;
}

// True means that the name was found, not that it has an address: a host with an empty address
// list gives true with an empty string, which the caller logs as unknown. On false, error holds
// the socket library's code.
bool LookUpAddress(const std::string& name, std::string* address, int* error) {
  WSADATA data;
  if (const int started = ::WSAStartup(0x0202, &data); started != 0) {
    *error = started;
    return false;
  }
  bool found = false;
  if (const hostent* host = ws::gethostbyname(name.c_str())) {
    found = true;
    address->clear();
    if (host->h_addr_list && host->h_addr_list[0]) {
      in_addr first;
      // The list holds plain char pointers with no promise of alignment, so the IPv4 address is
      // copied out instead of being read through a cast. The text is copied too, since inet_ntoa
      // returns a buffer that belongs to the socket library.
      std::memcpy(&first, host->h_addr_list[0], sizeof first);
      if (const char* text = ws::inet_ntoa(first)) *address = text;
    }
  } else {
    *error = ::WSAGetLastError();
  }
  ::WSACleanup();
  return found;
}

// The manager's pointer travels from the window's creation parameter into the window's extra
// bytes, for which the class reserves one LONG_PTR. Those bytes are zero until WM_CREATE, so a
// dial event that comes earlier finds null and is dropped.
LRESULT DialWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    ::SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return 0;
  }
  if (message == kDialEventMessage) {
    if (auto* manager = reinterpret_cast<CRASManager*>(::GetWindowLongPtr(hwnd, 0)))
      manager->OnDialEvent(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
    return 0;
  }
  return ::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

TraceCategory* RASTraceCategory() {
  static TraceCategory* category = RegisterTraceCategory("RAS", 1);
  return category;
}

CRASManager::CRASManager(HANDLE startEvent, CDialUpService service)
    : CSubscribingObject(startEvent),
      m_service(std::move(service)),
      m_hPingDone(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {
  // Only the functions the caller left empty get a default, so a test or another service can
  // replace them one by one. This default accepts any parameters, which lets eStartup go on to
  // eConnecting.
  if (!m_service.m_fnSetEntryDialParams)
    m_service.m_fnSetEntryDialParams = [](const std::string&, const std::string&, const std::string&) { return true; };
  if (!m_service.m_fnHostName) m_service.m_fnHostName = HostNameOfThisUnit;
  if (!m_service.m_fnLookUp) m_service.m_fnLookUp = LookUpAddress;
  if (!m_service.m_fnPeerAddress) m_service.m_fnPeerAddress = host::DefaultRoutePeerAddress;
  // The first state is assigned directly and not through SetState, so construction announces
  // nothing.
  if (IsWirelessCommsAvailable()) {
    RAS_TRACE(eTraceInfo, "Startup");
    m_nState = eStartup;
  } else {
    RAS_TRACE(eTraceInfo, "Inactive");
    m_nState = eInactive;
  }
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = DialWindowProc;
  windowClass.cbWndExtra = sizeof(LONG_PTR);
  windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  windowClass.hInstance = AfxGetInstanceHandle();
  windowClass.lpszClassName = kWindowClass;
  m_bClassRegistered = ::RegisterClass(&windowClass) != 0;
  if (!m_bClassRegistered)
    RAS_TRACE(eTraceWarning, "Failed to register RASDial window class. Error Code %d",
              static_cast<int>(::GetLastError()));
}

CRASManager::~CRASManager() {
  // The thread uses the service, the event and the state, so it has to end before any of them is
  // released.
  EndThreadBeforeDestruction();
  // The sender ends and joins its request before the event it sets goes.
  m_service.m_pPingSender.reset();
  if (m_hPingDone) CloseHandle(m_hPingDone);
  if (m_bClassRegistered && !::UnregisterClass(kWindowClass, AfxGetInstanceHandle()))
    RAS_TRACE(eTraceWarning, "Failed to unregister RASDial window class. Error Code %d",
              static_cast<int>(::GetLastError()));
}

void CRASManager::ThreadBody() {
  // Cleared before the wait, so that only a ping result handled in this round skips the step.
  // Without the skip, a good reply would be followed at once by the next ping instead of after
  // kNextCheckMs.
  while (!IsStopRequested()) {
    // Up to the state's wait for a message, which is then handled (at most one) before the state
    // runs again.
    m_bStateWaitRenewed = false;
    if (WaitAndProcessMessages(GetWait(), kWaitReturnOnMessage)) ProcessNextMessage();
    if (IsStopRequested()) {
      // Going away hangs up without announcing the link as down.
      HangUp();
      return;
    }
    // A ping result set the state and its wait: that wait runs from now, before the next step.
    if (m_bStateWaitRenewed) continue;
    RunState();
  }
}

int CRASManager::GetState() const {
  std::lock_guard<std::recursive_mutex> lock(m_stateLock);
  return m_nState;
}

DWORD CRASManager::GetWait() const {
  std::lock_guard<std::recursive_mutex> lock(m_stateLock);
  return m_dwWait;
}

// Announces only the change: event 2 on entering eConnected, event 3 on leaving it, while a
// repeated eConnected just renews the wait. Both go out under the lock, before the new state is
// stored. A wait already running keeps its old length, which is why OnWaitHandleSignalled also
// asks for its end.
void CRASManager::SetState(int state, DWORD waitMs) {
  std::lock_guard<std::recursive_mutex> lock(m_stateLock);
  if (state == eConnected && m_nState != eConnected) {
    RAS_TRACE(eTraceDebug, "Publising connected message");
    PublishRASManagerEvent(2, 0);
  } else if (m_nState == eConnected && state != eConnected) {
    RAS_TRACE(eTraceDebug, "Publising disconnected message");
    PublishRASManagerEvent(3, 0);
  }
  m_dwWait = waitMs;
  m_nState = state;
}

// Asks the dial window's message loop to quit and closes the thread handle without waiting for the
// thread. The handles are cleared, so a further call, as when several states hang up in turn, does
// nothing.
bool CRASManager::HangUp() {
  if (m_hDialThread) {
    if (m_hDialWindow) ::PostMessage(m_hDialWindow, WM_QUIT, 0, 0);
    ::CloseHandle(m_hDialThread);
    m_hDialThread = nullptr;
  }
  m_hDialWindow = nullptr;
  return true;
}

void CRASManager::ProcessMessage(std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) {
  if (!payload) return;
  switch (static_cast<int>(payload->m_Event)) {
    case 0:
      if (IsWirelessCommsAvailable()) {
        RAS_TRACE(eTraceInfo, "Starting");
        // A wait of 0 carries on through the following steps, because they pass GetWait() along:
        // eRestart, eStartup, eConnecting and eConnected follow each other without a pause until
        // RunConnected sets its own rhythm.
        SetState(eRestart, 0);
        if (IsWirelessCommsRadioType1()) PublishDeviceCommand(3, 0);
      } else {
        RAS_TRACE(eTraceInfo, "Disconnecting");
        SetState(eDisconnecting, 0);
        PublishDeviceCommand(4, 0);
      }
      break;
    case 1:
      RAS_TRACE(eTraceInfo, "Got try to stop event...");
      HangUp();
      SetState(eDisconnected, 0);
      // SetState announces event 3 only when the link was connected; this one answers a stop in
      // any other state as well.
      PublishRASManagerEvent(3, 0);
      break;
    default: break;  // our own 2 and 3, and the office link's traffic
  }
}

// Runs one step and leaves the next to the following round, so a message can come in between.
// eWaitingForThread, eWaitingForDial and eInactive set themselves again and are left only through
// a message or a dial event.
void CRASManager::RunState() {
  switch (GetState()) {
    case eStartup:
      RAS_TRACE(eTraceDebug, "Starting up");
      if (PrepareDialEntry()) {
        RAS_TRACE(eTraceDebug, "Entry dial params set");
        SetState(eConnecting, GetWait());
      } else {
        RAS_TRACE(eTraceError, "SetEntryDialParams failure. Status = %d", static_cast<int>(::GetLastError()));
        SetState(eInactive, GetWait());
      }
      break;
    case eConnecting:
      RAS_TRACE(eTraceDebug, "Connecting");
      // Nothing is dialled in this step: the link counts as connected at once, and the keep-alive
      // ping then finds out whether the peer answers.
      SetState(eConnected, GetWait());
      break;
    case eWaitingForThread:
      RAS_TRACE(eTraceDebug, "Waiting for thread start");
      SetState(eWaitingForThread, 1000);
      break;
    case eDialling: RAS_TRACE(eTraceDebug, "Dialing"); break;
    case eWaitingForDial:
      RAS_TRACE(eTraceDebug, "Waiting for dial");
      SetState(eWaitingForDial, 1000);
      break;
    case eDialComplete:
      RAS_TRACE(eTraceDebug, "Dial complete");
      ResolveClientAddress();
      break;
    case eConnected: RunConnected(); break;
    case eRetry:
      RAS_TRACE(eTraceDebug, "Retrying connection");
      HangUp();
      SetState(eConnecting, GetWait());
      break;
    case eDisconnecting:
      RAS_TRACE(eTraceDebug, "Disconnecting");
      HangUp();
      SetState(eDisconnected, GetWait());
      break;
    case eDisconnected:
      RAS_TRACE(eTraceDebug, "Disconnected");
      SetState(eInactive, GetWait());
      break;
    case eInactive:
      RAS_TRACE(eTraceDebug, "Inactive");
      SetState(eInactive, 1000);
      break;
    case eRestart:
      HangUp();
      SetState(eStartup, GetWait());
      break;
    default: break;
  }
}

bool CRASManager::PrepareDialEntry() {
  namespace MA = regid::MachineApplication;
  const ESection section = ESection::eMachineApplication;
  // Only radio type 3 needs a dial entry; for the others there is nothing to prepare, which counts
  // as success.
  if (ReadByte(section, MA::WirelessCommsRadioType) != 3) return true;
  const std::string apn = ReadString(section, MA::WirelessCommsApn);
  const std::string dialString = ReadString(section, MA::WirelessCommsDialString);
  std::string pin;
  // Without a key for the section the PIN stays empty and the entry is still set with the other
  // two values.
  if (CKelvorRegKey* key = GetSectionKey(section)) {
    const CRegistryBlob blob = key->GetBlob(MA::WirelessCommsPin);
    std::vector<BYTE> bytes(blob.GetData(), blob.GetData() + blob.GetSize());
    FTP::XorScramble(bytes);
    pin.assign(bytes.begin(), bytes.end());
  }
  return m_service.m_fnSetEntryDialParams(apn, dialString, pin);
}

// The address is only logged, not kept. A failure goes back to eConnecting for a second, and that
// step leads to eConnected without a new look-up.
void CRASManager::ResolveClientAddress() {
  std::string name;
  if (!m_service.m_fnHostName(&name)) {
    RAS_TRACE(eTraceInfo, "Get hostname error (%d)", -1);
    SetState(eConnecting, 1000);
    return;
  }
  if (name.size() > kHostNameLength) name.resize(kHostNameLength);
  RAS_TRACE(eTraceInfo, "hostname (%s)", name.c_str());
  std::string address;
  int error = 0;
  if (!m_service.m_fnLookUp(name, &address, &error)) {
    RAS_TRACE(eTraceInfo, "Get hostbyname error. (%d)", error);
    SetState(eConnecting, 1000);
    return;
  }
  if (address.empty())
    RAS_TRACE(eTraceInfo, "Client Address = unknown");
  else
    RAS_TRACE(eTraceInfo, "Client Address = %s", address.c_str());
  SetState(eConnected, 0);
}

void CRASManager::RunConnected() {
  // A held result means that a ping is still out, so there is never more than one at a time.
  if (m_pPingResult) {
    // Another extra handle dropped the ping's completion from the wait: it is waited for again
    // (the event stays set when the ping has already ended).
    if (!m_bPingAwaited) m_bPingAwaited = SetExtraWaitHandles({m_hPingDone});
    SetState(eConnected, kConnectedWaitMs);
    return;
  }
  // Asked anew for every ping, so a changed default route is followed. Having no peer is not a
  // failed ping: the failure count stays as it is, and the trace line appears once until a peer is
  // found again.
  const std::string peer = m_service.m_fnPeerAddress();
  if (peer.empty()) {
    if (!m_bNoPeerReported) RAS_TRACE(eTraceInfo, "No peer address for the keep-alive ping");
    m_bNoPeerReported = true;
    SetState(eConnected, kConnectedWaitMs);
    return;
  }
  m_bNoPeerReported = false;
  if (!m_service.m_pPingSender) m_service.m_pPingSender = std::make_shared<CIcmpPingSender>();
  auto result = std::make_shared<CPingResult>();
  // A signal left from an earlier ping would make the new result be read before the sender has
  // filled it.
  ResetEvent(m_hPingDone);
  // If the send does not start, no result is kept, so the next step a second later tries again and
  // no failure is counted.
  if (m_service.m_pPingSender->Send(peer, result, m_hPingDone)) {
    m_pPingResult = std::move(result);
    m_bPingAwaited = SetExtraWaitHandles({m_hPingDone});
  }
  SetState(eConnected, kConnectedWaitMs);
}

void CRASManager::OnWaitHandleSignalled(DWORD index) {
  SetExtraWaitHandles({});
  m_bPingAwaited = false;
  if (index != 0 || !m_pPingResult) return;
  const CPingResult result = *m_pPingResult;
  // The result is given up before the state is looked at. Its signal is already used up, so
  // keeping it would leave RunConnected waiting for a ping that has ended.
  m_pPingResult.reset();
  // Held from the check to the SetState calls below, so that a dial event cannot change the state
  // in between. SetState takes the same lock again, hence a recursive one.
  std::lock_guard<std::recursive_mutex> lock(m_stateLock);
  // The link left the connected state while the ping was out (a stop, a dial-up notice): acting on
  // its result would bring the link back or drop it anew.
  if (m_nState != eConnected) return;
  m_bStateWaitRenewed = true;
  RequestEndWait();
  if (result.m_dwReplies > 0) {
    SetState(eConnected, kNextCheckMs);
    m_dwLastActivity = GetCurrentTickCount();
    m_nFailureCount = 0;
    return;
  }
  if (result.m_bNotSent) {
    // A request the system would not send says nothing of the link: it is kept, and checked
    // again at the usual rhythm.
    if (!m_bPingRefusedReported)
      RAS_TRACE(eTraceInfo, "Keep-alive ping not possible (%s): the link is not checked",
                PingStatusText(result.m_dwIPStatus).c_str());
    m_bPingRefusedReported = true;
    SetState(eConnected, kNextCheckMs);
    return;
  }
  // With a limit of three, the first and second failures set a wait of 0 and the next ping leaves
  // at once; the third sets eDisconnecting. One reply in between starts the count again. With
  // m_bKeepLink the count still grows but the link is not dropped.
  ++m_nFailureCount;
  RAS_TRACE(eTraceDebug, "RAS: No Ping Response (%s)", PingStatusText(result.m_dwIPStatus).c_str());
  if (m_bKeepLink) {
    SetState(eConnected, kNextCheckMs);
  } else if (m_nFailureCount < kFailuresBeforeRedial) {
    SetState(eConnected, 0);
  } else {
    RAS_TRACE(eTraceDebug, "RAS: No Ping Response three times in a row. Reconnnecting...");
    // Leaving eConnected announces event 3 immediately, while HangUp runs only when kRedialWaitMs
    // has passed.
    SetState(eDisconnecting, kRedialWaitMs);
    m_nFailureCount = 0;
  }
}

// The numbers are the connection states of the Windows Remote Access Service. Most are only
// traced; a failed authentication, a finished connection and a disconnection change the state.
void CRASManager::OnDialEvent(unsigned connectionState, unsigned error) {
  RAS_TRACE(eTraceDebug, "Dial window message: State %d, RASState %d, Error %d", GetState(),
            static_cast<int>(connectionState), static_cast<int>(error));
  switch (connectionState) {
    case 0: RAS_TRACE(eTraceDebug, "Open port message"); break;
    case 1: RAS_TRACE(eTraceDebug, "Port opened message."); break;
    case 3: RAS_TRACE(eTraceDebug, "Device connected message"); break;
    case 4: RAS_TRACE(eTraceDebug, "All devices connected message"); break;
    case 5: RAS_TRACE(eTraceDebug, "Authenticate message"); break;
    case 6:
      if (error == 0) {
        RAS_TRACE(eTraceDebug, "Authenticated message");
      } else {
        RAS_TRACE(eTraceDebug, "Authentication failed: %d %s", static_cast<int>(error), AuthenticationErrorName(error));
        SetState(eDisconnecting, 0);
      }
      break;
    case 14: RAS_TRACE(eTraceInfo, "Authenticated message"); break;
    case 0x2000:
      RAS_TRACE(eTraceDebug, "Connection message");
      SetState(eDialComplete, 0);
      m_nLastDisconnectError = 0;
      break;
    case 0x2001:
      RAS_TRACE(eTraceDebug, "Disconnected message");
      // 602 is ERROR_PORT_ALREADY_OPEN: the port is already in use by a connection, so this is
      // handled like a finished dial and not hung up.
      if (error == 602) {
        SetState(eDialComplete, 0);
        break;
      }
      // The same code in a row gives one line at this level. A connection sets the stored code
      // back to 0, so the same error after it is logged again.
      if (error != m_nLastDisconnectError) {
        RAS_TRACE(eTraceInfo, "Disconnecting message. Code=%d", static_cast<int>(error));
        m_nLastDisconnectError = error;
      }
      SetState(eRetry, 0);
      break;
    default: break;
  }
}

}  // namespace RAS
