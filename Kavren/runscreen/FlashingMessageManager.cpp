/*
 * Turns bus messages into raised or cleared warnings and picks the one to show. The ProcessMessage
 * overloads and the machine-specific OnDeviceConnection end in SetRaised, which flips a bit in the
 * mask of the warning's priority and calls Update; Update compares the top raised warning with the
 * shown one and changes the window and beeps if needed. Tick, driven by a timer, keeps the
 * inside-or-outside-the-map state that "Off Design" depends on, and ends the silent start-up
 * period. The masks and the shown warning have no lock, so they must be touched on the UI thread
 * alone.
 */
#include "Kavren/runscreen/FlashingMessageManager.h"

#include <bit>

#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/toolkit/Beeper.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/iomanager/TamsoInfo.h"

namespace kavren {

namespace {

// In the order the run screen has always listed them; the shown text is the log text.
constexpr std::array<CFlashingMessageRow, kFlashingMessageCount> kTable = {{
    {4, "Check Tilt Sensor", 1, 34, 0},
    {4, "Check Screed Slope Sensor", 2, 314, 0},
    {4, "Check Left Mast Slope Sensor", 23, 4095, 0},
    {4, "Check Right Mast Slope Sensor", 24, 4096, 0},
    {4, "Check ZWJ Target", 3, 64, 0},
    {4, "Check Machine Radio", 4, 43, 0},
    {4, "Check Valve Module", 5, 20584, 0},
    {4, "Check Screed Display", 21, 316, 0},
    {4, "Check Screed Display", 19, 316, 0},
    {4, "Check Screed Display", 20, 316, 0},
    {4, "Check CAN Port", 25, 0, 0},  // raised by the I/O manager when a CAN port will not open
    {3, "Check ZWJ", 6, 37, 0},
    {3, "No ZWJ Data", 7, 383, 0},
    {3, "Check Machine Dimensions", 13, 23, 0},
    {3, "Level ZWJ", 11, 156, 0},
    {3, "Check ZWJ Battery", 12, 39, 0},
    {2, "Start ZWJ", 8, 274, 0},
    {2, "Starting ZWJ", 9, 275, 0},
    {2, "ZWJ Searching", 10, 277, 0},
    {2, "Calculating Orientation", 14, 58, 0},
    {2, "Low Accuracy (Move)", 18, 20135, 0},
    {1, "No Design Loaded", 15, 193, 0},
    {1, "Off Design", 17, 203, 0},
}};

constexpr int32_t kMaxIdentifier = 31;  // one bit per identifier in a 32-bit mask

// The total station's device kind and the connection states of its record.
constexpr int32_t kTotalStationKind = 8;
constexpr int32_t kStateNotFound = CDeviceHandlerConnectionInfo::eNotFound;
constexpr int32_t kStateConfigurationFailed = CDeviceHandlerConnectionInfo::eConfigurationFailed;
constexpr int32_t kStateConnected = CDeviceHandlerConnectionInfo::eConnected;
constexpr int32_t kStateVersionNotAcceptable = CDeviceHandlerConnectionInfo::eVersionNotAcceptable;
constexpr int32_t kStateWaitingForStart = CDeviceHandlerConnectionInfo::eWaitingForStart;
// The expectation value with which a device record says that the machine needs the device.
constexpr int32_t kRequired = 2;

// Total-station states of CTamsoInfo.
constexpr int32_t kStationNoData = 0;
constexpr int32_t kStationNeedsChecking = 5;
constexpr int32_t kStationBattery = 7;
constexpr int32_t kStationNeedsLevelling = 8;

constexpr unsigned int kDesignChanged = 6;  // EConfigurationChange: the current design changed

TraceHandle Line(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

}  // namespace

const std::array<CFlashingMessageRow, kFlashingMessageCount>& GetFlashingMessageTable() { return kTable; }

// A linear search is enough for 23 rows. The identifiers are not contiguous: 16 and 22 have no row
// and give null, as does 0, which the manager uses for "nothing shown".
const CFlashingMessageRow* FindFlashingMessageRow(int32_t identifier) {
  for (const CFlashingMessageRow& row : kTable) {
    if (row.m_nIdentifier == identifier) return &row;
  }
  return nullptr;
}

// The order matters. The hold is armed before the first Raise, so that raise makes no sound, and
// the window exists before it, because Update writes the text into it. Subscriptions come last,
// when the members their handlers use are ready; queued messages are handled later on the UI
// thread, when the derived class that supplies OnDeviceConnection is complete.
CFlashingMessageManager::CFlashingMessageManager(CWnd* parent, int32_t machineType, BeepSink beep)
    : m_nMachineType(machineType), m_beep(std::move(beep)), m_navigationForwarder(GetCurrentTickCount) {
  m_bStartupArmed = true;
  m_dwStartupTick = GetCurrentTickCount();

  RECT area{0, 0, 0, 0};
  if (parent && parent->m_hWnd) ::GetClientRect(parent->m_hWnd, &area);
  // Keeps the warning clear of the soft-key row at the bottom of the parent.
  area.bottom -= GetSoftkeyHeight();
  m_pWindow = std::make_unique<CQM_FlashingMessageWindow>(parent, area, 0, 1000, 1500);
  m_pWindow->Show(false);

  // The manager starts from "no design" and relies on a design-changed message with parameter 0 to
  // clear this.
  Raise(eNoDesignLoaded);

  SubscribeToMessage<CQM_FlashingMessageData>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<CTamsoInfo>(this);
  SubscribeToMessage<CDimensionsStatus>(this);
  SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
  SubscribeToMessage<CPlanViewMapIntegerSpace>(this);
  m_navigationForwarder.Start(this);
}

// The forwarder goes first: it runs on the publisher's thread and could otherwise queue another
// message after the purge below. The window goes last, since a handler may still need it until the
// subscriptions are gone.
CFlashingMessageManager::~CFlashingMessageManager() {
  m_navigationForwarder.Stop();
  UnsubscribeFromMessage<CPlanViewMapIntegerSpace>(this);
  UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
  UnsubscribeFromMessage<CDimensionsStatus>(this);
  UnsubscribeFromMessage<CTamsoInfo>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  UnsubscribeFromMessage<CQM_FlashingMessageData>(this);
  UnsubscribeFromMessage<CNavigationParameters>(this);  // purges a forwarded one still queued
  if (m_pWindow && m_pWindow->m_hWnd) m_pWindow->DestroyWindow();
}

void CFlashingMessageManager::Raise(int32_t identifier) { SetRaised(identifier, true); }

void CFlashingMessageManager::Clear(int32_t identifier) { SetRaised(identifier, false); }

// The one place that changes the masks. Repeating a raise or a clear leaves the mask as it was,
// and Update then finds nothing to do, so senders may repeat their state freely.
void CFlashingMessageManager::SetRaised(int32_t identifier, bool raise) {
  const CFlashingMessageRow* row = FindFlashingMessageRow(identifier);
  // The range check also guards the shift below, which is undefined for a count of 32 or more.
  if (!row || identifier <= 0 || identifier > kMaxIdentifier) {
    // No row gives no priority: the request cannot be placed, and is dropped.
    WriteTraceIfEnabled(Line(eTraceWarning), "Flashing messages: no warning with Id %d, %s ignored", identifier,
                        raise ? "raise" : "clear");
    return;
  }
  // Priorities run from 1 to 4 and the masks from 0 to 3. Raising identifier 6, priority 3, sets
  // bit 6 (value 64) in mask 2.
  uint32_t& mask = m_anRaised[row->m_nPriority - 1];
  const uint32_t bit = 1u << identifier;
  mask = raise ? (mask | bit) : (mask & ~bit);
  Update();
}

// Looks through every mask, as the caller gives no priority. Identifier 0 is refused, so "nothing
// shown" never counts as raised.
bool CFlashingMessageManager::IsRaised(int32_t identifier) const {
  if (identifier <= 0 || identifier > kMaxIdentifier) return false;
  for (uint32_t mask : m_anRaised) {
    if (mask & (1u << identifier)) return true;
  }
  return false;
}

// Walks from the highest priority down and takes the lowest set bit of the first mask that is not
// empty. With 6 and 12 raised at priority 3 the mask is 64 + 4096 = 4160, and its lowest set bit
// gives 6. When nothing is raised the outputs are left untouched.
bool CFlashingMessageManager::FindTop(int32_t* identifier, int32_t* priority) const {
  for (int p = kPriorityCount; p >= 1; --p) {
    const uint32_t mask = m_anRaised[p - 1];
    if (mask == 0) continue;
    *identifier = std::countr_zero(mask);
    *priority = p;
    return true;
  }
  return false;
}

void CFlashingMessageManager::Update() {
  int32_t top = 0;
  int32_t topPriority = 0;
  if (FindTop(&top, &topPriority)) {
    // A shown warning is not displaced by an equal priority. With 13 (priority 3) shown, raising 6
    // (also 3) changes nothing; raising 3 (priority 4) replaces it. When 3 is cleared again, 6 is
    // shown and not 13, because the smaller identifier now wins.
    if (m_nShownIdentifier != 0 && IsRaised(m_nShownIdentifier) &&
        (m_nShownIdentifier == top || m_nShownPriority >= topPriority)) {
      return;
    }
    m_nShownIdentifier = top;
    m_nShownPriority = topPriority;
    // Never null here: SetRaised sets a bit only for an identifier that has a row.
    const CFlashingMessageRow* row = FindFlashingMessageRow(top);
    WriteTraceIfEnabled(Line(eTraceInfo), "Flashing Message: Id %d, Priority %d, String '%s'", top, topPriority,
                        row->m_szText);
    m_pWindow->SetMessageText(row->m_szText, 0, CQM_FlashingMessageWindow::kTransparentBackground, row->m_wIconId);
    if (!m_bStartupArmed) Beep(CBeeper::eMessageAppears);
    return;
  }
  // Nothing is raised any more. The test keeps a clear that changes nothing from beeping.
  if (m_nShownIdentifier != 0) {
    WriteTraceIfEnabled(Line(eTraceInfo), "Removing flashing message");
    m_nShownIdentifier = 0;
    m_nShownPriority = 0;
    m_pWindow->KillMessage(true);
    if (!m_bStartupArmed) Beep(CBeeper::eMessageDisappears);
  }
}

void CFlashingMessageManager::Tick(DWORD elapsedMs) {
  // Without a solution younger than the limit, m_bOutside keeps its last value. A change here does
  // not touch "Off Design" by itself; the next navigation parameters apply it.
  if (const std::shared_ptr<const C3DSolution> solution =
          SubscribeMessage::GetLatest<C3DSolution>::Get(kPositionMaxAgeMs)) {
    if (!solution->m_frames.empty()) {
      const C3DCoord& origin = solution->m_frames[C3DSolution::kMachineFrame].m_origin;
      // Until the map has published its space the machine counts as outside, which holds "Off
      // Design" back.
      m_bOutside = !(m_lastIntegerSpace && m_lastIntegerSpace->ContainsWorldPoint(origin.x, origin.y));
    } else {
      // A solution without a machine frame places the machine nowhere on the map.
      m_bOutside = true;
    }
  }
  // Unsigned subtraction survives the tick counter's wrap: armed at 4294963200 and read at 904,
  // the difference is 5000 and the hold ends.
  if (m_bStartupArmed && GetCurrentTickCount() - m_dwStartupTick >= kStartupHoldMs) {
    // Update has been choosing warnings during the hold, so the window appears with the current
    // one already set, and without a beep for it.
    m_pWindow->Show(true);
    m_bStartupArmed = false;
    WriteTraceIfEnabled(Line(eTraceInfo), "Flashing messages: startup timeout has expired");
  }
  m_pWindow->Tick(elapsedMs);
}

std::string CFlashingMessageManager::GetShownText() const {
  const CFlashingMessageRow* row = FindFlashingMessageRow(m_nShownIdentifier);
  return row ? row->m_szText : std::string();
}

// Unlike GetShownText, an unknown identifier gives a non-empty answer, so the result cannot be
// used to test whether a row exists.
std::string CFlashingMessageManager::FlashingStringIdToString(int32_t identifier) {
  if (const CFlashingMessageRow* row = FindFlashingMessageRow(identifier)) return row->m_szText;
  const std::string line =
      FormatString("FlashingStringIdToString: Unknown string for flashing message Id: %d", identifier);
  WriteTraceIfEnabled(Line(eTraceFatal), "%s", line.c_str());
  return line;
}

// An empty sink is allowed and makes the manager silent.
void CFlashingMessageManager::Beep(int pattern) const {
  if (m_beep) m_beep(pattern);
}

void CFlashingMessageManager::ProcessMessage(std::shared_ptr<const CQM_FlashingMessageData> message) {
  SetRaised(static_cast<int32_t>(message->GetIdentifier()), message->GetShowFlag() != 0);
}

// One state settles four warnings together, so a new state also clears what the previous one
// raised: state 7 raises the battery warning and clears the other three. "Check ZWJ" is written by
// OnDeviceConnection as well, and the later message decides.
void CFlashingMessageManager::ProcessMessage(std::shared_ptr<const CTamsoInfo> message) {
  const int32_t state = message->m_nIdentifier;
  SetRaised(eLevelTotalStation, state == kStationNeedsLevelling);
  SetRaised(eCheckTotalStationBattery, state == kStationBattery);
  SetRaised(eCheckTotalStation, state == kStationNeedsChecking);
  // The connected flag comes from the device-connection messages; a change of it takes effect here
  // with the next station message.
  SetRaised(eNoTotalStationData, state == kStationNoData && m_bTotalStationConnected);
}

void CFlashingMessageManager::ProcessMessage(std::shared_ptr<const CDimensionsStatus> message) {
  SetRaised(eCheckMachineDimensions, message->m_nStatus != CDimensionsStatus::kValidAndRunning);
}

// Configuration changes other than the design are ignored. "Off Design" is dropped because it was
// judged against the previous design; the next navigation parameters judge it anew. Parameter 0
// means that a design is loaded, any other value that none is.
void CFlashingMessageManager::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> message) {
  if (static_cast<unsigned int>(message->GetEvent()) != kDesignChanged) return;
  Clear(eOffDesign);
  SetRaised(eNoDesignLoaded, message->GetParam() != 0);
}

void CFlashingMessageManager::ProcessMessage(std::shared_ptr<const CPlanViewMapIntegerSpace> message) {
  m_lastIntegerSpace = message->m_space;
}

// A paver is off design when the guidance is not valid, a kerb machine when there is no mould
// offset. Both need the machine inside the map; outside it the warning is cleared.
void CFlashingMessageManager::ProcessMessage(std::shared_ptr<const CNavigationParameters> message) {
  if (m_nMachineType == 1) {
    SetRaised(eOffDesign, !message->m_bValid && !m_bOutside);
  } else if (m_nMachineType == 0) {
    SetRaised(eOffDesign, message->m_dMouldOffset == kNoValue && !m_bOutside);
  }
}

void CFlashingMessageManager::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> message) {
  // The flag is kept for both machine types here, before the derived class decides which warnings
  // the record raises.
  if (message->m_nSystemDevice == kTotalStationKind) {
    m_bTotalStationConnected = message->m_nConnectionState == kStateConnected;
  }
  OnDeviceConnection(*message);
}

CKerbAndGutterFlashingMessageManager::CKerbAndGutterFlashingMessageManager(CWnd* parent, BeepSink beep)
    : CFlashingMessageManager(parent, 0, std::move(beep)) {}

// Any state but connected counts as lost, whatever the record's expectation says. The same call
// clears the warning when a connected record arrives, so no separate recovery path exists.
void CKerbAndGutterFlashingMessageManager::OnDeviceConnection(const CDeviceHandlerConnectionInfo& info) {
  const int32_t s = info.m_nConnectionState;
  const bool lost = s != kStateConnected;
  switch (info.m_nSystemDevice) {
    case 4:
    case 5: SetRaised(eCheckTarget, lost); break;
    case 17:
    case 18:
    case 19:
    case 20: SetRaised(eCheckValveModule, lost); break;
    case 52: SetRaised(eCheckMachineRadio, lost); break;
    case 63:
    case 64: SetRaised(eCheckTiltSensor, lost); break;
    case kTotalStationKind:
      // Narrower than lost: a station in a state not listed here, connected included, clears the
      // warning.
      SetRaised(eCheckTotalStation,
                s == kStateNotFound || s == kStateConfigurationFailed || s == kStateWaitingForStart);
      break;
    default: break;
  }
}

CPaverFlashingMessageManager::CPaverFlashingMessageManager(CWnd* parent, BeepSink beep)
    : CFlashingMessageManager(parent, 1, std::move(beep)) {}

void CPaverFlashingMessageManager::OnDeviceConnection(const CDeviceHandlerConnectionInfo& info) {
  const int32_t s = info.m_nConnectionState;
  // A device that the machine does not require is never lost: not found with an expectation other
  // than 2 gives false and clears its warning.
  const bool lost = s != kStateConnected && info.m_nExpectation == kRequired;
  switch (info.m_nSystemDevice) {
    case 4:
    case 5: SetRaised(eCheckTarget, lost); break;
    case 52: SetRaised(eCheckMachineRadio, lost); break;
    case 67: SetRaised(eCheckScreedSlopeSensor, lost); break;
    case 68:
    case 86: SetRaised(eCheckLeftScreedDisplay, lost); break;
    case 69:
    case 87: SetRaised(eCheckRightScreedDisplay, lost); break;
    case 85: SetRaised(eCheckScreedDisplay, lost); break;
    case 72: SetRaised(eCheckLeftMastSlopeSensor, lost); break;
    case 73: SetRaised(eCheckRightMastSlopeSensor, lost); break;
    case kTotalStationKind:
      // The expectation plays no part for the total station. An unacceptable version counts here,
      // while waiting for the start does not, the reverse of the kerb machine.
      SetRaised(eCheckTotalStation,
                s == kStateNotFound || s == kStateConfigurationFailed || s == kStateVersionNotAcceptable);
      break;
    default: break;
  }
}

// The caller has to check for null, which is the answer for any type other than 0 and 1.
std::unique_ptr<CFlashingMessageManager> CreateFlashingMessageManager(int32_t machineType, CWnd* parent,
                                                                      CFlashingMessageManager::BeepSink beep) {
  if (machineType == 0) return std::make_unique<CKerbAndGutterFlashingMessageManager>(parent, std::move(beep));
  if (machineType == 1) return std::make_unique<CPaverFlashingMessageManager>(parent, std::move(beep));
  return nullptr;
}

}  // namespace kavren
