#pragma once
// CControlBoxHandler: the display's own J1939 node on the machine bus (port 0). It owns the
// control-box stack that claims address 246 with the display's NAME, sends the diagnostic
// messages the positioning and control parts publish, and broadcasts the UTC time every
// 10 000 ms (PGN 0xFFD6 to everyone: byte 0 = 1, bytes 1-4 the Unix seconds, bytes 5-6 the
// milliseconds, byte 7 = 0, least significant byte first). It runs on the I/O manager thread.

#include <functional>
#include <memory>
#include <string>

#include "devices/can/CANFrameRouter.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/RateLimiter.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"
#include "host/win/WinTypes.h"

class CJ1939DiagnosticMessage;

namespace kavren {

class CControlBoxHandler : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  static constexpr uint8_t kPreferredAddress = 246;
  static constexpr uint32_t kPgnTimeBroadcast = 0xFFD6;
  static constexpr DWORD kTimeBroadcastPeriodMs = 10000;
  static constexpr J1939_NAME kNameBase = 0xB000820011600000ULL;
  static constexpr int32_t kDeviceCode = 14;
  static constexpr const char* kProductName = "Quillo";

  // The UTC time now as a FILETIME; tests give their own.
  using CClock = std::function<FILETIME()>;

  // version: the program version text without the build number ("1.10"); serial: the control
  // box serial number text.
  CControlBoxHandler(std::shared_ptr<CCANFrameRouter> router, const std::string& version,
                     const CSoftwareVersionPair& versionRecord, const std::string& serial, CClock clock = {});
  ~CControlBoxHandler() override;

  // The NAME with the identity number from the digits of the serial text (low 21 bits).
  static J1939_NAME BuildName(const std::string& serial);
  static std::string BuildIdentification(const std::string& version, const std::string& serial);

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CJ1939DiagnosticMessage> payload) override;

  // Sends the time broadcast when 10 000 ms have passed since the last one (or construction).
  void SendTimeBroadcast(DWORD tick);

  const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& GetStack() const { return m_pStack; }
  const CDeviceHandlerConnectionInfo& GetConnectionInfo() const { return m_connectionInfo; }

 private:
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  CRateLimiter m_timeBroadcast;
  CDeviceHandlerConnectionInfo m_connectionInfo;
  CClock m_clock;
};

}  // namespace kavren
