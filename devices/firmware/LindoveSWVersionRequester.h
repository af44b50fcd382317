#pragma once
// Asks every raw-CAN device of the maker's Lindove family on one channel for its software
// versions: on each I/O manager heartbeat, when the channel has a J1939 stack and more than 999 ms
// have passed since the last request, it sends the raw versions request through that stack. The
// answers are decoded by the device handlers. Shared per channel through CRefCountedSingleton.

#include <memory>

#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"

class CJ1939_Stack;

namespace Lindove {
constexpr uint32_t kVersionsId = 0x1555555B;  // request (0x22) and answer (0x21) share it
constexpr uint8_t kVersionsRequest = 0x22;
constexpr uint8_t kVersionsAnswer = 0x21;
}  // namespace Lindove

class CLindoveSWVersionRequester : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  static constexpr DWORD kLeastGapMs = 999;  // a request goes out when more than this has passed

  explicit CLindoveSWVersionRequester(CJ1939_Stack* const* stackSlot);
  ~CLindoveSWVersionRequester() override;
  CLindoveSWVersionRequester(const CLindoveSWVersionRequester&) = delete;
  CLindoveSWVersionRequester& operator=(const CLindoveSWVersionRequester&) = delete;

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> heartbeat) override;

 private:
  CJ1939_Stack* const* m_ppStack;
  DWORD m_dwLastRequest = 0;
};
