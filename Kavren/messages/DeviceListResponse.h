#pragma once
// CDeviceListResponse: the paving I/O manager's answer to the device-list request (request kind
// 66). It is the device-information answer every handler's record travels in (readers of
// CDeviceInfoResponse find the records as before), with the same devices again as the texts the
// diagnostics file writes: name, whether the machine needs the device or found an optional one,
// status and firmware versions. Published as a CResponse.

#include <string>
#include <utility>
#include <vector>

#include "devices/framework/DeviceInfoResponse.h"

struct CDeviceListEntry {
  std::string m_strName;
  bool m_bRequired = false;  // the machine needs the device
  bool m_bPresent = false;   // an optional device that answered
  std::string m_strStatus;
  std::string m_strApplicationFirmware;
  std::string m_strLoaderFirmware;
};

// A handler's record as a device-list entry: required for expectation 2, present when connected.
inline CDeviceListEntry MakeDeviceListEntry(const CDeviceHandlerConnectionInfo& record) {
  CDeviceListEntry entry;
  entry.m_strName = record.m_strSystemDeviceName;
  entry.m_bRequired = record.m_nExpectation == 2;
  entry.m_bPresent = record.m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
  entry.m_strStatus = record.m_strStatusText;
  entry.m_strApplicationFirmware = record.FormatApplicationVersion(0);
  entry.m_strLoaderFirmware = record.FormatLoaderVersion(0);
  return entry;
}

class CDeviceListResponse : public CDeviceInfoResponse {
 public:
  static constexpr LONG kRequestKind = 66;

  CDeviceListResponse(DWORD requestId, LONG status) : CDeviceInfoResponse(requestId, status, {}) {}
  // The records, and an entry for each of them in their order.
  CDeviceListResponse(DWORD requestId, LONG status, std::vector<CDeviceHandlerConnectionInfo> records)
      : CDeviceInfoResponse(requestId, status, std::move(records)) {
    for (const CDeviceHandlerConnectionInfo& record : m_records) m_devices.push_back(MakeDeviceListEntry(record));
  }
  std::vector<CDeviceListEntry> m_devices;
};
