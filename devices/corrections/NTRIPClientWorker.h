#pragma once
// CNTRIPClientWorker: the thread that would bring GNSS corrections from an NTRIP caster over the
// internet. The client itself is not part of this build: the thread runs, serves its messages and
// ends when told to; StartClient logs that no corrections come from a caster.

#include <string>

#include "SharedLib/threads/ThreadedModule.h"

class CNTRIPClientWorker : public CThreadedModule {
 public:
  explicit CNTRIPClientWorker(HANDLE startEvent = nullptr) : CThreadedModule(startEvent) {}
  ~CNTRIPClientWorker() override { EndThreadBeforeDestruction(); }

  std::string GetThreadName() const override { return "NTRIPClientWorker"; }
  DWORD GetThreadNumber() const override { return 37; }
  void ThreadBody() override;
  void StartClient();
  bool IsClientStarted() const { return m_bClientStarted; }

 private:
  bool m_bClientStarted = false;
};
