#pragma once
// Requests that the total-station handler and its radio handler carry out together: the
// total-station handler takes the first step and hands the second to the radio handler with a
// request update of value 2; the radio handler hands a manual restart's third step back with 3.

#include "devices/framework/Request.h"

namespace radio_request {
constexpr LONG kRadioSettings = 18;
constexpr LONG kManualRestart = 19;
constexpr LONG kPerformSecondStep = 2;
constexpr LONG kPerformThirdStep = 3;
constexpr DWORD kManualRestartTimeoutMs = 10000;
}  // namespace radio_request

// Kind 18: a new radio channel and network number.
class CRadioSettingsRequest : public CRequest {
 public:
  CRadioSettingsRequest(LONG target, DWORD timeoutMs, BYTE channel, BYTE networkNumber)
      : CRequest(radio_request::kRadioSettings, target, timeoutMs),
        m_bChannel(channel),
        m_bNetworkNumber(networkNumber) {}
  BYTE m_bChannel;
  BYTE m_bNetworkNumber;
};
