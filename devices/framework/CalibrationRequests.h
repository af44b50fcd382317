#pragma once
// Requests of the excavator's sensor calibration screens to the body and arm angle sensors'
// handlers: the KV83 pitch sensor's two-position calibration (kind 6) and the arm angle sensor's
// new device id (kind 4). Both carry the usual 10000 ms time-out and are answered by a CResponse
// with the request's id.

#include "devices/framework/Request.h"

// The KV83 handler averages each position for at least 3 s and refuses one whose standard
// deviation exceeds the request's limit (radians); it answers 13 after the first position, and
// after update 2 the second position's result (0 calibrated). Update 0 cancels it (answer 2).
class CCANCalibrateKV83Request : public CRequest {
 public:
  static constexpr LONG kKind = 6;
  static constexpr LONG kFirstPositionTaken = 13;
  static constexpr LONG kTakeSecondPosition = 2;

  explicit CCANCalibrateKV83Request(double largestDeviation)
      : CRequest(kKind, 0, 10000), m_dLargestDeviation(largestDeviation) {}
  const double m_dLargestDeviation;
};

// Writes a device id into the one arm angle sensor connected: 32 boom, 96 VA boom, 64 stick, 128
// bucket, 320 tilt bucket. Answered 0 when the sensor took it.
class CCANKV655SetDeviceIDRequest : public CRequest {
 public:
  static constexpr LONG kKind = 4;

  explicit CCANKV655SetDeviceIDRequest(int deviceId) : CRequest(kKind, 0, 10000), m_nDeviceId(deviceId) {}
  const int m_nDeviceId;
  const int m_nFlag = 1;
};
