#pragma once
// A file whose write opens go through a CFileLock: everything written lands in the working file
// and reaches the target name only when the file is closed, so a file under its own name is
// always complete. A write that failed, or a file that could not be made durable, is never
// committed: the target keeps its old content.

#include <memory>

#include "SharedLib/file/FileCE.h"
#include "SharedLib/file/FileLock.h"

class CSafeFile : public CFileCE {
 public:
  explicit CSafeFile(UINT bufferSize) : CFileCE(bufferSize) {}
  ~CSafeFile() override;

  // Read-write is refused. With create or write, the working file is opened in place of the
  // target (lock flags as for CFileLock); for reading, the target itself.
  virtual bool OpenSafely(const char* fileName, UINT openFlags, unsigned lockFlags = 0);

  // Closes the file and puts the new content under the target's name; false, with the target
  // left as it was, when the open or a write failed or the data could not be made durable.
  bool Close() override;

 private:
  std::unique_ptr<CFileLock> m_pLock;
};
