#pragma once
// The requests of the benching, mast and calibration dialogs that the electric mast and laser
// receiver handlers take, and the mast's answer. Kinds by code:
//   11 firmware upgrade      25 raise to the top      26 lower to the bottom  27 return to bench
//   28 bottom calibration    29 linked calibration    30 bench transfer or linked adjustment
//   31 receiver address
//   32 vertical offset       33 the same, done at once 34 bench left          35 bench right
//   43 average               62 receiver vertical offset                      70 find the strike

#include "devices/framework/Request.h"

namespace LiftRequest {
constexpr LONG kRaise = 25;
constexpr LONG kLower = 26;
constexpr LONG kReturnToBench = 27;
constexpr LONG kBottomCalibration = 28;
constexpr LONG kLinkedCalibration = 29;
constexpr LONG kBenchTransfer = 30;
constexpr LONG kLaserReceiverAddress = 31;  // argument: function instance * 256 + address
constexpr LONG kVerticalOffset = 32;
constexpr LONG kVerticalOffsetAtOnce = 33;
constexpr LONG kBenchLeft = 34;
constexpr LONG kBenchRight = 35;
constexpr LONG kAverage = 43;  // argument: seconds
constexpr LONG kReceiverVerticalOffset = 62;
constexpr LONG kFindStrike = 70;
}  // namespace LiftRequest

// Mast answers beyond the shared statuses.
enum ELiftResponseStatus : LONG {
  eLiftCancelled = 2,
  eLiftBenchRefused = 33,  // a laser receiver's bench outside +-0.085 m
  eLiftOutOfMastRange = 17,
};

// The mast's answer: whether the mast stands at its bench set-point after the request.
class CEMResponse : public CResponse {
 public:
  CEMResponse(DWORD requestId, LONG status, bool benched) : CResponse(requestId, status), m_bBenched(benched) {}
  bool m_bBenched;
};

// A request for one or both sides.
class CSideSpecificRequest : public CRequest {
 public:
  CSideSpecificRequest(LONG type, LONG argument, DWORD timeoutMs, bool left, bool right)
      : CRequest(type, argument, timeoutMs), m_bLeft(left), m_bRight(right) {}
  bool IsForSide(int side) const { return side == 0 ? m_bLeft : m_bRight; }
  const bool m_bLeft;
  const bool m_bRight;
};

// A bench transfer: the height difference (metres) between the two sides.
class CBenchRequest : public CRequest {
 public:
  CBenchRequest(LONG type, double heightDifference, DWORD timeoutMs)
      : CRequest(type, 0, timeoutMs), m_dHeightDifference(heightDifference) {}
  const double m_dHeightDifference;
};

// The linked elevation adjustment grew by the increment (metres): the right mast moves so that
// the right side of the blade rises by it relative to the left (negative: lowers). It shares its
// kind with the bench transfer; the handler tells the two apart by their class.
class CLinkedEMAdjustmentRequest : public CRequest {
 public:
  static constexpr LONG kKind = LiftRequest::kBenchTransfer;
  static constexpr DWORD kTimeoutMs = 10000;
  explicit CLinkedEMAdjustmentRequest(double increment) : CRequest(kKind, 0, kTimeoutMs), m_dIncrement(increment) {}
  const double m_dIncrement;
};

// New laser lift vertical offsets (metres), one for each side: a mast or receiver takes the offset
// of its own side (0 left, 1 right). The one-offset form gives both sides the same.
class CVerticalOffsetRequest : public CRequest {
 public:
  CVerticalOffsetRequest(LONG type, double offset, DWORD timeoutMs)
      : CVerticalOffsetRequest(type, offset, offset, timeoutMs) {}
  CVerticalOffsetRequest(LONG type, double leftOffset, double rightOffset, DWORD timeoutMs)
      : CRequest(type, 0, timeoutMs), m_dOffset(leftOffset), m_dRightOffset(rightOffset) {}
  double GetOffset(int side) const { return side == 1 ? m_dRightOffset : m_dOffset; }
  const double m_dOffset;  // the left side's
  const double m_dRightOffset;
};

// Move a mast until its laser receiver reads the requested strike within the tolerance, turning
// back at the ends at most `reversals` times. Side 0 left, 1 right, 2 both.
class CFindStrikeRequest : public CRequest {
 public:
  CFindStrikeRequest(int side, double strike, double tolerance, int reversals, DWORD timeoutMs)
      : CRequest(LiftRequest::kFindStrike, 0, timeoutMs),
        m_nSide(side),
        m_dStrike(strike),
        m_dTolerance(tolerance),
        m_nReversals(reversals) {}
  const int m_nSide;
  const double m_dStrike;
  const double m_dTolerance;
  const int m_nReversals;
};
