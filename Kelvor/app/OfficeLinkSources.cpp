#include "Kelvor/app/OfficeLinkSources.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/office/DiagnosticsFile.h"
#include "Kelvor/office/ZOLKMachineConnection.h"
#include "Kelvor/position/GPSInfo.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/units/Utilities.h"
#include "ShellLib/LatestMessageStore.h"
#include "ShellLib/OperatingHoursMonitor.h"
#include "host/file/Path.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

// The diagnostics file's facts that the program's settings, devices and latest messages hold.
SDiagnosticsFacts GatherProgramDiagnosticsFacts() {
  SDiagnosticsFacts f;
  ULONGLONG available = 0;
  if (GetStorageSpace(&available, nullptr) && IsStorageSpaceAvailable(available))
    f.m_externalFree = f.m_internalFree = available;
  f.m_availableRam = GetAvailableVirtualMemory();
  f.m_machineType = ReadMachineType();
  f.m_subClassName = GetMachineSubClassName();
  if (std::shared_ptr<const CMachine> current = GetMachine()) f.m_machineName = current->m_strMachineName;
  f.m_mastMounting = GetCurrentMastMountingLocation();
  f.m_leftMastType = GetMastTypeName(ReadByte(ESection::eDimensions, regid::Dimensions::LeftMastType));
  f.m_rightMastType = GetMastTypeName(ReadByte(ESection::eDimensions, regid::Dimensions::RightMastType));
  f.m_bWirelessComms = ReadBool(ESection::eMachineApplication, regid::MachineApplication::WirelessCommsEnabled);
  f.m_bHasDataRadio = f.m_bWirelessComms;
  f.m_radioType = GetWirelessCommsRadioType();
  f.m_design = GetDesignFolderName(false);
  f.m_bUsesDesigns = IsNotForemansTruck();
  f.m_autoControls = QueryControlsState(3);
  f.m_inactiveAutoControls = QueryControlsState(4);
  f.m_manualControls = QueryControlsState(2);
  f.m_configuredControls = QueryControlsState(0);
  f.m_bLiftAndTilt = IsDozerFamily();
  f.m_bTwoLiftSides = IsGraderFamily();
  f.m_bLightbars = ReadByte(ESection::eMachineApplication, regid::MachineApplication::Lightbar) != 0;
  f.m_channel450 = ReadByte(ESection::eRadio, regid::Radio::X450MHzGPSRadioChannel);
  f.m_accuracyMode = ReadByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode);
  if (f.m_bLiftAndTilt || f.m_bTwoLiftSides) {
    // The blade's settings exist on blade machines only.
    namespace D = regid::Dimensions;
    if (f.m_bTwoLiftSides) {
      f.m_boltHole = ReadByte(ESection::eDimensions, D::CurrentBoltHole);
      f.m_referenceBoltHole = ReadByte(ESection::eDimensions, D::ReferenceBoltHole);
    }
    f.m_bladeHeight = ReadDouble(ESection::eDimensions, D::BladeHeight);
    f.m_bladeWidth = ReadDouble(ESection::eDimensions, D::BladeWidth);
    f.m_edgeDepth = ReadDouble(ESection::eDimensions, D::CuttingEdgeDepth);
    f.m_ripperBack = ReadDouble(ESection::eDimensions, D::RipperBackFromBlade);
    f.m_valvePivot = ReadDouble(ESection::eControls, regid::Controls::ValvePivotDistance);
  }
  LONG minutes[5] = {0, 0, 0, 0, 0};
  ReadOperatingHours(&minutes[0], &minutes[1], &minutes[2], &minutes[3], &minutes[4]);
  for (int i = 0; i < 5; ++i) f.m_minutes[i] = static_cast<int>(minutes[i]);
  std::vector<CDeviceHandlerConnectionInfo> records;
  CollectConnectionRecords(&records);
  for (const CDeviceHandlerConnectionInfo& r : records)
    f.m_devices.push_back({r.m_strSystemDeviceName, r.m_bOptionFlag != 0, r.m_strStatusText,
                           r.FormatApplicationVersion(0), r.FormatLoaderVersion(0)});
  if (std::shared_ptr<const CMachinePosition> position = KeepLatestMessage::GetLatest<CMachinePosition>(0).Get()) {
    const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
    f.m_focus = SDiagnosticsPoint{focus.x, focus.y, focus.z};
  }
  return f;
}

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
  SetDiagnosticsFactsSource(GatherProgramDiagnosticsFacts);
  return std::make_shared<CZOLKMachineConnection>(startEvent, std::move(s));
}
