#pragma once
// The machine-stop test of the configuration menu: the dialog publishes a CRequest of kind
// kMachineStopTestRequest; the kerb-and-gutter machine's emergency stop trigger takes it, stops
// the machine as it would for lost guidance, and answers with a CMachineStopTestResponse saying
// how it stopped it. No answer within the request's time-out (status 4) means no trigger runs:
// the machine is not stopped.

#include "devices/framework/Request.h"

constexpr LONG kMachineStopTestRequest = 410;
constexpr DWORD kMachineStopTestTimeoutMs = 1000;

class CMachineStopTestResponse : public CResponse {
 public:
  // stopOutput: the machine-stop output was set (the travel circuit is disabled); otherwise the
  // machine has no such output and the valve drives are held at zero instead.
  CMachineStopTestResponse(DWORD requestId, bool stopOutput) : CResponse(requestId, 0), m_bStopOutput(stopOutput) {}
  bool m_bStopOutput;
};
