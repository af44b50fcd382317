#pragma once
// The valve tune's request to the dozer's blade control manager (kind 69): which valves to tune
// (mode bits 4 lift, 1 tilt), whether a QJ655 mast carries the receiver, and for each side the
// low and high strikes recorded on the tune wizard's pages. The manager answers with progress
// (status 13, a CCANProgressResponse carrying the percentage) and ends the run with 0
// (completed), 1 (failed) or 2 (cancelled); update 0 asks it to stop.

#include "SharedLib/ui/dialogs/AutoTuneWindows.h"
#include "devices/framework/Request.h"

class CAutoTuneRequest : public CRequest {
 public:
  static constexpr LONG kKind = 69;
  static constexpr DWORD kTimeoutMs = 10000;
  // The response status of a progress report.
  static constexpr LONG kProgress = 13;
  using CRange = CTuneRange;

  explicit CAutoTuneRequest(bool qj655) : CRequest(kKind, 0, kTimeoutMs), m_bQJ655(qj655) {}

  const bool m_bQJ655;
  CRange m_left;
  CRange m_right;
  int m_nValveModeBits = 0;
};
