/*
 * Packs the machine's speed and pitch into one four-byte CAN frame for the meter, refusing values
 * that its two 16-bit words cannot hold.
 */
#include "devices/handlers/OB587DeviceHandler.h"

#include <cmath>

#include "SharedLib/time/VirtualTick.h"

bool COB587DeviceHandler::SendSpeedAndPitch(double speed, double pitch) {
  if (!m_pStack || m_connectionInfo.m_nConnectionState == CDeviceHandlerConnectionInfo::eVersionNotAcceptable)
    return false;
  // Values that do not fit the frame's words (absent ones among them) are not sent.
  if (!std::isfinite(speed) || !std::isfinite(pitch) || std::fabs(speed) * 100 > 65535 ||
      std::fabs(pitch * 1800 / M_PI) > 32767)
    return false;
  // The sign is dropped, so reversing at 1.5 m/s also gives 150.
  const auto speedWord = static_cast<uint16_t>(std::lround(std::fabs(speed) * 100));
  // Tenths of a degree in two's complement: -2 degrees gives -20, or 0xFFEC, sent as 0xEC then
  // 0xFF.
  const auto pitchWord = static_cast<uint16_t>(static_cast<int16_t>(std::lround(pitch * 1800 / M_PI)));
  CCANFrame frame;
  frame.id = kSpeedAndPitchFrameId;
  frame.extended = 1;
  frame.length = 4;
  frame.time = GetCurrentTickCount();
  frame.data[0] = static_cast<uint8_t>(speedWord);
  frame.data[1] = static_cast<uint8_t>(speedWord >> 8);
  frame.data[2] = static_cast<uint8_t>(pitchWord);
  frame.data[3] = static_cast<uint8_t>(pitchWord >> 8);
  return m_pStack->TransmitFrame(frame);
}
