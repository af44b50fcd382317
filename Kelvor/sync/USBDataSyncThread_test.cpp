/*
 * Sends requests to the engine and checks its replies, the files it leaves and its log. One test
 * starts a real engine thread and waits for its published messages; the others call
 * ProcessMessage, Dispatch or Run directly and look at the outcome when the call returns. The
 * fixture's members stand for what the engine asks of the program, such as the loaded design or
 * the active profile. A loaded design makes some jobs wait, and DesignUnloaded plays the report
 * that lets the held-back requests go.
 */
#include "Kelvor/sync/USBDataSyncThread.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Kelvor/sync/testing/USBSyncFixture.h"
#include "SharedLib/testing/PublishedMessages.h"

namespace USBDataSync {
namespace {

using CChange = CConfigurationChange;

class USBDataSyncEngineTest : public testing::CUSBSyncTest {
 protected:
  // The defaults, change 6 with parameter 1, are the report that releases held-back requests; a
  // test passes other values to send one that must not.
  void DesignUnloaded(int value = 6, unsigned parameter = 1) {
    m_pEngine->ProcessMessage(
        std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(value), parameter}));
  }
  // Counts by request id, since replies of several requests lie mixed in m_vecReplies once one job
  // waits while another runs.
  size_t RepliesOf(const CUSBMessage& request) const {
    return std::count_if(m_vecReplies.begin(), m_vecReplies.end(),
                         [&](const CUSBMessage& r) { return r.m_nRequestId == request.m_nRequestId; });
  }
  std::string Log() const { return ReadHost("Box/_Storage Card/USBSync.log"); }
};

TEST_F(USBDataSyncEngineTest, RepliesCarryTheRequestIdAndRepliesAreNoRequests) {
  CPublishedMessages<CUSBMessage> published;
  const std::shared_ptr<const CUSBMessage> request = Request(eTrimArchive);
  m_pEngine->ProcessMessage(request);
  ASSERT_FALSE(m_vecReplies.empty());
  for (const CUSBMessage& reply : m_vecReplies) EXPECT_EQ(reply.m_nRequestId, request->m_nRequestId);
  EXPECT_EQ(m_vecReplies.back().m_eType, eTransferComplete);
  // The observer's list and the published messages must agree in number: no reply may reach one
  // and not the other.
  EXPECT_EQ(published.Count(), m_vecReplies.size());
  const size_t before = m_vecReplies.size();
  // None of these values may start a job or draw an answer. The engine publishes replies as the
  // same message class it takes requests in, so answering them would make it talk to itself.
  for (int type : {10, 13, 19, 20, -1}) m_pEngine->ProcessMessage(Request(static_cast<EUSBMessageType>(type)));
  EXPECT_EQ(m_vecReplies.size(), before);
}

TEST_F(USBDataSyncEngineTest, TheStartUpCleanUpRemovesLeftoversAndSaysSoUnderItsOwnId) {
  WriteHost("Box/.Site1.part/a.yvq");
  WriteHost("Box/_Storage Card/Site Machine Data/.Backup_D_1.part/x");
  WriteHost("Box/Site2/Site2.cfg.part");  // not a name the clean-up knows: stays
  CPublishedMessages<CUSBMessage> published;
  // This engine gets its own thread, because the clean-up under test belongs to the thread's start
  // and not to a request sent by the test.
  auto engine = std::make_shared<CUSBDataSyncThread>(nullptr, Services());
  ASSERT_TRUE(engine->Start());
  const std::shared_ptr<CUSBMessage> startup = GetStartupUSBRequest();
  std::shared_ptr<const CUSBMessage> removed;
  // WaitFor counts from 1, so the loop steps through the messages in the order published until the
  // wanted one comes; a null message ends the test instead of looping on.
  for (size_t n = 1; !removed; ++n) {
    const std::shared_ptr<const CUSBMessage> message = published.WaitFor(n);
    ASSERT_TRUE(message);
    if (message->m_eType == ePartialTransfersRemoved) removed = message;
  }
  EXPECT_EQ(removed->m_nRequestId, startup->m_nRequestId);
  EXPECT_TRUE(IsUSBSyncThreadRunning());
  EXPECT_TRUE(engine->Die(5000));
  EXPECT_FALSE(IsUSBSyncThreadRunning());
  EXPECT_FALSE(Exists("Box/.Site1.part"));
  EXPECT_FALSE(Exists("Box/_Storage Card/Site Machine Data/.Backup_D_1.part"));
  EXPECT_TRUE(Exists("Box/Site2/Site2.cfg.part"));
}

TEST_F(USBDataSyncEngineTest, AnUpdateWaitsForTheDesignUnloadAndAnotherWaitsBehindIt) {
  m_strLoadedDesign = "\\Box\\Site1\\Site1.yvq";
  WriteHost("Box/_Storage Card/Site Machine Data/All/Site2/Site2.yvq", "d");
  DesignUnloaded();  // nothing held back: nothing happens
  EXPECT_TRUE(m_vecReplies.empty());
  const std::shared_ptr<const CUSBMessage> update = Request(eUpdateFromUSB);
  m_pEngine->Dispatch(update);
  EXPECT_EQ(StatusLines(), std::vector<std::string>{"Unloading design"});
  // One unload for the update; the erase that follows waits behind it and draws no reply at all
  // until its turn.
  EXPECT_EQ(m_nUnloads, 1);
  EXPECT_EQ(ResultOf(*update), eProgress);
  // An erase asked meanwhile neither drops the update nor runs with the design loaded.
  WriteHost("Box/Site1/Site1.yvq", "loaded");
  const std::shared_ptr<const CUSBMessage> erase = Request(eEraseControlBox);
  m_pEngine->Dispatch(erase);
  EXPECT_EQ(RepliesOf(*erase), 0u);
  EXPECT_EQ(m_pEngine->GetWaitingCount(), 2u);
  EXPECT_TRUE(Exists("Box/Site1/Site1.yvq"));
  // A job that leaves the design alone runs at once.
  EXPECT_EQ(Run(eDeleteDesigns, "\\Box\\Other"), eTransferComplete);
  // The change number is right but the parameter is 0, so both requests must stay in the queue.
  DesignUnloaded(6, 0);  // another load status: still waiting
  EXPECT_EQ(ResultOf(*update), eProgress);
  m_strLoadedDesign.clear();
  DesignUnloaded();
  EXPECT_EQ(ResultOf(*update), eTransferComplete);
  EXPECT_EQ(ResultOf(*erase), eTransferComplete);
  EXPECT_FALSE(Exists("Box/Site2/Site2.yvq"));  // brought by the update, then erased: in order
  EXPECT_FALSE(Exists("Box/Site1"));
  EXPECT_EQ(m_pEngine->GetWaitingCount(), 0u);
}

// With the 2D profile method the active profile is let go before a job that needs the design
// unloaded; with no design loaded the job then runs at once.
TEST_F(USBDataSyncEngineTest, TheActiveProfileIsLetGoAndWithoutADesignTheJobRunsAtOnce) {
  // 15 is kMethod2DProfile, the method under which the active profile matters to a job.
  m_nVerticalMethod = 15;
  m_strActiveProfile = "\\Box\\.Profile\\Road.profile";
  WriteHost("Box/Site1/Site1.yvq", "d");
  EXPECT_EQ(Run(eEraseControlBox), eTransferComplete);
  EXPECT_TRUE(m_strActiveProfile.empty());
  const std::vector<std::string> lines = StatusLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Unloading design"), 0);
  EXPECT_EQ(m_nUnloads, 0);
  EXPECT_FALSE(Exists("Box/Site1"));
}

TEST_F(USBDataSyncEngineTest, DeletingDesignsUnloadsOnlyWhenTheyHoldTheLoadedOne) {
  WriteHost("Box/Site1/Site1.yvq");
  WriteHost("Box/Site1/Points.csv", "p");
  WriteHost("Box/Site10/Site10.yvq");
  WriteHost("Box/Site, North/North.yvq");
  WriteHost("Box/Site/x.yvq");
  m_strLoadedDesign = "\\Box\\Site10\\Site10.yvq";
  // "\Box\Site1" is a prefix of the loaded "\Box\Site10\Site10.yvq" but not its folder, so no
  // unload is asked for. The encoded list also has to carry "Site, North" through whole.
  EXPECT_EQ(Run(eDeleteDesigns, EncodePathList({"\\Box\\Site1", "\\Box\\Site, North"})), eTransferComplete);
  EXPECT_EQ(m_nUnloads, 0);
  EXPECT_FALSE(Exists("Box/Site1"));
  EXPECT_FALSE(Exists("Box/Site, North"));
  EXPECT_TRUE(Exists("Box/Site"));  // a comma in a name splits nothing
  EXPECT_TRUE(Exists("Box/Site10/Site10.yvq"));
  EXPECT_EQ(ReadHost("Box/.USBData-Archive/Site1/Points.csv"), "p");
  EXPECT_NE(Log().find("Deleted the following Designs from control box:\r\n"), std::string::npos);
  EXPECT_NE(Log().find("  Site, North\r\n"), std::string::npos);
  // The older comma-joined form is still read; the loaded design's folder waits for the unload.
  EXPECT_EQ(Run(eDeleteDesigns, "\\Box\\Site10,\\Box\\Site,"), eProgress);
  // The eProgress result means held back: the folders go only after the report sent next.
  EXPECT_EQ(m_nUnloads, 1);
  DesignUnloaded();
  EXPECT_FALSE(Exists("Box/Site10"));
  EXPECT_FALSE(Exists("Box/Site"));
}

TEST_F(USBDataSyncEngineTest, DeletingFilesTouchesOnlyListedFilesOfTheControlBoxFolder) {
  WriteHost("Box/a.cfg");
  WriteHost("Box/b.cfg");
  WriteHost("Outside.cfg");
  // The second path starts with the control box folder yet leads out of it through "..", so
  // Outside.cfg must survive; b.cfg is inside but not listed.
  EXPECT_EQ(Run(eDeleteFiles, EncodePathList({"\\Box\\a.cfg", "\\Box\\..\\Outside.cfg"})), eTransferComplete);
  EXPECT_FALSE(Exists("Box/a.cfg"));
  EXPECT_TRUE(Exists("Box/b.cfg"));
  EXPECT_TRUE(Exists("Outside.cfg"));
  EXPECT_NE(Log().find("Deleted the following files from control box:\r\n"), std::string::npos);
  EXPECT_NE(Log().find("  a.cfg\r\n"), std::string::npos) << Log();
  // The file list makes no progress replies.
  EXPECT_TRUE(std::none_of(m_vecReplies.begin(), m_vecReplies.end(),
                           [](const CUSBMessage& reply) { return reply.m_eType == eProgress; }));
}

}  // namespace
}  // namespace USBDataSync
