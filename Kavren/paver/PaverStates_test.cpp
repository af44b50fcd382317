// The paver's positioning states: the transition table over the total station's connection
// states, tracking states and readings, the flashing messages and the target-lost search.

#include "Kavren/paver/PaverStates.h"

#include <gtest/gtest.h>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/TamsoInfo.h"
#include "devices/sensors/QYJSensorData.h"

namespace kavren {
namespace {

class CFixedHeading : public COrientationSource {
 public:
  C3DCoord GetStateHeadingVector() const override { return m_heading; }
  C3DCoord m_heading{kNoValue, kNoValue, kNoValue};
};

// Builds a fresh state for a transition code, so nothing carries over from one check to the next.
// Codes without a case of their own, 0 included, end in the default and give
// CCalculatingPositionState.
std::unique_ptr<CPaverState> Make(int code) {
  switch (code) {
    case eWaitForStart: return std::make_unique<CWaitForStartState>();
    case eZWJStarting: return std::make_unique<CZWJStartingState>();
    case eZWJSearching: return std::make_unique<CZWJSearchingState>();
    case eCalculatingOrientation: return std::make_unique<CCalculatingOrientationState>();
    default: return std::make_unique<CCalculatingPositionState>();
  }
}

CQYJSensorData Reading(int32_t status) {
  CQYJSensorData data;
  data.m_nStatusCode = status;
  return data;
}

TEST(PaverStates, ConnectionStateTransitions) {
  // Rows: state; columns: the code for connection states 0 to 6.
  struct SRow {
    int state;
    int codes[7];
  };
  // Each row lists the expected answers by connection state. For eZWJStarting, connection state 1
  // is at position 1 and gives 0, so the state stays; connection state 3 gives 3, on to searching;
  // connection state 0 gives 1, back to waiting. Connection state 6 changes nothing in any row.
  const SRow rows[] = {
      {eWaitForStart, {0, 2, 0, 3, 0, 0, 0}},        {eZWJStarting, {1, 0, 1, 3, 1, 1, 0}},
      {eZWJSearching, {1, 2, 1, 0, 1, 1, 0}},        {eCalculatingOrientation, {1, 2, 1, 0, 1, 1, 0}},
      {eCalculatingPosition, {1, 2, 1, 0, 1, 1, 0}},
  };
  // A new state is built for each of the 35 combinations, and the answer is compared without a
  // manager acting on it.
  for (const SRow& row : rows)
    for (int s = 0; s < 7; ++s)
      EXPECT_EQ(Make(row.state)->ProcessTamsoConnectionInfo(s), row.codes[s]) << "state " << row.state << " s " << s;
}

TEST(PaverStates, TrackingStatusAndReadings) {
  // Left at its absent default, this source stands for a buffer that holds too few positions.
  CFixedHeading none;
  CFixedHeading good;
  good.m_heading = {0.5, 1.0, 0};
  // Tracking status 9 to 11 sends both positioning states back to searching; nothing else moves.
  for (int state : {eWaitForStart, eZWJStarting, eZWJSearching})
    for (int t : {8, 9, 10, 11, 12}) EXPECT_EQ(Make(state)->ProcessTamsoInfo(t), 0);
  // 8 and 12 lie just outside the range and must answer 0, which pins both ends of 9 to 11.
  for (int state : {eCalculatingOrientation, eCalculatingPosition})
    for (int t : {8, 9, 10, 11, 12}) EXPECT_EQ(Make(state)->ProcessTamsoInfo(t), (t >= 9 && t <= 11) ? 3 : 0);

  struct SCase {
    int state;
    int status;
    bool heading;
    int code;
  };
  // The heading column picks the good or the absent source. Searching moves on at 12 or 13 even
  // without a heading, while 11 keeps it searching. Calculating the orientation needs both a
  // status such as 13 and a heading: 8 with a heading stays. In the position state, 13 without a
  // heading falls back to 4, but 9 without one stays, so a missing heading alone does not force
  // the change.
  const SCase cases[] = {
      {eWaitForStart, 12, true, 0},
      {eZWJStarting, 13, true, 0},
      {eZWJSearching, 11, true, 0},
      {eZWJSearching, 12, false, 4},
      {eZWJSearching, 13, false, 4},
      {eCalculatingOrientation, 10, true, 3},
      {eCalculatingOrientation, 12, false, 0},
      {eCalculatingOrientation, 13, true, 5},
      {eCalculatingOrientation, 8, true, 0},
      {eCalculatingPosition, 11, true, 3},
      {eCalculatingPosition, 12, true, 0},
      {eCalculatingPosition, 13, false, 4},
      {eCalculatingPosition, 9, false, 0},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(Make(c.state)->QYJDataReceived(Reading(c.status), c.heading ? good : none), c.code)
        << "state " << c.state << " status " << c.status;
}

TEST(PaverStates, OnlyCalculatingPositionAllowsPositionsAndStatus8BlocksIt) {
  for (int state : {eWaitForStart, eZWJStarting, eZWJSearching, eCalculatingOrientation})
    EXPECT_FALSE(Make(state)->CanCalculatePosition());
  CFixedHeading good;
  good.m_heading = {1, 0, 0};
  // One object is kept through the whole sequence because the blocking depends on the last status
  // it has stored. That status starts at 13, so positions are allowed before any reading has
  // arrived.
  CCalculatingPositionState state;
  EXPECT_TRUE(state.CanCalculatePosition());
  // Status 8 blocks without leaving the state; the next reading with another status, 12 below,
  // lifts the block.
  state.QYJDataReceived(Reading(8), good);
  EXPECT_FALSE(state.CanCalculatePosition());
  state.QYJDataReceived(Reading(12), good);
  EXPECT_TRUE(state.CanCalculatePosition());
}

// The operator is told once that the heading is known again, after a reading without one.
TEST(PaverStates, TheOrientationGoodEventGoesOutOnlyAfterABadReading) {
  // Constructed before the state, so that an event sent at any point of the state's life would be
  // counted.
  CPublishedMessages<CUIEventMessage> events;
  CFixedHeading heading;
  CCalculatingOrientationState state;
  heading.m_heading = {0, 2, 0};
  EXPECT_EQ(state.QYJDataReceived(Reading(13), heading), 5);
  EXPECT_EQ(events.Count(), 0u) << "the flag starts set";
  // With x absent the state stays and remembers the bad reading; that memory is what lets the next
  // good reading send the event.
  heading.m_heading = {kNoValue, 2, 0};
  EXPECT_EQ(state.QYJDataReceived(Reading(12), heading), 0);
  heading.m_heading = {0, 2, 0};
  EXPECT_EQ(state.QYJDataReceived(Reading(12), heading), 5);
  // Repeats the good reading on the same object: the code is 5 again, but the count below must
  // still be one.
  EXPECT_EQ(state.QYJDataReceived(Reading(12), heading), 5);
  ASSERT_EQ(events.Count(), 1u);
  EXPECT_EQ(static_cast<int>(events.WaitFor(1)->m_Event), 143);
}

class PaverStateManagerTest : public ::testing::Test {
 protected:
  // Feeds the manager one connection record. The defaults describe device 8, the total station,
  // with no special status code; the code goes into the first further value, where the manager
  // looks for it.
  void Connection(int32_t state, WORD code = 0, int32_t device = 8) {
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = device;
    info->m_nConnectionState = state;
    info->m_awFurtherValues[0] = code;
    m_manager.ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(info));
  }
  std::string StateName() const { return m_manager.GetState()->GetName(); }

  // Members are constructed in this order, so m_manager has to stay last: its first state raises
  // message 8 during construction, and the collectors must already exist to see it. Destruction
  // runs in reverse, so the manager also goes before them.
  CDrivenTickClock m_clock;
  CPublishedMessages<CQM_FlashingMessageData> m_flashing;
  CPublishedMessages<CRequest> m_requests;
  CFixedHeading m_heading;
  CPaverStateManager m_manager;
};

TEST_F(PaverStateManagerTest, NormalSequenceRaisesAndClearsEachStatesMessageInOrder) {
  // Connection state 1 would move the waiting state on to starting if the record were taken, so
  // the unchanged name shows that device 3 was filtered out.
  Connection(1, 0, 3);
  EXPECT_EQ(StateName(), "CWaitForStartState") << "another device's record changes nothing";
  Connection(1);
  Connection(3);
  // The heading is still absent, which is enough to leave searching for code 4 but not to go
  // further.
  m_manager.OnTargetData(Reading(12), m_heading);
  EXPECT_EQ(StateName(), "CCalculatingOrientationState");
  EXPECT_FALSE(m_manager.CanCalculatePosition());
  m_heading.m_heading = {0, 2, 0};
  m_manager.OnTargetData(Reading(13), m_heading);
  EXPECT_EQ(StateName(), "CCalculatingPositionState");
  EXPECT_TRUE(m_manager.CanCalculatePosition());

  std::vector<std::pair<uint32_t, int>> seen;
  for (const CQM_FlashingMessageData& m : m_flashing.Messages()) seen.emplace_back(m.GetIdentifier(), m.GetShowFlag());
  // Pairs are message id and show flag. Each clear precedes the next raise because the old state
  // is released before the new one is built. The list ends with {18, 0} since
  // CCalculatingPositionState raises no message.
  const std::vector<std::pair<uint32_t, int>> expected{{8, 1},  {8, 0},  {9, 1},  {9, 0},
                                                       {10, 1}, {10, 0}, {18, 1}, {18, 0}};
  EXPECT_EQ(seen, expected);

  // Target lost while positioning: back to searching, positions stop at once.
  m_manager.OnTargetData(Reading(10), m_heading);
  // Reading status 10 answers 3 in the position state, although the heading is still good.
  EXPECT_EQ(StateName(), "CZWJSearchingState");
  EXPECT_FALSE(m_manager.CanCalculatePosition());
  // The total station gone silent (not found): back to waiting for start.
  Connection(0);
  EXPECT_EQ(StateName(), "CWaitForStartState");
}

TEST_F(PaverStateManagerTest, TargetLostIsRecognisedByStatusCodeNotText) {
  // Connection state 3 takes the waiting state straight to searching, skipping starting; with code
  // 0 no search is requested.
  Connection(3);
  EXPECT_EQ(m_requests.Count(), 0u);
  // A translated status text says nothing; the status code does.
  auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
  info->m_nSystemDevice = 8;
  info->m_nConnectionState = 3;
  info->m_strStatusText = "Ziel verloren";
  info->m_awFurtherValues[0] = CPaverStateManager::kTargetLostStatusCode;
  m_manager.ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(info));
  ASSERT_EQ(m_requests.Count(), 1u);
  EXPECT_EQ(m_requests.WaitFor(1)->GetType(), CPaverStateManager::kTargetSearchRequest);
  // The code on a record that is not connected asks for nothing.
  Connection(1, CPaverStateManager::kTargetLostStatusCode);
  // The manager was searching, so connection state 1 moves it to starting, and the count stays at
  // the one earlier request.
  EXPECT_EQ(m_requests.Count(), 1u);
}

TEST_F(PaverStateManagerTest, TrackingLossFromTamsoInfo) {
  Connection(3);
  m_heading.m_heading = {1, 1, 0};
  // Two equal readings are needed: the first leaves searching for the orientation state, and only
  // the second, handled by that new state, uses the heading to reach the position state.
  m_manager.OnTargetData(Reading(12), m_heading);
  m_manager.OnTargetData(Reading(12), m_heading);
  ASSERT_EQ(StateName(), "CCalculatingPositionState");
  auto info = std::make_shared<CTamsoInfo>();
  // The manager takes the tracking status from this field; 9 is the lowest value that sends a
  // positioning state back to searching.
  info->m_nIdentifier = 9;
  m_manager.ProcessMessage(std::shared_ptr<const CTamsoInfo>(info));
  EXPECT_EQ(StateName(), "CZWJSearchingState");
}

}  // namespace
}  // namespace kavren
