/*
 * Turns the registry settings, the machine facts and the arguments of Build into a flat list of
 * typed records, serialises them behind a four-byte header and cuts the bytes into pages. Build
 * stores its arguments and calls BuildPackets, which calls BuildRecords and then PageBody.
 * BuildRecords reads the settings and facts anew on each call, so a later BuildPackets keeps the
 * stored arguments but picks up changed settings. The order of the add calls is the order in the
 * file, so moving one changes what is sent.
 */
#include "devices/handlers/ApplicationFileBuilder.h"

#include <string>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/GNSSReceiverMachineFacts.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

// Record types.
constexpr BYTE kGeneralRecord = 1;
constexpr BYTE kPortRecord = 2;
constexpr BYTE kReferenceStationRecord = 3;
constexpr BYTE kOutputRecord = 7;
constexpr BYTE kAntennaRecord = 8;
constexpr BYTE kMotionRecord = 10;
constexpr BYTE kTrackingRecord = 22;
constexpr BYTE kCorrectionInputRecord = 25;
constexpr BYTE kModeRecord = 32;

// Stored value for no chosen antenna type; BuildRecords puts a default in its place.
constexpr int32_t kNoAntennaType = 65535;
// Bit of the master receiver's last connection-info value that asks for GGA output.
constexpr WORD kGGARequestBit = 0x400;

// The settings the file is made of; a store that is missing or lacks a key gives the defaults.
struct CFileSettings {
  std::vector<CReceiverConfigurationRecord> m_vecStoredRecords;
  std::vector<CReceiverConfigurationRecord> m_vecUserRecords;
  std::vector<CReceiverConfigurationRecord> m_vecExtraUserRecords;
  BYTE m_bReceiverPortBaudRate = 5;
  int32_t m_nRadioBaudRate = 38400;
  int32_t m_nRadioParity = 0;
  int32_t m_nAntennaType = kNoAntennaType;
  bool m_bControlBoxGGA = false;
  bool m_bDualStaticBaseline = false;
  BYTE m_bSlaveKQRID = 30;
  bool m_bKQRsOnGPSBus = false;
  BYTE m_bAccuracyMode = 1;
  bool m_bCoarseAllowsSBAS = false;
};

// Each key is checked on its own, so a missing section leaves just its own fields at their
// defaults.
CFileSettings ReadSettings() {
  CFileSettings s;
  CRegistry* registry = GetRegistry();
  if (!registry) return s;
  if (CKelvorRegKey* key = registry->GetNavigationRegKey())
    s.m_vecStoredRecords = key->GetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords);
  if (CKelvorRegKey* key = registry->GetCommonApplicationRegKey()) {
    s.m_vecUserRecords = key->GetReceiverConfigurationRecords(regid::CommonApplication::UserConfigurationRecords);
    s.m_vecExtraUserRecords =
        key->GetReceiverConfigurationRecords(regid::CommonApplication::ExtraUserConfigurationRecords);
    s.m_bReceiverPortBaudRate = key->GetByte(regid::CommonApplication::RcvrPortBaudRate);
  }
  if (CKelvorRegKey* key = registry->GetRadioRegKey()) {
    s.m_nRadioBaudRate = key->GetLong(regid::Radio::BaudRate);
    s.m_nRadioParity = key->GetLong(regid::Radio::Parity);
    s.m_bControlBoxGGA = key->GetBool(regid::Radio::ControlBoxGGA);
  }
  if (CKelvorRegKey* key = registry->GetGPSRegKey()) {
    s.m_nAntennaType = static_cast<int32_t>(key->GetULong(regid::GPS::AntennaType));
    s.m_bDualStaticBaseline = key->GetBool(regid::GPS::GPSDualStaticBaseline);
    s.m_bSlaveKQRID = key->GetByte(regid::GPS::KJ205SlaveKQRID);
    s.m_bKQRsOnGPSBus = key->GetBool(regid::GPS::KQRsOnGPSBus);
    s.m_bAccuracyMode = key->GetByte(regid::GPS::GPSAccuracyCurrentMode);
    s.m_bCoarseAllowsSBAS = key->GetBool(regid::GPS::GPSAccuracyCoarseAllowsSBAS);
  }
  return s;
}

CReceiverConfigurationRecord OutputRecord(BYTE kind, BYTE port, BYTE rate, BYTE subMessage) {
  return CReceiverConfigurationRecord(kOutputRecord, {kind, port, rate, 0, subMessage, 0});
}

BYTE RadioBaudCode(int32_t baudRate) {
  switch (baudRate) {
    case 2400: return 1;
    case 4800: return 2;
    case 9600: return 3;
    case 19200: return 4;
    case 38400: return 5;
    // The error does not stop the build: 57600 is logged and sent as code 5, the code of 38400.
    default: WriteTraceIfEnabled(kError, "%d is not a supported baudrate for the Radio port", baudRate); return 5;
  }
}

BYTE RadioParityCode(int32_t parity) {
  switch (parity) {
    case 1: return 1;
    case 2: return 2;
    case 3: WriteTraceIfEnabled(kError, "Mark is not a supported Parity for the Radio port"); return 0;
    case 4: WriteTraceIfEnabled(kError, "Space is not a supported Parity for the Radio port"); return 0;
    // Values outside 1 to 4, 0 included, give code 0 without a log line.
    default: return 0;
  }
}

}  // namespace

std::vector<CDataCollectorPacket> CApplicationFileBuilder::Build(int32_t receiverKind, int32_t unit,
                                                                 int32_t staticMeasureUp, BYTE elevationMask,
                                                                 bool glonass) {
  m_nReceiverKind = receiverKind;
  m_nUnit = unit;
  m_nStaticMeasureUp = staticMeasureUp;
  m_bElevationMask = elevationMask;
  m_bGlonass = glonass;
  // BuildPackets returns nothing until this is set.
  m_bEnabled = true;
  return BuildPackets();
}

std::vector<CDataCollectorPacket> CApplicationFileBuilder::BuildPackets() const {
  if (!m_bEnabled) return {};
  std::vector<BYTE> body{3, static_cast<BYTE>(m_nReceiverKind), 1, 1};
  for (const CReceiverConfigurationRecord& record : BuildRecords()) {
    body.push_back(record.m_bType);
    body.push_back(record.m_bLength);
    // m_bLength decides how many bytes follow, so the written length byte and the data stay in
    // step; a record of length 0 is just its two leading bytes.
    body.insert(body.end(), record.m_abData.begin(), record.m_abData.begin() + record.m_bLength);
  }
  return PageBody(body);
}

std::vector<CDataCollectorPacket> CApplicationFileBuilder::PageBody(const std::vector<BYTE>& body) {
  constexpr size_t kPiece = CMultiPageDataCollectorPacket::kMaxPagePayload;
  // Rounds up: 491 bytes give (491 + 244) / 245 = 3 pages of 245, 245 and 1 bytes. An empty body
  // still takes one page, without payload.
  const size_t pages = body.empty() ? 1 : (body.size() + kPiece - 1) / kPiece;
  if (pages > kMaxPages) {
    WriteTraceIfEnabled(kError, "Application file of %u bytes needs %u pages, more than %u: not sent",
                        static_cast<unsigned>(body.size()), static_cast<unsigned>(pages),
                        static_cast<unsigned>(kMaxPages));
    return {};
  }
  std::vector<CDataCollectorPacket> packets;
  for (size_t page = 0; page < pages; ++page) {
    const size_t at = page * kPiece;
    const size_t n = body.size() - at < kPiece ? body.size() - at : kPiece;
    // The second argument is the index of the last page, not the page count, so 256 pages still
    // fit in a byte as 255.
    packets.push_back(
        CMultiPageDataCollectorPacket(static_cast<BYTE>(page), static_cast<BYTE>(pages - 1), body.data() + at, n));
  }
  return packets;
}

std::vector<CReceiverConfigurationRecord> CApplicationFileBuilder::BuildRecords() const {
  const CFileSettings s = ReadSettings();
  const CGNSSReceiverMachineFacts facts = GetGNSSReceiverMachineFacts();
  const int machineType = devices::GetMachineType();
  const bool two = facts.m_bTwoGNSSReceivers;
  // Stored records come first; user records are added near the end, just before the tracking
  // record.
  std::vector<CReceiverConfigurationRecord> records = s.m_vecStoredRecords;
  auto add = [&records](const CReceiverConfigurationRecord& record) { records.push_back(record); };

  // Dual-receiver output records.
  if (two && m_nReceiverKind == 6 && (facts.m_dwAutoControlsState & 0xFF) != 0) {
    // Only the low byte of the state counts: 0x101 adds these records, 0x100 does not.
    add(CReceiverConfigurationRecord(kModeRecord, {2, 0}));
    for (BYTE sub : {160, 176, 161, 177}) add(OutputRecord(36, 2, 3, sub));
    for (BYTE sub : {144, 146}) add(OutputRecord(36, 2, 1, sub));
  }

  if (!IsCANFamily()) {
    add(CReceiverConfigurationRecord(kPortRecord, {0, s.m_bReceiverPortBaudRate, 0, 0, 0, 0}));
    add(CReceiverConfigurationRecord(
        kPortRecord, {1, RadioBaudCode(s.m_nRadioBaudRate), RadioParityCode(s.m_nRadioParity), 0, 0, 0}));
    for (BYTE sub : {1, 5, 8}) add(OutputRecord(10, 0, 2, sub));
    if (two) add(OutputRecord(10, 0, 2, 27));
    add(OutputRecord(10, 0, 3, 9));
    if (m_nReceiverKind == 6) {
      add(OutputRecord(10, 0, 3, 28));
      if (two) add(OutputRecord(10, 0, 3, 29));
      add(OutputRecord(10, 0, 3, 32));
    }
  } else {
    const char* unitName = IsMaster() ? "Master" : "Slave";
    // The flag stays 0 for an excavator-family machine whose measure-up state is 1. Otherwise a
    // master gets 1, and a slave gets 1 only with the dual static baseline.
    BYTE motion = 0;
    if (!(m_nStaticMeasureUp == 1 && IsExcavatorFamilyType(machineType)))
      motion = IsMaster() || s.m_bDualStaticBaseline ? 1 : 0;
    add(CReceiverConfigurationRecord(kGeneralRecord,
                                     {m_bElevationMask, 2, 30, 0, 0, motion, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      static_cast<BYTE>(m_bGlonass ? 1 : 0), static_cast<BYTE>(m_bGlonass ? 4 : 0)}));
    add(CReceiverConfigurationRecord(kModeRecord, {1, 1}));
    if (two && !s.m_bDualStaticBaseline) {
      if (IsMaster()) {
        // Of the 87 data bytes the name fills 2 to 9 and byte 36 holds the identifier; the rest
        // stay zero.
        std::vector<BYTE> station(87, 0);
        const std::string name = "205MBASE";
        for (size_t i = 0; i < name.size(); ++i) station[2 + i] = static_cast<BYTE>(name[i]);
        station[36] = s.m_bSlaveKQRID;
        add(CReceiverConfigurationRecord(kReferenceStationRecord, station));
        WriteTraceIfEnabled(kInfo, "Configuring left receiver to output KQRs using ID: %d", s.m_bSlaveKQRID);
      } else {
        // The slave is given the identifier that the master's reference station record carries, so
        // both must come from the same setting.
        add(CReceiverConfigurationRecord(kCorrectionInputRecord, {s.m_bSlaveKQRID, 0, 0}));
      }
    }
    // The master of two receivers is kinematic whatever the measure-up state; any other unit is
    // kinematic only when that state is 0.
    if ((two && IsMaster()) || m_nStaticMeasureUp == 0) {
      WriteTraceIfEnabled(kInfo, "Setting %s receiver to kinematic mode", unitName);
      add(CReceiverConfigurationRecord(kMotionRecord, {0}));
    } else {
      WriteTraceIfEnabled(kInfo, "Setting %s receiver to static mode", unitName);
      add(CReceiverConfigurationRecord(kMotionRecord, {1}));
    }
    for (BYTE sub : {21, 22}) add(OutputRecord(36, 1, 3, sub));
    // Correction output.
    add(OutputRecord(36, 1, 1, 23));
    // Goes with the reference station record above: both need two receivers, a master and no dual
    // static baseline.
    if (two && IsMaster() && !s.m_bDualStaticBaseline) add(OutputRecord(2, s.m_bKQRsOnGPSBus ? 5 : 4, 1, 1));
  }

  // Of the CAN kinds only 37 carries an antenna record; 10 and 11 send none.
  if (m_nReceiverKind == 37 || !IsCANFamily()) {
    int32_t antenna = s.m_nAntennaType;
    // Kind 37 is tested first, so it takes 249 on any machine type; the machine type matters only
    // for the port receivers.
    if (antenna == kNoAntennaType) antenna = m_nReceiverKind == 37 ? 249 : machineType == eForemansTruck ? 85 : 47;
    // Antenna height 0.0 as a big-endian double is eight zero bytes.
    add(CReceiverConfigurationRecord(kAntennaRecord, {0, 0, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(antenna >> 8),
                                                      static_cast<BYTE>(antenna), 0, 0xFF}));
  }

  if (IsMaster() && s.m_bControlBoxGGA) {
    const auto master = devices::FindDeviceHandlerInfo(1);
    // Without an entry for the master no output is requested, even when the setting is on.
    if (master && (master->m_awFurtherValues[2] & kGGARequestBit)) {
      WriteTraceIfEnabled(kInfo, "Requesting $GPGGA output from Master.");
      add(CReceiverConfigurationRecord(kOutputRecord, {0x25, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
  }

  records.insert(records.end(), s.m_vecUserRecords.begin(), s.m_vecUserRecords.end());
  records.insert(records.end(), s.m_vecExtraUserRecords.begin(), s.m_vecExtraUserRecords.end());

  const bool secondFamily = m_nReceiverKind == 11 || m_nReceiverKind == 37;
  // Mode 2 alone is not enough for the value 3: the setting must allow it too.
  std::vector<BYTE> tracking{static_cast<BYTE>(s.m_bAccuracyMode == 2 && s.m_bCoarseAllowsSBAS ? 3 : 0), 0, 0,
                             static_cast<BYTE>(secondFamily ? 4 : 1), 0};
  // The first five bytes are set above; the fill covers bytes 5 to 23, 19 of them, with one
  // constellation value. The alternative flag lowers it to 0x01 for kinds 11 and 37; other kinds
  // have 0x01 anyway.
  tracking.resize(24, secondFamily && !facts.m_bAlternativeFlag ? 0x03 : 0x01);
  add(CReceiverConfigurationRecord(kTrackingRecord, tracking));
  return records;
}
