#include "devices/handlers/QYJCommandQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/ScriptedQYJInstrument.h"

namespace {

constexpr DWORD kStart = 1000000;

CQYJSearchWindow Gon(double top, double bottom, double left, double right) {
  return CQYJSearchWindow::FromGon(top, bottom, left, right);
}

CQYJSearchWindow FullWindow() { return Gon(80, 120, 0, 400); }

class QYJCommandQueueTest : public ::testing::Test {
 protected:
  // Pumps every 100 ms, with the instrument's answer when one is waiting, until the queue is
  // empty, a command fails or the time is up; returns the tick offset reached.
  DWORD Run(DWORD milliseconds) {
    for (DWORD t = 0; t <= milliseconds; t += 100) {
      const std::string answer = m_instrument.TakeAnswer();
      const CQYJPumpResult result = m_queue.Pump(kStart + t, reinterpret_cast<const BYTE*>(answer.data()),
                                                 static_cast<int>(answer.size()), m_instrument);
      if (result.m_bStarted) m_vecTimeouts.push_back(result.m_nTotalTimeout);
      if (result.m_nState == eQYJCommandFailed) m_vecFailed.push_back(result.m_command.GetText());
      if (m_queue.IsEmpty() || result.m_nState == eQYJCommandFailed) return t;
    }
    return milliseconds;
  }

  CTraceCapture m_trace;
  CScriptedQYJInstrument m_instrument;
  CQYJCommandQueue m_queue;
  std::vector<int> m_vecTimeouts;
  std::vector<std::string> m_vecFailed;
  CQYJCommandQueue::CSearchSettings m_settings{40.0, 10.0, 20000, 10000};
};

TEST_F(QYJCommandQueueTest, TheStartRunsInOrderOnTheInstrumentsAnswers) {
  m_instrument.Script("PV,17=4", {"OK >240\r\n"});
  m_instrument.Script("RG,201", {"201=1234-5.6\r\n"});
  m_instrument.Script("PV,20=0", {"0\r\n", "240\r\n"});
  m_instrument.Script("PV,20=4", {"1\r\n240\r\n"});
  m_instrument.Script("PV,8=2", {"240\r\n"});
  m_instrument.Script("PV,1=0", {"0\r\n", "2=ST\r\n37=1\r\n38=2\r\n39=3\r\n", "240\r\n"});
  m_instrument.Script("PV,15=G", {"240\r\n"});
  m_queue.AppendStart(true);
  ASSERT_EQ(m_queue.Size(), 7u);
  const DWORD took = Run(60000);
  EXPECT_TRUE(m_queue.IsEmpty());
  EXPECT_TRUE(m_vecFailed.empty());
  EXPECT_EQ(m_instrument.Received(),
            (std::vector<std::string>{"PV,17=4", "RG,201", "PV,20=0", "PV,20=4", "PV,8=2", "PV,1=0", "PV,15=G"}));
  EXPECT_GE(took, 5000u + 500u);  // the 900 MHz radio's start delay and the version read's
  EXPECT_EQ(m_vecTimeouts.size(), 7u);
  EXPECT_EQ(m_vecTimeouts[0], 5323 + 5000 * 6 + 5000);
  EXPECT_EQ(m_trace.Count("Command completed OK"), 7u);
  EXPECT_TRUE(m_trace.Contains("New command started PV,20=0 timeout=" + std::to_string(5323 + (3233 + 125000) * 3)));
}

TEST_F(QYJCommandQueueTest, AStartCommandThatIsNeverAnsweredFails) {
  m_queue.AppendStart(false);
  Run(60000);
  EXPECT_EQ(m_vecFailed, std::vector<std::string>{"PV,17=4"});
  EXPECT_EQ(m_instrument.Received().size(), 5u);  // five sends allowed
}

TEST_F(QYJCommandQueueTest, SearchesQueueTheirWindowBatteryReadSearchAndSync) {
  CQYJSearchWindow modified = FullWindow();  // the instrument has the full window

  // Too close for a modified window: the full one, already in the instrument, so no window command.
  CQYJCommandQueue::CLastMeasurement close{1.0, 1.5, 1.0, true};
  EXPECT_EQ(m_queue.AppendSearch(false, FullWindow(), modified, close, m_settings), eQYJSearchFull);
  std::vector<std::string> texts;
  while (!m_queue.IsEmpty()) {
    texts.push_back(m_queue.Front().GetText());
    m_queue.PopFront();
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"PV,0", "RG,13", "PV,13=#1", "PV,30=6#CD"}));

  // 100 m away: a small window around the target (zenith 95.493 gon, half-angles 3.180 and
  // 12.566 gon), rounded outward to 0.01 gon; the left limit wraps below 0.
  CQYJCommandQueue::CLastMeasurement far{0.0, 1.5, 100.0, true};
  EXPECT_EQ(m_queue.AppendSearch(false, FullWindow(), modified, far, m_settings), eQYJSearchModified);
  ASSERT_EQ(m_queue.Size(), 5u);
  m_queue.PopFront();
  const std::string window = m_queue.Front().GetText();
  EXPECT_EQ(window, "PV,15=L387.43R12.57T92.31B98.68");

  // A search request looks in the full window again, which the instrument must be given.
  EXPECT_EQ(m_queue.AppendSearch(true, FullWindow(), modified, far, m_settings), eQYJSearchFull);
  m_queue.PopFront();
  EXPECT_EQ(m_queue.Front().GetText(), "PV,15=L0.00R400.00T80.00B120.00");
}

TEST_F(QYJCommandQueueTest, AnOldMeasurementCentresNoWindowOnceTheInstrumentHasAModifiedOne) {
  CQYJSearchWindow modified = Gon(90, 100, 1, 5);
  CQYJCommandQueue::CLastMeasurement old{0.0, 1.5, 100.0, false};
  EXPECT_EQ(m_queue.PrepareWindow(false, true, FullWindow(), modified, old, m_settings), eQYJSearchFull);
  EXPECT_TRUE(modified.IsEqualWithin(FullWindow(), 1e-12));
  ASSERT_EQ(m_queue.Size(), 1u);
  EXPECT_EQ(m_queue.Front().GetFlag(), EQYJCommandFlag::eSetWindow);
}

}  // namespace
