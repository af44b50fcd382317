#pragma once
// The requests the paver sensor set takes from the bench and calibration dialogs, and the
// calibration's answer.
//
// 47 and 48: the 3D bench, with the height of the bench point the target stands over.
// 45: the mast-lean calibration of one mast's tilt sensor (kind 72 left, 73 right), with the two
// lean angles (back, in; radians) the mast is known to stand at.
// 70: whether positioning is ready (0) or not (1).

#include "devices/framework/Request.h"

namespace kavren {

enum EPaverRequestKind : LONG {
  eMastLeanCalibrationRequest = 45,
  e3DBenchRequest = 47,
  e3DBenchRequestAlternative = 48,
  ePositioningReadyRequest = 70,
};

enum EPaverBenchResult : LONG {
  eBenchSucceeded = 0,
  eBenchFailed = 1,
  eBenchCancelled = 2,
  eBenchNotAccurate = 29,
  eBenchNoSamples = 30,
};

class CPaver3DBenchRequest : public CRequest {
 public:
  CPaver3DBenchRequest(double benchPointHeight, DWORD timeoutMs = 10000, LONG kind = e3DBenchRequest)
      : CRequest(kind, 0, timeoutMs), m_dBenchPointHeight(benchPointHeight) {}
  const double m_dBenchPointHeight;
};

class CMastLeanCalibrationRequest : public CRequest {
 public:
  CMastLeanCalibrationRequest(int sensorKind, double firstReference, double secondReference, DWORD timeoutMs = 60000)
      : CRequest(eMastLeanCalibrationRequest, sensorKind, timeoutMs),
        m_dFirstReference(firstReference),
        m_dSecondReference(secondReference) {}
  int GetSensorKind() const { return static_cast<int>(GetArgument()); }
  const double m_dFirstReference;
  const double m_dSecondReference;
};

// Status 0 with both offsets; 1 (no mean) or 2 (aborted, cancelled) with absent values.
class CMastLeanCalibrationResponse : public CResponse {
 public:
  CMastLeanCalibrationResponse(DWORD requestId, LONG status, double first, double second)
      : CResponse(requestId, status), m_dFirstOffset(first), m_dSecondOffset(second) {}
  double m_dFirstOffset;
  double m_dSecondOffset;
};

}  // namespace kavren
