#pragma once
// One status report of a GNSS receiver: the four values of its two status messages. The receiver
// handler fills it; the application's interpreter (GNSSReceiverMachineFacts.h) or the receiver
// status decoder (ReceiverStatusDecoder.h) reads it.

#include <cstdint>

struct CGPSReceiverStatus {
  uint16_t m_wStatusFlags = 0;  // value A
  uint8_t m_bRebootReason = 0;  // value B
  uint32_t m_dwCrashCode = 0;   // value C
  uint8_t m_bOtherCode = 0;     // value D
};
