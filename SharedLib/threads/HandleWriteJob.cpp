#include "SharedLib/threads/HandleWriteJob.h"

#include "host/file/File.h"

CHandleWriteJob::CHandleWriteJob(HANDLE file, LONG offset, LONG fromStart, BYTE* data, DWORD size, CNotify* notify,
                                 LONG copyMode)
    : CWriteJob(data, size, notify, copyMode), m_hFile(file), m_lOffset(offset), m_lFromStart(fromStart) {}

void CHandleWriteJob::Run() const {
  DWORD written = 0;
  if (m_lFromStart) {
    Report(m_lOffset >= 0 && WriteFileAt(m_hFile, m_lOffset, m_pData.get(), m_dwSize, &written) && written == m_dwSize);
    return;
  }
  if (SetFilePointer(m_hFile, m_lOffset, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
    Report(false);
    return;
  }
  const bool ok = WriteFile(m_hFile, m_pData.get(), m_dwSize, &written, nullptr) && written == m_dwSize;
  Report(ok);
}
