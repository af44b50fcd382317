// The request entries driven as a page drives them, with the handlers' responses published by
// the test: one and two expected responses, a failure, progress responses, OK again while
// waiting, Esc while waiting, a lost response ended at the time-out, and destruction.

#include "Kelvor/dialogs/calibration/RequestEntries.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/testing/RequestRecorder.h"

namespace UI {
namespace {

// The page as the entry sees it: counts its continuations and its checks of the entries.
class CCountingProceed : public CProceedObject {
 public:
  void Proceed() override { ++m_nProceeded; }
  void Abort() override { ++m_nAborted; }
  bool CanAllProceed() override {
    ++m_nChecked;
    return m_bAccepts;
  }
  int m_nProceeded = 0;
  int m_nAborted = 0;
  int m_nChecked = 0;
  bool m_bAccepts = true;
};

class CRecordingErrors : public CErrorHandlerBase {
 public:
  explicit CRecordingErrors(std::vector<std::vector<LONG>>* calls) : m_pCalls(calls) {}
  void HandleErrors(const std::vector<std::shared_ptr<const CResponse>>& responses) override {
    std::vector<LONG> results;
    for (const auto& response : responses) results.push_back(response->m_lStatus);
    m_pCalls->push_back(results);
  }
  std::vector<std::vector<LONG>>* m_pCalls;
};

// A handler that takes every request: the request's own time-out goes, and the handler answers.
class CTakingHandler : public CMessageTrigger {
 public:
  CTakingHandler() { SubscribeToMessage<CRequest>(this); }
  ~CTakingHandler() override { UnsubscribeFromMessage<CRequest>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override { request->GetTimeoutMessage()->Cancel(); }
};

bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }

class RequestEntriesTest : public ::testing::Test {
 protected:
  std::unique_ptr<CRequestEntry> Make(int expected) {
    auto entry = std::make_unique<CRequestEntry>(
        28, 0, 10000, expected, std::make_unique<CActionMessageWindowProgressHandler>("Calibrating...", ""),
        std::make_unique<CRecordingErrors>(&m_errors));
    entry->Initialise(m_screen.GetWindow());
    return entry;
  }
  void Respond(const CRequestEntry& entry, LONG status) {
    PublishResponseFor(entry.GetRequest()->GetId(), status);
    host::PumpMessages();
  }
  // The transient message goes at the end of its time.
  void WaitOutMessage() {
    Pump([this] {
      m_timers.Advance(50);
      return !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }
  void TearDown() override { WaitOutMessage(); }

  ui::testing::CToolkitScreen m_screen{3};
  ui::testing::CDrivenWindowTimers m_timers;
  CRequestRecorder m_recorder;
  CCountingProceed m_proceed;
  std::vector<std::vector<LONG>> m_errors;
};

TEST_F(RequestEntriesTest, ContinuesOnlyAfterEveryExpectedResponseAndFailsOnAnyFailure) {
  const struct {
    const char* name;
    int expected;
    std::vector<LONG> results;
    bool proceeds;
  } cases[] = {
      {"one, success", 1, {0}, true},
      {"two, both succeed", 2, {0, 0}, true},
      {"two, the first fails", 2, {1, 0}, false},
      {"two, the second fails", 2, {0, 17}, false},
      {"progress is not counted", 1, {13, 13, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_proceed = {};
    m_errors.clear();
    auto entry = Make(c.expected);
    entry->Proceed(&m_proceed);
    ASSERT_EQ(m_recorder.OfType(28).size(), 1u);
    EXPECT_EQ(entry->GetState(), CRequestEntryBase::eWaiting);
    entry->Proceed(&m_proceed);
    EXPECT_EQ(m_recorder.OfType(28).size(), 1u) << "OK again while waiting sends nothing";
    for (size_t i = 0; i < c.results.size(); ++i) {
      EXPECT_EQ(m_proceed.m_nProceeded, 0) << i;
      Respond(*entry, c.results[i]);
    }
    EXPECT_EQ(m_proceed.m_nProceeded, c.proceeds ? 1 : 0);
    EXPECT_EQ(m_errors.size(), c.proceeds ? 0u : 1u);
    if (!c.proceeds) {
      EXPECT_EQ(m_errors[0], c.results);
    }
    EXPECT_TRUE(entry->IsIdle());
    EXPECT_TRUE(entry->CanCancel()) << "the page can be left";
    m_recorder.m_vecRequests.clear();
    entry.reset();
    EXPECT_TRUE(m_recorder.m_vecUpdates.empty()) << "an answered request is not cancelled";
  }
}

// An entry that waits for nothing goes on at once and stays succeeded: the next OK goes on
// without sending again; only the one after that sends a new request.
TEST_F(RequestEntriesTest, AnEntryThatDoesNotWaitGoesOnAtOnceAndSendsOnlyOnce) {
  auto entry = Make(0);
  entry->Proceed(&m_proceed);
  EXPECT_EQ(m_recorder.OfType(28).size(), 1u);
  EXPECT_EQ(m_proceed.m_nProceeded, 1);
  EXPECT_TRUE(entry->IsIdle());
  EXPECT_EQ(entry->GetState(), CRequestEntryBase::eSucceeded);
  entry->Proceed(&m_proceed);
  EXPECT_EQ(m_recorder.OfType(28).size(), 1u) << "the second OK sends nothing";
  EXPECT_EQ(m_proceed.m_nProceeded, 2);
  EXPECT_EQ(entry->GetState(), CRequestEntryBase::eIdle);
  entry->Proceed(&m_proceed);
  EXPECT_EQ(m_recorder.OfType(28).size(), 2u);
  EXPECT_TRUE(entry->CanCancel());
}

// An entry whose answers came in stays succeeded too: the page's next OK goes on at once without
// sending the request again.
TEST_F(RequestEntriesTest, AfterItsAnswersTheNextOkGoesOnWithoutSending) {
  auto entry = Make(2);
  entry->Proceed(&m_proceed);
  Respond(*entry, 0);
  Respond(*entry, 0);
  ASSERT_EQ(m_proceed.m_nProceeded, 1);
  EXPECT_EQ(entry->GetState(), CRequestEntryBase::eSucceeded);
  entry->Proceed(&m_proceed);
  EXPECT_EQ(m_proceed.m_nProceeded, 2);
  EXPECT_EQ(m_recorder.OfType(28).size(), 1u);
  EXPECT_EQ(entry->GetState(), CRequestEntryBase::eIdle);
}

// After the answers the page checks its entries again: a page that refuses stays, and the
// request counts as failed with the answers it got.
TEST_F(RequestEntriesTest, ThePageChecksItsEntriesAfterTheAnswers) {
  for (const bool accepts : {true, false}) {
    SCOPED_TRACE(accepts ? "the page accepts" : "the page refuses");
    m_proceed = {};
    m_proceed.m_bAccepts = accepts;
    m_errors.clear();
    auto entry = Make(2);
    entry->Proceed(&m_proceed);
    Respond(*entry, 0);
    EXPECT_EQ(m_proceed.m_nChecked, 0) << "not while an answer is outstanding";
    Respond(*entry, 0);
    EXPECT_EQ(m_proceed.m_nChecked, 1);
    EXPECT_EQ(m_proceed.m_nProceeded, accepts ? 1 : 0);
    EXPECT_EQ(entry->GetState(), accepts ? CRequestEntryBase::eSucceeded : CRequestEntryBase::eIdle);
    EXPECT_TRUE(entry->IsIdle());
    if (accepts) {
      EXPECT_TRUE(m_errors.empty());
    } else {
      ASSERT_EQ(m_errors.size(), 1u);
      EXPECT_EQ(m_errors[0], (std::vector<LONG>{0, 0}));
    }
    m_recorder.m_vecRequests.clear();
  }
}

TEST_F(RequestEntriesTest, EscWhileWaitingStopsTheRequestAndStaysUntilTheResponsesAreIn) {
  auto entry = Make(2);
  entry->Proceed(&m_proceed);
  EXPECT_FALSE(entry->CanCancel());
  EXPECT_EQ(m_recorder.m_vecUpdates, std::vector<LONG>{0});
  EXPECT_EQ(entry->GetState(), CRequestEntryBase::eCancelling);
  Respond(*entry, 2);
  EXPECT_FALSE(entry->IsIdle());
  Respond(*entry, 2);
  EXPECT_TRUE(entry->IsIdle());
  EXPECT_TRUE(entry->CanCancel());
  EXPECT_EQ(m_proceed.m_nProceeded, 0);
  EXPECT_TRUE(m_errors.empty());
}

TEST_F(RequestEntriesTest, ALostResponseEndsTheWaitAtTheTimeOut) {
  CTakingHandler handler;
  auto entry = Make(2);
  entry->Proceed(&m_proceed);
  Respond(*entry, 0);  // the second never comes
  m_timers.Advance(10999);
  host::PumpMessages();
  EXPECT_FALSE(entry->IsIdle());
  ASSERT_TRUE(Pump([&] {
    m_timers.Advance(10);
    return entry->IsIdle();
  }));
  EXPECT_EQ(m_recorder.m_vecUpdates, std::vector<LONG>{0}) << "the handlers are told to stop";
  ASSERT_EQ(m_errors.size(), 1u);
  EXPECT_EQ(m_errors[0], (std::vector<LONG>{0, 3}));
  EXPECT_EQ(m_proceed.m_nProceeded, 0);
  EXPECT_TRUE(entry->CanCancel()) << "the page can be left";
}

TEST_F(RequestEntriesTest, DestructionWhileWaitingCancelsTheRequest) {
  auto entry = Make(1);
  entry->Proceed(&m_proceed);
  const DWORD id = entry->GetRequest()->GetId();
  entry.reset();
  EXPECT_EQ(m_recorder.m_vecUpdates, std::vector<LONG>{0});
  PublishResponseFor(id, 0);
  host::PumpMessages();
  EXPECT_EQ(m_proceed.m_nProceeded, 0);
}

TEST(RegDoubleAsStaticTest, ScaledWithFixedDecimalsOrNA) {
  const CRegDoubleAsStatic entry(1, nullptr, 1000.0, 1);
  EXPECT_EQ(entry.Format(0.01234), "12.3");
  EXPECT_EQ(entry.Format(0.0), "0.0");
  EXPECT_EQ(entry.Format(1e308), "N/A");
  EXPECT_EQ(CRegDoubleAsStatic(1, nullptr, 1.0, 3).Format(-2.5), "-2.500");
  EXPECT_TRUE(CQueryChangesEntry().HasChanged());
}

}  // namespace
}  // namespace UI
