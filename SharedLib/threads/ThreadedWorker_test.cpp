/*
 * Checks the worker's ordering and draining, then the two kinds of write job. The worker tests use
 * jobs that log their number and thread, with a gate to hold the queue back while a stop is
 * requested. The write tests call Run() directly on the test's thread, so no worker is involved,
 * and compare the reported status with what the file on the host then holds.
 */
#include "SharedLib/threads/ThreadedWorker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "SharedLib/testing/TestModule.h"
#include "SharedLib/threads/FileCreateJob.h"
#include "SharedLib/threads/HandleWriteJob.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/File.h"
#include "host/file/testing/TempRoot.h"

namespace {

// Records the order in which jobs ran and on which thread.
struct JobLog {
  std::mutex lock;
  std::vector<int> order;
  std::vector<DWORD> threads;
};

class COrderJob : public CThreadedJob {
 public:
  COrderJob(JobLog* log, int number, const CTestEvent* gate = nullptr) : m_pLog(log), m_number(number), m_pGate(gate) {}
  void Run() const override {
    // The wait comes before the lock, so a held job does not block access to the log.
    if (m_pGate) m_pGate->Wait(INFINITE);
    std::lock_guard<std::mutex> guard(m_pLog->lock);
    m_pLog->order.push_back(m_number);
    m_pLog->threads.push_back(GetCurrentThreadId());
  }

 private:
  JobLog* m_pLog;
  int m_number;
  const CTestEvent* m_pGate;
};

// Starts as pending, so a job that never reports is told apart from one that failed; the call
// count shows a status reported twice.
class CStatus : public CWriteJob::CNotify {
 public:
  void SetWriteStatus(LONG status) override {
    m_status = status;
    ++m_calls;
  }
  std::atomic<LONG> m_status{eWritePending};
  std::atomic<int> m_calls{0};
};

// The copy has no terminating zero, so the length must be passed separately. The caller owns the
// array until a job adopts it with kAdoptBuffer.
BYTE* Bytes(const char* text) {
  auto* bytes = new BYTE[std::strlen(text)];
  std::memcpy(bytes, text, std::strlen(text));
  return bytes;
}

class WriteJobTest : public host::testing::CTempRootTest {
 protected:
  HANDLE Open(const char* name) {
    return CreateFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  }
};

}  // namespace

TEST(ThreadedWorker, RunsJobsInOrderOnItsThreadAndDrainsTheQueueWhenStopped) {
  CDrivenTickClock clock;
  CModuleLists lists;
  auto worker = std::make_shared<CThreadedWorker>(lists.GetStartEvent());
  EXPECT_EQ(worker->GetThreadName(), "ThreadedWorker");
  EXPECT_EQ(worker->GetThreadNumber(), 23u);
  ASSERT_TRUE(lists.AddModule(worker, CModuleLists::kNormalModules));
  lists.StartThreads();

  JobLog log;
  CTestEvent gate;
  PublishThreadedJob(new COrderJob(&log, 0, &gate));
  for (int i = 1; i <= 20; ++i) PublishThreadedJob(new COrderJob(&log, i));
  // The stop is requested before the gate opens, so jobs 1 to 20 can run only through the drain
  // after the worker's loop.
  EXPECT_FALSE(worker->Die(0));  // the first job holds the worker; twenty more wait
  gate.Set();
  EXPECT_TRUE(worker->Die(1000));

  std::vector<int> expected(21);
  for (int i = 0; i <= 20; ++i) expected[i] = i;
  EXPECT_EQ(log.order, expected);
  for (DWORD thread : log.threads) EXPECT_EQ(thread, worker->GetThreadIdentifier());
  EXPECT_EQ(GetSubscriberList<CThreadedJob>()->GetSubscriberCount(), 0);
}

TEST(ThreadedWorker, AFastExitRunsThePendingJobsOnTheCallingThread) {
  CThreadedWorker worker(nullptr);  // its thread never runs
  JobLog log;
  // Queued directly: a thread that never runs has not subscribed, so a published job would not
  // reach this worker.
  for (int i = 0; i < 3; ++i) worker.QueueMessage(std::make_shared<CMessage<CThreadedJob>>(new COrderJob(&log, i)));
  worker.OnFastSystemShutdown(GetCurrentTickCount());
  EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(log.threads[0], GetCurrentThreadId());
  EXPECT_FALSE(worker.Die(0));
}

TEST_F(WriteJobTest, HandleWriteJobsWriteAtTheirOffsetFromTheStartOrTheEnd) {
  HANDLE file = Open("\\data.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written;
  ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));

  // The cases build on each other in one file. After the second it is 12 bytes long, so offset -3
  // from the end is position 9, where "z" replaces the "9".
  const struct {
    LONG offset;
    LONG fromStart;
    const char* bytes;
    const char* content;
  } kCases[] = {
      {2, 1, "ab", "01ab456789"},
      {0, 0, "XY", "01ab456789XY"},  // offset 0 from the end appends
      {-3, 0, "z", "01ab45678zXY"},
      {0, 1, "", "01ab45678zXY"},  // nothing to write still succeeds
  };
  for (const auto& c : kCases) {
    CStatus status;
    CHandleWriteJob job(file, c.offset, c.fromStart, Bytes(c.bytes), static_cast<DWORD>(std::strlen(c.bytes)), &status,
                        CWriteJob::kAdoptBuffer);
    job.Run();
    EXPECT_EQ(status.m_status, eWriteSucceeded) << c.content;
    EXPECT_EQ(status.m_calls, 1);
    EXPECT_EQ(ReadHost("data.bin"), c.content);
  }
  CloseHandle(file);

  CStatus closed;
  char caller[] = "gone";
  // The handle is already closed when this job runs, so the write must be reported as failed and
  // the file keep its content.
  CHandleWriteJob late(file, 0, 1, reinterpret_cast<BYTE*>(caller), 4, &closed, CWriteJob::kCopyBuffer);
  std::memset(caller, 0, sizeof caller);  // copied: the caller's buffer is free again
  late.Run();
  EXPECT_EQ(closed.m_status, eWriteFailed);
  EXPECT_EQ(ReadHost("data.bin"), "01ab45678zXY");
}

TEST_F(WriteJobTest, FileCreateJobsReplaceTheWholeFileOrReportFailure) {
  WriteHost("report.txt", "old content that is longer");
  CStatus replaced;
  char caller[] = "new";
  CFileCreateJob job("\\report.txt", reinterpret_cast<BYTE*>(caller), 3, &replaced, CWriteJob::kCopyBuffer);
  // Overwritten before Run(): a job that kept the caller's pointer would write "xxx" instead of
  // "new".
  std::memset(caller, 'x', 3);
  job.Run();
  EXPECT_EQ(replaced.m_status, eWriteSucceeded);
  EXPECT_EQ(ReadHost("report.txt"), "new");
  // The working file has taken the target's name, so nothing may remain under its own.
  EXPECT_FALSE(Exists("report.txt._part_"));

  CStatus noFolder;
  CFileCreateJob(std::string("\\missing\\report.txt"), Bytes("abc"), 3, &noFolder, CWriteJob::kAdoptBuffer).Run();
  EXPECT_EQ(noFolder.m_status, eWriteFailed);
  EXPECT_EQ(noFolder.m_calls, 1);
}

// The write goes to the working file; when that cannot take the target's name at the close (here
// another handle holds the target without letting it be replaced), the target keeps its old
// content and the job must say that the write failed.
TEST_F(WriteJobTest, AFileCreateJobWhoseReplacementFailsReportsFailure) {
  WriteHost("held.txt", "old");
  // Sharing leaves out FILE_SHARE_DELETE, which is what refuses the replacement while this handle
  // is open.
  HANDLE reader =
      CreateFile("\\held.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  CStatus status;
  CFileCreateJob("\\held.txt", Bytes("new"), 3, &status, CWriteJob::kAdoptBuffer).Run();
  CloseHandle(reader);
  EXPECT_EQ(status.m_status, eWriteFailed);
  EXPECT_EQ(status.m_calls, 1);
  EXPECT_EQ(ReadHost("held.txt"), "old");
}

// A write cut short (here by a file-size limit standing in for a full card) must not be
// committed: the target keeps its old content and the job reports failure.
TEST_F(WriteJobTest, AFileCreateJobWhoseWriteFailsLeavesTheTarget) {
  WriteHost("full.txt", "old");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process; ignored, it lets the write past the limit return an
  // error that the job can report.
  signal(SIGXFSZ, SIG_IGN);
  rlimit full = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. With 10 bytes
  // allowed, the 100-byte write cannot complete.
  full.rlim_cur = 10;
  std::string data(100, 'n');
  CStatus status;
  CFileCreateJob job("\\full.txt", reinterpret_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()), &status,
                     CWriteJob::kCopyBuffer);
  // The limit holds for the whole process, so it covers just the run and is restored before the
  // checks, whose own output could otherwise be cut off.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  job.Run();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(status.m_status, eWriteFailed);
  EXPECT_EQ(ReadHost("full.txt"), "old");
}
