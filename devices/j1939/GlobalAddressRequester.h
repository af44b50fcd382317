#pragma once
// One request for all address claims every 10 s, shared by every remote-device stack that is still
// looking for its device: the requester exists exactly while a handle on it exists. It sends
// through the control-box stack, and only while that stack holds an address.

#include <cstdint>
#include <memory>

#include "devices/j1939/J1939Heartbeat.h"

class CJ1939_ControlBoxHandlerStack;

class CGlobalAddressRequester final : public CJ1939HeartbeatClient {
 public:
  static constexpr uint32_t kInterval = 10000;  // ms

  CGlobalAddressRequester();
  ~CGlobalAddressRequester();
  CGlobalAddressRequester(const CGlobalAddressRequester&) = delete;
  CGlobalAddressRequester& operator=(const CGlobalAddressRequester&) = delete;

  void OnHeartbeat() override;
  // The next heartbeat asks at once.
  void Rearm() { m_dwLastRequestTick = 0; m_bAskedOnce = false; }

  using Handle = std::shared_ptr<CGlobalAddressRequester>;
  // The one requester, made with the first handle and deleted with the last.
  static Handle Acquire();
  static bool Exists();

 private:
  uint32_t m_dwLastRequestTick = 0;
  bool m_bAskedOnce = false;  // the tick may be near 0 after a wrap: ask once regardless
};
