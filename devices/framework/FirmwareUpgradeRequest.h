#pragma once
// The request to upgrade one device's firmware from a file. The target's connection record names
// the device: its system device addresses the request, its preferred address is the address the
// upgrade talks to.

#include <string>

#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"

class CFirmwareUpgradeRequest : public CRequest {
 public:
  static constexpr LONG kType = 11;
  static constexpr DWORD kTimeoutMs = 10000;

  CFirmwareUpgradeRequest(std::string filePath, const CDeviceHandlerConnectionInfo& target, bool loadAsLoader)
      : CRequest(kType, 0, kTimeoutMs),
        m_strFilePath(std::move(filePath)),
        m_target(target),
        m_bLoadAsLoader(loadAsLoader) {}

  const std::string m_strFilePath;
  const CDeviceHandlerConnectionInfo m_target;
  const bool m_bLoadAsLoader;  // the file is a loader image
};
