#pragma once
// A request to the robotic total station's handler that names a file: kind 21 saves the
// instrument's scratchpad to the file, kind 20 loads the file into the instrument. The handler
// answers with a CResponse: 0 success, 1 failed, 4 or 39 instrument not ready, 40 the file could
// not be opened, 41 not read, 42 not written.

#include <string>

#include "devices/framework/Request.h"

class CRequestWithFilename : public CRequest {
 public:
  static constexpr LONG kLoadScratchPad = 20;
  static constexpr LONG kSaveScratchPad = 21;
  static constexpr DWORD kTimeoutMs = 10000;

  CRequestWithFilename(LONG type, std::string path) : CRequest(type, 0, kTimeoutMs), m_strPath(std::move(path)) {}

  const std::string m_strPath;  // the file's full path
};
