#pragma once
// A response that carries a text: a device's diagnostic line, or the text a receiver sent back.

#include <string>

#include "devices/framework/Request.h"

class CStringDiagnosticResponse : public CResponse {
 public:
  CStringDiagnosticResponse(DWORD requestId, LONG status, std::string text)
      : CResponse(requestId, status), m_strText(std::move(text)) {}
  std::string m_strText;
};
