#pragma once
// A threaded job that writes one byte buffer and reports the outcome, exactly once, to its
// notify object on the worker's thread.

#include <memory>

#include "SharedLib/threads/ThreadedJob.h"
#include "host/win/WinTypes.h"

enum EWriteStatus : LONG {
  eWritePending = 1,    // set by the submitter on its own notify object before it publishes
  eWriteSucceeded = 2,  // every byte was written (and, for a new file, the file is in place)
  eWriteFailed = 3,
};

class CWriteJob : public CThreadedJob {
 public:
  class CNotify {
   public:
    // Called on the worker's thread while the owner may read its state on another.
    virtual void SetWriteStatus(LONG status) = 0;

   protected:
    ~CNotify() = default;  // jobs never delete their notify object
  };

  // Copy modes.
  static constexpr LONG kAdoptBuffer = 0;  // the job takes the caller's buffer, made with new BYTE[]
  static constexpr LONG kCopyBuffer = 1;   // the job copies the bytes; the caller keeps its buffer

  // The notify object must outlive the job's run.
  CWriteJob(BYTE* data, DWORD size, CNotify* notify, LONG copyMode);
  ~CWriteJob() override;

 protected:
  void Report(bool succeeded) const;

  std::unique_ptr<BYTE[]> m_pData;
  DWORD m_dwSize;
  CNotify* m_pNotify;
  LONG m_lCopyMode;
};
