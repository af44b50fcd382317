#pragma once
// CDeviceListResponse: the answer to the device-list request (request kind 66): one entry per
// device a handler serves, with the texts its handler reports. Published as a CResponse.

#include <string>
#include <vector>

#include "devices/framework/Request.h"

struct CDeviceListEntry {
  std::string m_strName;
  bool m_bRequired = false;  // the machine needs the device
  bool m_bPresent = false;   // an optional device that answered
  std::string m_strStatus;
  std::string m_strApplicationFirmware;
  std::string m_strLoaderFirmware;
};

class CDeviceListResponse : public CResponse {
 public:
  static constexpr LONG kRequestKind = 66;

  CDeviceListResponse(DWORD requestId, LONG status) : CResponse(requestId, status) {}
  std::vector<CDeviceListEntry> m_devices;
};
