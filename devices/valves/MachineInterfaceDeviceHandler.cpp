/*
 * Adds the machine-interface work to the valve module base: following a K7W3 controller and
 * broadcasting two kinds of frame. The base constructor takes the channel list, and a derived
 * constructor then calls FollowK7W3Controller if its kind needs it, so every later use of
 * m_pIdentification checks for null. Both senders check the active flag first, pack their values
 * into bytes and return the stack's own result.
 */
#include "devices/valves/MachineInterfaceDeviceHandler.h"

#include <cmath>

#include "devices/j1939/J1939Message.h"

// The stack is kept as a plain pointer and not owned, so it must outlive the handler.
CMachineInterfaceDeviceHandler::CMachineInterfaceDeviceHandler(CJ1939_ControlBoxHandlerStack& stack,
                                                               const std::string& name, int systemDevice,
                                                               int requirement, bool demonstration,
                                                               bool forceInterlockToAuto, CChannelList channels,
                                                               CGearCallback gear, CDetectedTypeCallback detectedType)
    : CValveModuleDeviceHandler(CDeviceHandlerConnectionInfo(systemDevice, CSoftwareVersionPair{},
                                                             CDeviceHandlerConnectionInfo::kNoPreferredAddress, name,
                                                             requirement, demonstration, 1),
                                std::move(channels)),
      m_pStack(&stack),
      m_bForceInterlockToAuto(forceInterlockToAuto),
      m_gear(std::move(gear)),
      m_detectedType(std::move(detectedType)) {}

CMachineInterfaceDeviceHandler::~CMachineInterfaceDeviceHandler() = default;

// Expectation 2 counts as required here and in SetExpectation; the two tests must stay alike, or a
// later level change would disagree with the start.
void CMachineInterfaceDeviceHandler::FollowK7W3Controller(uint8_t function) {
  m_pIdentification =
      std::make_unique<CK7W3Identification>(*m_pStack, GetName(), function, m_connectionInfo.m_nExpectation == 2);
}

void CMachineInterfaceDeviceHandler::SetExpectation(int level) {
  CValveModuleDeviceHandler::SetExpectation(level);
  if (m_pIdentification) m_pIdentification->SetRequired(level == 2);
}

// The base goes first, so expired valve drives are stopped before the identification gets the same
// tick.
void CMachineInterfaceDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  CValveModuleDeviceHandler::DoPeriodicProcessing(tick);
  if (m_pIdentification) m_pIdentification->DoPeriodicProcessing(tick);
}

bool CMachineInterfaceDeviceHandler::SendIndication(int w, int x, int y, int z) {
  if (!m_bActive) return false;
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kIndicationPgn, J1939::kGlobalAddress);
  // Masking keeps an oversized value out of its neighbour's bits: w=1, x=2, y=3 gives 1 | 8 | 48 =
  // 0x39.
  message.AppendByte(static_cast<uint8_t>((w & 3) | (x & 3) << 2 | (y & 3) << 4));
  message.AppendByte(static_cast<uint8_t>(z));
  return m_pStack->SendMessage(message);
}

bool CK7W3CrelvaneCANDeviceHandler::SendDesignData(double elevation, double mainfall, double crossSlope, BYTE echo) {
  if (!IsActive()) return false;
  constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
  // The offset makes negative elevations unsigned: -8388.608 m becomes 0 and the largest field
  // value, 0xFFFFFF, stands for 8388.607 m.
  const double z = std::round((elevation + 8388.608) * 1000);
  const double pitch = std::round((mainfall * kDegreesPerRadian + 131.072) / 0.004);
  const double slope = std::round((crossSlope * kDegreesPerRadian + 131.072) / 0.004);
  // Checked on the rounded doubles, before the casts, because converting NaN or an out-of-range
  // double to an integer is undefined. A slope of 3 radians is about 171.9 degrees and gives some
  // 75740, above 0xFFFF, so the whole frame is refused.
  auto fits = [](double value, double limit) { return std::isfinite(value) && value >= 0 && value <= limit; };
  if (!fits(z, 0xFFFFFF) || !fits(pitch, 0xFFFF) || !fits(slope, 0xFFFF)) return false;
  const auto zWord = static_cast<uint32_t>(z);
  const auto pitchWord = static_cast<uint16_t>(pitch);
  const auto slopeWord = static_cast<uint16_t>(slope);
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kDesignDataPgn, J1939::kGlobalAddress);
  message.AppendByte(echo);
  message.AppendByte(static_cast<uint8_t>(zWord));
  message.AppendByte(static_cast<uint8_t>(zWord >> 8));
  message.AppendByte(static_cast<uint8_t>(zWord >> 16));
  message.AppendByte(static_cast<uint8_t>(pitchWord));
  message.AppendByte(static_cast<uint8_t>(pitchWord >> 8));
  message.AppendByte(static_cast<uint8_t>(slopeWord));
  message.AppendByte(static_cast<uint8_t>(slopeWord >> 8));
  return m_pStack->SendMessage(message);
}
