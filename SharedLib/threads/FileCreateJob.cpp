#include "SharedLib/threads/FileCreateJob.h"

#include "SharedLib/file/SafeFile.h"

namespace {
constexpr UINT kSafeFileBufferSize = 4096;
}  // namespace

CFileCreateJob::CFileCreateJob(std::string fileName, BYTE* data, DWORD size, CNotify* notify, LONG copyMode)
    : CWriteJob(data, size, notify, copyMode), m_strFileName(std::move(fileName)) {}

void CFileCreateJob::Run() const {
  CSafeFile file(kSafeFileBufferSize);
  file.OpenSafely(m_strFileName.c_str(), CFileCE::modeCreate | CFileCE::modeWrite);
  // Through the file, so a failed write marks it failed and the close does not commit it.
  bool ok = file.IsOpen() && file.Write(m_pData.get(), m_dwSize);
  // Reported after the close: the close is what puts the new content under the file's name, so
  // a write whose file never got there has failed.
  if (!file.Close()) ok = false;
  Report(ok);
}
