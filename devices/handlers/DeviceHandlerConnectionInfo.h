#pragma once
// The connection record every device handler publishes on each change: what the device is, whether
// it answers, whether it is expected and required, and its software version.

#include <cstdint>
#include <string>

#include "host/win/WinTypes.h"

// A software version; a part of -1 is not known.
struct CSoftwareVersion {
  int32_t m_nMajor = -1;
  int32_t m_nMinor = -1;
  int32_t m_nBuild = -1;
  int32_t m_nRevision = -1;

  bool IsKnown() const { return m_nMajor >= 0; }
  bool operator==(const CSoftwareVersion&) const = default;
};

class CDeviceHandlerConnectionInfo {
 public:
  // 0 not responding, 1 responding with acceptable versions, 2 configuration failed,
  // 3 connected, 4 incompatible firmware.
  enum EConnectionState : int32_t { eNotResponding = 0, eResponding = 1, eConfigFailed = 2, eConnected = 3, eIncompatible = 4 };

  // True when no device is expected or a connection state has been set.
  bool IsStateSet() const { return m_nExpectation == 0 || m_bStateSet; }
  void SetConnectionState(int32_t state);
  // Kept unless the version lock is set.
  void SetSoftwareVersion(const CSoftwareVersion& version);
  // The reported version lies within the required range (an unknown bound does not limit).
  bool IsSoftwareVersionAcceptable() const;

  int32_t m_nUniqueIdKind = 95;  // 95 = not known
  int32_t m_nConnectionState = 0;
  bool m_bStateSet = false;
  int32_t m_nExpectation = 0;   // non-zero when the device is expected
  int32_t m_nRequirement = 0;   // 2 = required
  int32_t m_nDeviceTypeCode = 0;  // the receiver model of GNSS receivers
  BYTE m_bStatusFlag1 = 0;
  BYTE m_bStatusFlag2 = 0;
  BYTE m_bFlagByte = 0;      // GNSS receivers: bit 2
  DWORD m_dwFlagWord = 0;    // GNSS receivers: bits 4 and 5
  bool m_bConflict = false;
  bool m_bFirmwareMismatch = false;
  bool m_bVersionLock = false;
  CSoftwareVersion m_softwareVersion;
  CSoftwareVersion m_minimumVersion;
  CSoftwareVersion m_maximumVersion;
  std::string m_strStatusText;
  std::string m_strDeviceName;
};
