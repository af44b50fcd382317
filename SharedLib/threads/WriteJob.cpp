#include "SharedLib/threads/WriteJob.h"

#include <cstring>

CWriteJob::CWriteJob(BYTE* data, DWORD size, CNotify* notify, LONG copyMode)
    : m_dwSize(size), m_pNotify(notify), m_lCopyMode(copyMode) {
  if (copyMode == kCopyBuffer) {
    m_pData.reset(new BYTE[size ? size : 1]);
    if (size && data) std::memcpy(m_pData.get(), data, size);
  } else {
    m_pData.reset(data);
  }
}

CWriteJob::~CWriteJob() = default;

void CWriteJob::Report(bool succeeded) const {
  if (m_pNotify) m_pNotify->SetWriteStatus(succeeded ? eWriteSucceeded : eWriteFailed);
}
