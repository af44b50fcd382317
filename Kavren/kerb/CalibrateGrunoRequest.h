#pragma once
// The tilt sensor's null calibration request (kind 45): the pitch and cross slope (radians) the
// sensor is to read in the machine's present attitude. The kerb-and-gutter sensor set answers it
// with a CCalibrateGrunoResponse.

#include "devices/framework/Request.h"

namespace kavren {

class CCalibrateGrunoRequest : public CRequest {
 public:
  static constexpr LONG kKind = 45;
  CCalibrateGrunoRequest(LONG target, double referencePitch, double referenceCrossSlope, DWORD timeoutMs = 10000)
      : CRequest(kKind, target, timeoutMs),
        m_dReferencePitch(referencePitch),
        m_dReferenceCrossSlope(referenceCrossSlope) {}
  const double m_dReferencePitch;
  const double m_dReferenceCrossSlope;
};

}  // namespace kavren
