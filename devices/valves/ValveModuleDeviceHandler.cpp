/*
 * Turns published drive containers into per-valve state and a bounded command history. Containers
 * arrive through the bus subscription held from construction to destruction, and each accepted
 * entry goes through Drive, as does every stop. The heartbeat compares the tick stored there with
 * the time-out stored by ProcessMessage.
 */
#include "devices/valves/ValveModuleDeviceHandler.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

CValveModuleDeviceHandler::CValveModuleDeviceHandler(const CDeviceHandlerConnectionInfo& info, CChannelList channels)
    : CDeviceHandlerBase(info), m_channels(std::move(channels)) {
  m_connectionInfo.MarkProtocolNotBuilt();
  for (const auto& channel : m_channels) m_valves.push_back(CValveState{channel.first, 0, 0, 0});
  m_commands.reserve(kCommandHistory);
  SubscribeToMessage<CValveDriveContainer>(this);
}

// Unsubscribing comes first, so that no container can start a valve again after the final stop.
CValveModuleDeviceHandler::~CValveModuleDeviceHandler() {
  UnsubscribeFromMessage<CValveDriveContainer>(this);
  StopAll(GetCurrentTickCount());
}

bool CValveModuleDeviceHandler::OwnsValve(int valve) const {
  for (const CValveState& state : m_valves)
    if (state.m_nValve == valve) return true;
  return false;
}

// Zero is also the answer for a valve the module does not own; OwnsValve tells the two apart.
int CValveModuleDeviceHandler::GetDrive(int valve) const {
  for (const CValveState& state : m_valves)
    if (state.m_nValve == valve) return state.m_nDrive;
  return 0;
}

// The single place where a drive changes, so state and history agree. At 256 commands the oldest
// 128 go, leaving 129 after the new one.
void CValveModuleDeviceHandler::Drive(CValveState& valve, int direction, int drive, DWORD tick) {
  valve.m_nDrive = drive;
  valve.m_dwCommandTick = tick;
  // The history keeps its storage: the oldest half goes when it is full.
  if (m_commands.size() == kCommandHistory)
    m_commands.erase(m_commands.begin(), m_commands.begin() + kCommandHistory / 2);
  m_commands.push_back(CCommand{tick, valve.m_nValve, direction, drive});
}

void CValveModuleDeviceHandler::ProcessMessage(std::shared_ptr<const CValveDriveContainer> container) {
  if (!container) return;
  const DWORD tick = GetCurrentTickCount();
  for (int i = 0; i < container->GetCount(); ++i) {
    const CValveDriveEntry& entry = container->GetEntry(i);
    if (entry.m_nValve >= 16) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "Invalid valve specified %d",
                          entry.m_nValve);
      continue;
    }
    for (CValveState& valve : m_valves) {
      if (valve.m_nValve != entry.m_nValve) continue;
      // Zero drives still pass while inhibited, so a stop command is never held back.
      if (m_bInhibited && entry.m_nDrive != 0) continue;
      valve.m_dwTimeoutMs = container->m_dwDriveTimeoutMs;
      Drive(valve, entry.m_nDirection, entry.m_nDrive, tick);
    }
  }
}

// A time-out of 0 means the drive never expires. The unsigned subtraction survives tick
// wrap-around: a command at 0xFFFFFFF0 seen at 0x10 is 32 ms old. The stop zeroes the drive, so it
// is recorded once.
void CValveModuleDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  for (CValveState& valve : m_valves)
    if (valve.m_nDrive != 0 && valve.m_dwTimeoutMs != 0 && tick - valve.m_dwCommandTick >= valve.m_dwTimeoutMs)
      Drive(valve, 1, 0, tick);
}

void CValveModuleDeviceHandler::SetDriveInhibited(bool inhibited) {
  m_bInhibited = inhibited;
  if (inhibited) StopAll(GetCurrentTickCount());
}

void CValveModuleDeviceHandler::Stop() { StopAll(GetCurrentTickCount()); }

// Valves already at 0 are skipped, so repeated stops add nothing to the history.
void CValveModuleDeviceHandler::StopAll(DWORD tick) {
  for (CValveState& valve : m_valves)
    if (valve.m_nDrive != 0) Drive(valve, 1, 0, tick);
}
