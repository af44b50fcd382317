#pragma once
// Creates or replaces a named file with the buffer, through a safe file: the old content stays
// complete under the name until the new one has been written and put in its place.

#include <string>

#include "SharedLib/threads/WriteJob.h"

class CFileCreateJob : public CWriteJob {
 public:
  CFileCreateJob(std::string fileName, BYTE* data, DWORD size, CNotify* notify, LONG copyMode);

  // Succeeds only when every byte was written and the file took its name.
  void Run() const override;

 private:
  std::string m_strFileName;
};
