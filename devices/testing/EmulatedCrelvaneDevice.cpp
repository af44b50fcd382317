/*
 * Plays the device's side of the display's J1939 traffic and steps it in time with the handler.
 * CCrelvaneDeviceBench::Run passes the display's frames to OnDisplayFrame, which queues its
 * replies through Send; Run then drains that queue with TakeOutgoing and feeds it to the handler's
 * bench. A claim or fault report that a test queues itself waits in the same queue until Run next
 * collects it.
 */
#include "devices/testing/EmulatedCrelvaneDevice.h"

#include <algorithm>

#include "devices/j1939/J1939Message.h"
#include "devices/testing/TestFrames.h"

namespace testing_can {

namespace {

constexpr uint32_t kProprietaryA = 0xEF00;
constexpr uint32_t kProprietaryB = 0xFFCA;
constexpr uint8_t kVersionsPoll = 0x22;
constexpr uint8_t kFriendRequest[2] = {0xDF, 0x50};
constexpr uint8_t kFriendReply = 0x49;

}  // namespace

CEmulatedCrelvaneDevice::CEmulatedCrelvaneDevice(uint8_t address, uint64_t name, uint8_t deviceId)
    : m_bAddress(address), m_name(name), m_bDeviceId(deviceId) {}

void CEmulatedCrelvaneDevice::Send(uint32_t id, const uint8_t* data, uint8_t length) {
  CCANFrame frame;
  frame.id = id;
  frame.length = length;
  std::copy_n(data, length, frame.data);
  m_vecOutgoing.push_back(frame);
}

std::vector<CCANFrame> CEmulatedCrelvaneDevice::TakeOutgoing() {
  std::vector<CCANFrame> frames;
  frames.swap(m_vecOutgoing);
  return frames;
}

void CEmulatedCrelvaneDevice::Claim() { m_vecOutgoing.push_back(MakeAddressClaimFrame(m_bAddress, m_name)); }

void CEmulatedCrelvaneDevice::Broadcast(uint32_t pgn, const uint8_t* data, uint8_t length) {
  Send(J1939::MakeIdentifier(6, pgn, 0xFF, m_bAddress), data, length);
}

void CEmulatedCrelvaneDevice::Broadcast(uint32_t pgn, std::initializer_list<uint8_t> bytes) {
  Broadcast(pgn, bytes.begin(), static_cast<uint8_t>(bytes.size()));
}

void CEmulatedCrelvaneDevice::SendFaultReport(uint8_t code) { Broadcast(0xFFCD, {code, 0xFF, m_bDeviceId}); }

void CEmulatedCrelvaneDevice::SendPCReady() { Broadcast(kProprietaryB, {0x48}); }

void CEmulatedCrelvaneDevice::OnDisplayFrame(const CCANFrame& frame) {
  if (m_bSilent || !frame.extended) return;
  const uint32_t pgn = J1939::PgnOf(frame.id);
  const uint8_t destination = J1939::DestinationOf(frame.id);
  if (pgn == J1939::kPgnRequest && (destination == m_bAddress || destination == 0xFF) && frame.length >= 3 &&
      J1939::ReadPgn(frame.data) == J1939::kPgnAddressClaimed) {
    Claim();
  } else if (pgn == kProprietaryB && frame.length >= 1 && frame.data[0] == kVersionsPoll) {
    // Counted before the answer switch is read, so a test can see that the poll arrived even when
    // the device is told not to answer. A silent device returns earlier and counts nothing.
    ++m_nVersionPolls;
    if (!m_bAnswersVersions) return;
    // Bit 6 marks the reference version as present and the low five bits hold its first number:
    // {3, 7} goes out as 0x43, 7 and an absent one as 0, 0.
    const uint8_t reference = m_bReferencePresent ? static_cast<uint8_t>(0x40 | (m_abReference[0] & 0x1F)) : 0;
    Broadcast(kProprietaryB, {0x21, m_bDeviceId, m_abApplication[0], m_abApplication[1], m_abLoader[0], m_abLoader[1],
                              reference, m_bReferencePresent ? m_abReference[1] : uint8_t(0)});
  } else if (pgn == kProprietaryA && destination == m_bAddress) {
    if (frame.length == 8 && frame.data[0] == kFriendRequest[0] && frame.data[1] == kFriendRequest[1]) {
      ++m_nFriendRequests;
      if (!m_bAnswersFriend) return;
      uint8_t reply[8] = {kFriendReply, m_bAddress, m_bDeviceId, 0, 0, 0, 0, 0};
      unsigned sum = 0;
      // The last byte is the sum of the first seven modulo 256: address 0x9C with device id 44
      // gives 73 + 156 + 44 = 273, sent as 0x11, or as 0x12 when a bad checksum is asked for.
      for (int i = 0; i < 7; ++i) sum += reply[i];
      reply[7] = static_cast<uint8_t>(sum + (m_bBadFriendChecksum ? 1 : 0));
      Broadcast(kProprietaryB, reply, 8);
      return;
    }
    OnCommand(frame);
  }
}

void CCrelvaneDeviceBench::Run(DWORD milliseconds) {
  // Time advances in whole epochs, so asking for 25 ms runs three of 10 ms.
  for (DWORD done = 0; done < milliseconds; done += CJ1939TestBench::kEpoch) {
    m_bench.Run(CJ1939TestBench::kEpoch);
    const std::vector<CCANFrame> sent = m_bench.TakeSent();
    m_vecSent.insert(m_vecSent.end(), sent.begin(), sent.end());
    for (CEmulatedCrelvaneDevice* device : m_vecDevices) {
      for (const CCANFrame& frame : sent) device->OnDisplayFrame(frame);
      device->Periodic(m_bench.m_bus.m_clock.Now());
    }
    // A second pass, so the handler's bench receives answers only after each device has heard this
    // epoch's frames and stepped.
    for (CEmulatedCrelvaneDevice* device : m_vecDevices) {
      for (const CCANFrame& frame : device->TakeOutgoing()) m_bench.Receive(frame);
    }
  }
}

std::vector<CCANFrame> CCrelvaneDeviceBench::TakeSentWithPgn(uint32_t pgn) {
  std::vector<CCANFrame> result;
  for (const CCANFrame& frame : m_vecSent) {
    if (J1939::PgnOf(frame.id) == pgn) result.push_back(frame);
  }
  // Empties the whole log, not just the matches: frames with other PGNs are gone after this call
  // too.
  m_vecSent.clear();
  return result;
}

}  // namespace testing_can
