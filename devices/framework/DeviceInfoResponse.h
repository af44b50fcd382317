#pragma once
// The answer to request 67: the device handlers with their connection records.

#include <utility>
#include <vector>

#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"

class CDeviceInfoResponse : public CResponse {
 public:
  CDeviceInfoResponse(DWORD requestId, LONG status, std::vector<CDeviceHandlerConnectionInfo> records)
      : CResponse(requestId, status), m_records(std::move(records)) {}
  std::vector<CDeviceHandlerConnectionInfo> m_records;
};
