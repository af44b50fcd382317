#include "SharedLib/comm/CommPort.h"

#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>

#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"

namespace {

struct ErrorName {
  DWORD flag;
  const char* name;
};
// In the order the trace names them.
constexpr ErrorName kErrorNames[] = {
    {CE_RXOVER, "CE_RXOVER "}, {CE_OVERRUN, "CE_OVERRUN "}, {CE_RXPARITY, "CE_RXPARITY "}, {CE_FRAME, "CE_FRAME "},
    {CE_BREAK, "CE_BREAK "},   {CE_TXFULL, "CE_TXFULL "},   {CE_MODE, "CE_MODE "},         {CE_IOE, "CE_IOE "}};

}  // namespace

unsigned ParseCommPortNumber(const std::string& portName) {
  for (size_t i = 0; i + 3 <= portName.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(portName[i])) != 'C' ||
        std::toupper(static_cast<unsigned char>(portName[i + 1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(portName[i + 2])) != 'M')
      continue;
    unsigned number = 0;
    size_t j = i + 3;
    for (; j < portName.size() && std::isdigit(static_cast<unsigned char>(portName[j])) && number < 100000; ++j)
      number = number * 10 + static_cast<unsigned>(portName[j] - '0');
    if (j > i + 3) return number;
  }
  return 0;
}

CQM_CommPort::~CQM_CommPort() {
  const HANDLE port = m_hPort.exchange(INVALID_HANDLE_VALUE);
  if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
}

bool CQM_CommPort::Open(unsigned portNumber, DWORD fileFlags) {
  char name[32];
  std::snprintf(name, sizeof name, "COM%u:", portNumber);
  return Open(std::string(name), fileFlags);
}

bool CQM_CommPort::Open(const std::string& portName, DWORD fileFlags) {
  if (IsOpen()) return false;
  HANDLE port =
      CreateFile(portName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, fileFlags, nullptr);
  if (port == INVALID_HANDLE_VALUE) return false;
  if (!SetCommMask(port, EV_ERR)) {
    CloseHandle(port);
    return false;
  }
  m_uPortNumber = ParseCommPortNumber(portName);
  m_hPort = port;
  return true;
}

bool CQM_CommPort::Close() {
  const HANDLE port = m_hPort.exchange(INVALID_HANDLE_VALUE);
  if (port == INVALID_HANDLE_VALUE) return false;
  m_uPortNumber = 0;
  CloseHandle(port);
  return true;
}

int CQM_CommPort::Write(const void* buffer, DWORD count, DWORD* written) {
  DWORD done = 0;
  if (written) *written = 0;
  const HANDLE port = GetHandle();
  if (port == INVALID_HANDLE_VALUE || !WriteFile(port, buffer, count, &done, nullptr)) return kError;
  if (written) *written = done;
  return done < count ? kShortWrite : kDone;
}

int CQM_CommPort::Read(void* buffer, DWORD count, DWORD* read, bool checkErrors) {
  if (read) *read = 0;
  const HANDLE port = GetHandle();
  if (port == INVALID_HANDLE_VALUE) return kError;
  if (checkErrors) CheckErrors(nullptr, nullptr, true);
  DWORD done = 0;
  const BOOL ok = ReadFile(port, buffer, count, &done, nullptr);
  if (read) *read = done;
  return ok ? kDone : kError;
}

bool CQM_CommPort::CheckErrors(DWORD* errors, COMSTAT* status, bool trace) {
  const HANDLE port = GetHandle();
  if (port == INVALID_HANDLE_VALUE) return false;
  DWORD flags = 0;
  COMSTAT stat{};
  const bool ok = ClearCommError(port, &flags, &stat) != FALSE;
  if (errors) *errors = flags;
  if (status) *status = stat;
  if (ok && trace && flags != 0) {
    char line[256];
    int length = std::snprintf(line, sizeof line, "COM%u: Error(s) on read: ", GetPortNumber());
    for (const ErrorName& e : kErrorNames)
      if (flags & e.flag) length += std::snprintf(line + length, sizeof line - length, "%s", e.name);
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "%s", line);
  }
  return ok;
}

bool CQM_CommPort::WaitEvent(DWORD* mask) {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && WaitCommEvent(port, mask, nullptr);
}
bool CQM_CommPort::Purge(DWORD flags) {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && PurgeComm(port, flags);
}
bool CQM_CommPort::Flush() {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && FlushFileBuffers(port);
}
bool CQM_CommPort::SetEventMask(DWORD mask) {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && SetCommMask(port, mask);
}
bool CQM_CommPort::SetState(const DCB& settings) {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && SetCommState(port, &settings);
}
bool CQM_CommPort::GetState(DCB* settings) {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && GetCommState(port, settings);
}
bool CQM_CommPort::SetTimeouts(const COMMTIMEOUTS& timeouts) {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && SetCommTimeouts(port, &timeouts);
}
bool CQM_CommPort::GetTimeouts(COMMTIMEOUTS* timeouts) {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && GetCommTimeouts(port, timeouts);
}
bool CQM_CommPort::SetBufferSizes(DWORD input, DWORD output) {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && SetupComm(port, input, output);
}
bool CQM_CommPort::SetBreak() {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && SetCommBreak(port);
}
bool CQM_CommPort::ClearBreak() {
  const HANDLE port = GetHandle();
  return port != INVALID_HANDLE_VALUE && ClearCommBreak(port);
}

bool FirstReportOfMissingPort(const std::string& user) {
  static std::mutex lock;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> guard(lock);
  return reported.insert(user).second;
}
