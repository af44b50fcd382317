#include "devices/framework/J1939ErrorHandler.h"

#include <cstdio>

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "host/mfc/String.h"

namespace {

uint8_t ByteAt(const CJ1939Message& message, uint32_t index) {
  return index < message.GetLength() ? message.GetData()[index] : 0;
}

std::string Hex(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

bool CJ1939ErrorHandler::IsFaultMessage(const CJ1939Message& message) {
  if (message.GetPGN() != kPgnFaultReport || message.GetLength() != 3) return false;
  const uint8_t kind = ByteAt(message, 1);
  return (kind == 0x80 || kind == 0x40) && ByteAt(message, 2) == m_dwDeviceId;
}

CDeviceError CJ1939ErrorHandler::DescribeFault(const CJ1939Message& message) {
  const uint8_t code = ByteAt(message, 0) & 0x7F;
  CString text(LoadResourceString(m_uTextResourceId));
  text.Replace("%1", m_strDeviceName.c_str());
  text.Replace("%2", Hex(code).c_str());
  text.Replace("%3", Hex(ByteAt(message, 1)).c_str());
  return CDeviceError(m_dwDeviceId, eTraceInfo, text.str(), code);
}

bool CJ1939ErrorHandler::ProcessMessage(const CJ1939Message& message) {
  if (!IsFaultMessage(message)) return false;
  const CDeviceError error = DescribeFault(message);
  if (error.m_lLevel != eTraceInfo) PublishDeviceError(error);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), error.m_lLevel}, "%s: reported fault code: %d; %s",
                      m_strDeviceName.c_str(), error.m_bFaultCode, error.m_strText.c_str());
  return true;
}
