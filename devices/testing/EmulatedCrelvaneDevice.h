#pragma once
// A device of the maker's Crelvane family on a test's J1939 bus, as its handler sees it: it claims
// its address with its NAME, answers the request for address claim, the broadcast software-version
// poll (with its device info: id, application, loader and an optional reference version) and,
// when told to, the friend request; it can report faults, announce PC ready and fall silent. The
// concrete emulated devices add their broadcasts and commands.
//
// CCrelvaneDeviceBench joins them to the handler: each 10 ms epoch runs the handler's bench, hands
// every frame the display sent to each device and puts each device's answers on the bus.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace testing_can {

class CEmulatedCrelvaneDevice {
 public:
  CEmulatedCrelvaneDevice(uint8_t address, uint64_t name, uint8_t deviceId);
  virtual ~CEmulatedCrelvaneDevice() = default;

  // Every frame the display sent; answers go out through Send.
  void OnDisplayFrame(const CCANFrame& frame);
  // Once an epoch, after the frames.
  virtual void Periodic(DWORD now) { (void)now; }
  std::vector<CCANFrame> TakeOutgoing();

  void Claim();
  void SendFaultReport(uint8_t code);
  void SendPCReady();
  // A proprietary-B or other broadcast PDU2 message of this device (PGN >= 0xF000).
  void Broadcast(uint32_t pgn, std::initializer_list<uint8_t> bytes);
  void Broadcast(uint32_t pgn, const uint8_t* data, uint8_t length);

  uint8_t m_bAddress;
  uint64_t m_name;
  uint8_t m_bDeviceId;
  uint8_t m_abApplication[2] = {1, 50};
  uint8_t m_abLoader[2] = {1, 0};
  bool m_bReferencePresent = false;
  uint8_t m_abReference[2] = {0, 0};
  bool m_bSilent = false;
  bool m_bAnswersVersions = true;
  bool m_bAnswersFriend = true;
  bool m_bBadFriendChecksum = false;
  int m_nFriendRequests = 0;
  int m_nVersionPolls = 0;

 protected:
  // A proprietary-A command to this device (the bytes after the header); not for the friend
  // request.
  virtual void OnCommand(const CCANFrame& frame) { (void)frame; }
  void Send(uint32_t id, const uint8_t* data, uint8_t length);

 private:
  std::vector<CCANFrame> m_vecOutgoing;
};

class CCrelvaneDeviceBench {
 public:
  void Add(CEmulatedCrelvaneDevice& device) { m_vecDevices.push_back(&device); }
  // Epochs of 10 ms; every frame the display sent is kept in m_vecSent as well.
  void Run(DWORD milliseconds);
  // Frames the display sent since the last take, with this PGN.
  std::vector<CCANFrame> TakeSentWithPgn(uint32_t pgn);

  CJ1939DeviceHandlerTestBench m_bench;
  std::vector<CEmulatedCrelvaneDevice*> m_vecDevices;
  std::vector<CCANFrame> m_vecSent;
};

}  // namespace testing_can
