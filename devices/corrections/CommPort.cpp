/*
 * Forwards the port calls to CQM_CommPort and turns its read and write results into a bool that is
 * true only for kDone.
 */
#include "devices/corrections/CommPort.h"

CCommPort::~CCommPort() { Close(); }

bool CCommPort::Open() { return CQM_CommPort::Open(m_strName, 0); }

bool CCommPort::Close() { return CQM_CommPort::Close(); }

bool CCommPort::Read(void* buffer, DWORD count, DWORD* read) {
  return CQM_CommPort::Read(buffer, count, read, true) == CQM_CommPort::kDone;
}

bool CCommPort::Write(const void* data, DWORD count, DWORD* written) {
  return CQM_CommPort::Write(data, count, written) == CQM_CommPort::kDone;
}
