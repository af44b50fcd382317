/*
 * Drives the memory test dialog inside its modal loop with a replaced set of services, so that no
 * real heap is filled and no real fault is raised. The fixture installs a dialog page and the
 * services; constructing a dialog then makes the shared worker thread object, and Run presses soft
 * keys while DoModal is active. The worker is never started: a test calls RunTurn itself and pumps
 * messages to see the text arrive. TearDown must end that shared object, or it would carry over
 * into the next test.
 */
#include "Kelvor/app/CheckAvaiableMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"

using ui::testing::CInsideModalLoop;
using ui::testing::MakeControl;
using ui::testing::PumpThroughChain;

namespace {

// Fixed figures and token blocks: the tests never fill real memory.
class CFixedPlatform : public CMemoryCheckThread::CPlatform {
 public:
  bool ReadMemory(CMemoryCheckThread::SMemoryFigures* figures) override {
    *figures = {1ULL << 30, 1ULL << 31, 1ULL << 29, 1ULL << 31};
    return true;
  }
  // The addresses are invented, starting at 0x1010 and rising by 16, so blocks are distinct and
  // non-null but must not be dereferenced. Free can ignore them because nothing was reserved.
  void* Allocate(size_t) override { return reinterpret_cast<void*>(m_next += 16); }
  void Free(void*) override {}
  LONGLONG ReadCounter() override { return 0; }
  LONGLONG GetCounterFrequencyPerMs() override { return 1000; }
  DWORD GetTick() override { return 0; }

 private:
  uintptr_t m_next = 0x1000;
};

class CheckAvaiableMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::CDialogTemplate page;
    page.m_nId = CCheckAvaiableMemory::kDialogId;
    page.m_dwStyle = WS_POPUP | WS_CAPTION;
    page.m_cx = 200;
    page.m_cy = 100;
    page.m_strCaption = "Available Memory ";
    page.m_controls = {MakeControl("static", CCheckAvaiableMemory::kOutputId, 5, 5, 190, 90, "", 0)};
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule({}, {page}));
    CCheckAvaiableMemory::SServices services;
    services.m_isAutomaticControlEngaged = [this] { return m_bAutomatic.load(); };
    // The lambda holds its own reference to the fault record, so the record outlives the fixture
    // if the fault thread is still finishing. The thread id is stored before the flag is set,
    // which lets a test that has seen the flag read the id without a race.
    services.m_raiseFault = [fault = m_pFault] {
      fault->m_thread = std::this_thread::get_id();
      fault->m_bRaised = true;
      fault->m_bRaised.notify_all();
    };
    // Not started: the test runs the thread's turns itself.
    services.m_makeThread = [] {
      ++s_nMade;
      return std::make_shared<CMemoryCheckThread>(nullptr, std::make_unique<CFixedPlatform>(), 0);
    };
    m_previous = CCheckAvaiableMemory::SetServices(services);
  }
  void TearDown() override {
    CCheckAvaiableMemory::EndMemoryCheckThread();
    CCheckAvaiableMemory::SetServices(m_previous);
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
  }
  // The step runs once the modal loop is active. The dialog is then closed if its window still
  // exists, as DoModal would otherwise not return.
  void Run(CCheckAvaiableMemory& dialog, const std::function<void()>& step) {
    CInsideModalLoop inside([&] {
      step();
      if (dialog.GetDialogSheet().m_hWnd) dialog.GetDialogSheet().EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_TRUE(inside.HasRun());
  }
  static std::string Caption(CCheckAvaiableMemory& dialog, int key) {
    return dialog.GetSoftkeyButtons()->GetButton(key)->GetCaption();
  }

  // Static because the factory lambda captures nothing. The count runs on across tests, so a test
  // that checks it sets it to zero first.
  static inline int s_nMade = 0;
  std::atomic<bool> m_bAutomatic{false};
  struct SFault {
    std::atomic<bool> m_bRaised{false};
    std::thread::id m_thread;
  };
  std::shared_ptr<SFault> m_pFault = std::make_shared<SFault>();
  CCheckAvaiableMemory::SServices m_previous;
};

TEST_F(CheckAvaiableMemoryTest, SoftKeysSetTheRequestsAndClosingStopsTheFill) {
  s_nMade = 0;
  CCheckAvaiableMemory dialog(nullptr);
  std::shared_ptr<CMemoryCheckThread> thread = CCheckAvaiableMemory::GetMemoryCheckThread();
  ASSERT_TRUE(thread);
  Run(dialog, [&] {
    EXPECT_EQ(Caption(dialog, 0), "Start/Stop\nCheck");
    EXPECT_EQ(Caption(dialog, 1), "Free\nMemory");
    EXPECT_EQ(Caption(dialog, 3), "CRASH!");
    dialog.SoftkeyPressed(0);
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_EQ(Caption(dialog, 1), "");
    dialog.SoftkeyPressed(5);
    EXPECT_EQ(thread->GetAllocSize(), 2048u);
    dialog.SoftkeyPressed(4);
    dialog.SoftkeyPressed(4);
    // Key 5 halved the starting 4096 to 2048; two presses of key 4 double it to 4096 and then
    // 8192.
    EXPECT_EQ(thread->GetAllocSize(), 8192u);
    dialog.SoftkeyPressed(0);
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(Caption(dialog, 1), "Free\nMemory");
    // Starts the fill again so that the dialog closes while it is running; the check after Run
    // then shows that closing stopped it.
    dialog.SoftkeyPressed(0);
  });
  EXPECT_FALSE(thread->IsRunning());
  // A second dialog uses the same thread.
  CCheckAvaiableMemory second(nullptr);
  EXPECT_EQ(CCheckAvaiableMemory::GetMemoryCheckThread(), thread);
  EXPECT_EQ(s_nMade, 1);
}

TEST_F(CheckAvaiableMemoryTest, TheThreadsTextArrivesAsAPostedMessage) {
  CCheckAvaiableMemory dialog(nullptr);
  std::shared_ptr<CMemoryCheckThread> thread = CCheckAvaiableMemory::GetMemoryCheckThread();
  Run(dialog, [&] {
    dialog.SoftkeyPressed(0);
    std::thread worker([&] { thread->RunTurn(); });
    worker.join();
    EXPECT_EQ(dialog.GetShownText(), "");  // nothing set from the worker's own thread
    PumpThroughChain();
    EXPECT_EQ(dialog.GetShownText(), thread->GetOutputText());
    // A result of 0 from rfind with start position 0 means the text begins with these lines; what
    // follows is left open.
    EXPECT_EQ(dialog.GetShownText().rfind("WORKING....\n Total alloc = 4096 bytes\n", 0), 0u);
  });
  // After the dialog has gone, the worker's text goes nowhere.
  thread->RunTurn();
  PumpThroughChain();
}

TEST_F(CheckAvaiableMemoryTest, TheFaultTestRunsOnItsOwnThreadOnlyWithoutAutomaticControl) {
  struct Case {
    bool m_bAutomatic;
    bool m_bFaults;
    const char* m_szLine;
  };
  const Case cases[] = {
      {true, false, "CRASH! refused while automatic control is engaged"},
      {false, true, "CRASHING!!"},
  };
  for (const Case& c : cases) {
    m_bAutomatic = c.m_bAutomatic;
    // The fault record is shared by both cases, so the flag is cleared before each one.
    m_pFault->m_bRaised = false;
    CTraceCapture trace;
    CCheckAvaiableMemory dialog(nullptr);
    Run(dialog, [&] { dialog.SoftkeyPressed(3); });
    // Blocks until the flag is no longer false, so it is reached only in the case that expects a
    // fault; in the refused case it would wait for ever.
    if (c.m_bFaults) m_pFault->m_bRaised.wait(false);  // the fault-test thread has run
    EXPECT_EQ(m_pFault->m_bRaised.load(), c.m_bFaults) << c.m_szLine;
    EXPECT_TRUE(trace.Contains(c.m_szLine)) << c.m_szLine;
    if (c.m_bFaults) {
      EXPECT_NE(m_pFault->m_thread, std::this_thread::get_id());
    }
  }
}

}  // namespace
