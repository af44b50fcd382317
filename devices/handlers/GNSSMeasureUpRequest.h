#pragma once
// Request 1: puts the GNSS receivers into static measure-up (mode 0) or back to kinematic
// (mode 1). Going static, a receiver may take other function-instance bits, so that it answers
// under another identity while it stands still; going back restores its own.

#include "devices/framework/Request.h"

class CGNSSMeasureUpRequest : public CRequest {
 public:
  static constexpr LONG kType = 1;
  enum EMode : LONG { eStatic = 0, eKinematic = 1 };

  CGNSSMeasureUpRequest(EMode mode, unsigned functionInstanceBits, bool changeBits, DWORD timeoutMs = 10000)
      : CRequest(kType, mode, timeoutMs),
        m_eMode(mode),
        m_uFunctionInstanceBits(functionInstanceBits),
        m_bChangeBits(changeBits) {}

  const EMode m_eMode;
  const unsigned m_uFunctionInstanceBits;
  const bool m_bChangeBits;  // the master takes the bits only when set
};
