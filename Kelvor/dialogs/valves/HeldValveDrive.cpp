/*
 * Drives one valve with commands that hold for a limited time. Start sends the command, Renew
 * repeats it while driving, and Stop sends the same entry with drive 0. They share m_entry, the
 * command now in force.
 */
#include "Kelvor/dialogs/valves/HeldValveDrive.h"

#include <memory>
#include <new>

#include "SharedLib/bus/Message.h"
#include "SharedLib/trace/Trace.h"

namespace valves {

void PublishValveDrive(const CValveDriveEntry& entry, DWORD validityMs) {
  try {
    auto container = std::make_shared<CValveDriveContainer>();
    container->Append(entry);
    container->m_dwDriveTimeoutMs = validityMs;
    (new CMessage<CValveDriveContainer>(std::shared_ptr<const CValveDriveContainer>(std::move(container))))
        ->PublishSynchronous();
  } catch (const std::bad_alloc&) {
    // The modules' drive time-out stops what this command would have moved or stopped.
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Valve drive not sent: no memory");
  }
}

void CHeldValveDrive::Start(const CValveDriveEntry& entry) {
  // A drive already running is stopped first, so changing valves does not leave the old one
  // driven. Starting with valve 0 therefore only stops.
  Stop();
  if (entry.m_nValve == 0) return;
  m_entry = entry;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s drive: valve %d direction %d drive %d", m_pszWhat,
                     int(entry.m_nValve), int(entry.m_nDirection), int(entry.m_nDrive));
  m_publish(m_entry, kValidityMs);
}

void CHeldValveDrive::Renew() {
  if (IsDriving()) m_publish(m_entry, kValidityMs);
}

void CHeldValveDrive::Stop() {
  if (!IsDriving()) return;
  // The copy keeps the valve and direction for the stop command and the trace, as m_entry is reset
  // before either goes out.
  CValveDriveEntry stop = m_entry;
  stop.m_nDrive = 0;
  m_entry = CValveDriveEntry{0, 1, 0, 0};
  m_publish(stop, 0);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s drive: valve %d stopped", m_pszWhat,
                     int(stop.m_nValve));
}

}  // namespace valves
