#pragma once
// Request 62: the operator moved the laser lift vertical offsets. It carries the left (first)
// and right (second) offsets in metres; each laser receiver on a mast takes the offset of its own
// side.

#include "devices/framework/Request.h"

class CReceiverVerticalOffsetRequest : public CRequest {
 public:
  static constexpr LONG kType = 62;

  CReceiverVerticalOffsetRequest(double firstOffset, double secondOffset, DWORD timeoutMs = 10000)
      : CRequest(kType, 0, timeoutMs), m_dFirstOffset(firstOffset), m_dSecondOffset(secondOffset) {}
  double m_dFirstOffset;
  double m_dSecondOffset;
};
