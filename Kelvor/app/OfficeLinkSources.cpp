#include "Kelvor/app/OfficeLinkSources.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/office/ZOLKMachineConnection.h"
#include "Kelvor/position/GPSInfo.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "ShellLib/LatestMessageStore.h"
#include "host/file/Path.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/MachineSections.h"

std::shared_ptr<CThreadedModule> CreateMachineConnection(HANDLE startEvent, CKelvorRegKey* machine) {
  namespace MA = regid::MachineApplication;
  SZOLKConnectionSources s;
  s.m_isRadioType1 = [] { return IsWirelessCommsRadioType1(); };
  s.m_rootFolder = [] { return GetRootFolder(); };
  s.m_dataRoot = [] { return host::MapPath(GetRootFolder()); };
  s.m_logFolder = host::MapPath(GetRootFolder());
  s.m_pingFacts = [] {
    SZOLKPingFacts facts;
    facts.m_controlBoxType = GetControlBoxType();
    facts.m_serial = GetControlBoxSerial().m_strSerial;
    if (std::shared_ptr<const CMachine> current = GetMachine()) {
      facts.m_machineName = current->m_strMachineName;
      facts.m_machineTypeCode = static_cast<uint8_t>(current->m_nMachineType);
    }
    return facts;
  };
  s.m_position = [] {
    SZOLKConnectionSources::SPositionSnapshot snapshot;
    snapshot.m_pPosition = KeepLatestMessage::GetLatest<CMachinePosition>(0).Get();
    snapshot.m_bAutoControl = QueryControlsState(3) != 0;
    if (std::shared_ptr<const CGPSInfo> gps = KeepLatestMessage::GetLatest<CGPSInfo>(0).Get()) {
      const bool second = snapshot.m_pPosition && snapshot.m_pPosition->m_nBladeFocus == 1;
      snapshot.m_receiverByte = second ? gps->m_bSecondDiagnosticsByte : gps->m_bFirstDiagnosticsByte;
    }
    return snapshot;
  };
  s.m_designFolderName = [] { return GetDesignFolderName(false); };
  s.m_readSettings = [machine](uint32_t* address, uint16_t* port, uint16_t* flags, uint16_t* interval) {
    *address = machine->GetULong(MA::PoguCommsIPAddress);
    *port = static_cast<uint16_t>(machine->GetULong(MA::PoguCommsPortNum));
    *flags = static_cast<uint16_t>(machine->GetULong(MA::WirelessPositionReportFlag));
    *interval = static_cast<uint16_t>(machine->GetULong(MA::WirelessPositionReportInterval));
  };
  s.m_writeOffice = [machine](uint32_t address, uint16_t port) {
    machine->SetULong(MA::PoguCommsIPAddress, address, eLogNever);
    machine->SetULong(MA::PoguCommsPortNum, port, eLogNever);
  };
  s.m_writeReports = [machine](uint16_t flags, uint16_t interval) {
    machine->SetULong(MA::WirelessPositionReportFlag, flags, eLogNever);
    machine->SetULong(MA::WirelessPositionReportInterval, interval, eLogNever);
  };
  return std::make_shared<CZOLKMachineConnection>(startEvent, std::move(s));
}
