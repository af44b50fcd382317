#pragma once
// Asks every J1939 sensor of the maker's Crelvane family on one channel for its software
// versions: once a second, while the channel has a J1939 stack, it broadcasts the proprietary-B
// versions request (PGN 0xFFCA, one byte 0x22) from that stack's address. The answers are decoded
// by the device handlers. Shared per channel through CRefCountedSingleton.

#include <memory>

#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/PolledTimer.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

class CJ1939_Stack;

namespace Crelvane {
constexpr uint32_t kProprietaryPgn = 0xFFCA;  // proprietary B: a broadcast
constexpr uint8_t kVersionsRequest = 0x22;
}  // namespace Crelvane

class CCrelvaneSWVersionRequester : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  static constexpr DWORD kIntervalMs = 1000;

  explicit CCrelvaneSWVersionRequester(CJ1939_Stack* const* stackSlot);
  ~CCrelvaneSWVersionRequester() override;
  CCrelvaneSWVersionRequester(const CCrelvaneSWVersionRequester&) = delete;
  CCrelvaneSWVersionRequester& operator=(const CCrelvaneSWVersionRequester&) = delete;

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> heartbeat) override;

 private:
  CJ1939_Stack* const* m_ppStack;
  CPolledTimer m_timer;
};
