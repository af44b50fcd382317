#pragma once
// Writes the buffer at a position of a file that the submitter keeps open (the handle is not
// owned and stays open). An offset from the start is written in one positioned write, which
// leaves the file pointer alone; an offset from the end positions and writes in two steps, so
// the submitter must not move the handle's file pointer between publishing and completion.

#include "SharedLib/threads/WriteJob.h"

class CHandleWriteJob : public CWriteJob {
 public:
  // `fromStart` non-zero: the offset counts from the start of the file, zero: from its end.
  CHandleWriteJob(HANDLE file, LONG offset, LONG fromStart, BYTE* data, DWORD size, CNotify* notify, LONG copyMode);

  void Run() const override;

 private:
  HANDLE m_hFile;
  LONG m_lOffset;
  LONG m_lFromStart;
};
