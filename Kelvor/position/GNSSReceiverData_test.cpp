/*
 * Checks the receiver store by feeding it hand-made records and reading back the gap count, the
 * baseline, the accuracy codes and the reported sensor statuses. Most tests build a fresh object
 * for each case, because the gap counter and the accuracy filter carry over from call to call.
 * Status tests set the accuracy estimates themselves wherever a good position is expected, since
 * storing a record does not set them. Expected statuses are read by bare sensor index: 1 is
 * positioning, 2 the blade slope, 14 the laser augmentation and 25 the target.
 */
#include "Kelvor/position/GNSSReceiverData.h"

#include <gtest/gtest.h>

#include "Kelvor/position/GPSInfo.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// Builds a valid record. The default type 6 is high enough for the baseline and is an acceptable
// type, so a test names a type only when it matters. The precision figures are left for the caller
// to set.
CGPSPositionData Record(int component, DWORD time, BYTE epoch, int type = 6, C3DCoord position = {0, 0, 0}) {
  CGPSPositionData record(component, eSensorDataValid, time);
  record.m_bEpochCounter = epoch;
  record.m_nQuality = type;
  record.m_position = position;
  return record;
}

CGNSSSettings TwoReceivers() {
  CGNSSSettings settings;
  settings.bTwoReceivers = true;
  return settings;
}

// The ticks are 30 ms apart, which is 3 units and so within the range where the counters decide.
// Both counters are 7, the gap is 0 and the baseline is formed.
TEST(GNSSReceiverData, SimultaneousEpochsFormTheBaseline) {
  CGNSSReceiverData gnss(TwoReceivers());
  gnss.OnGPSPositionData(Record(1, 1000, 7, 6, {10, 20, 30}));
  gnss.OnGPSPositionData(Record(2, 1030, 7, 6, {11, 22, 33}));
  EXPECT_EQ(gnss.GetBaseline(), (C3DCoord{1, 2, 3}));
  EXPECT_EQ(gnss.GetMissedEpochs(), 0);
  CGNSSReceiverData autonomous(TwoReceivers());
  // The readings are of one moment, but type 2 is below the required 3, so the baseline keeps its
  // initial unknown value.
  autonomous.OnGPSPositionData(Record(1, 1000, 7, 2));
  autonomous.OnGPSPositionData(Record(2, 1000, 7, 6));
  EXPECT_TRUE(IsCoordInvalid(autonomous.GetBaseline()));
}

// Covers both sources of the gap, the tick and the epoch counter, and the run of gaps that ends in
// a loss. With the default intervals, a gap of up to 11 counts as in step.
TEST(GNSSReceiverData, MissedEpochs) {
  struct Arrival {
    int component;
    DWORD time;
    BYTE epoch;
  };
  // The expected count is the one after the last arrival. For twelve epochs, the ticks differ by
  // only 10 units, so the counters decide and 12 exceeds 11. For two seconds, the tick gap of 200
  // units overrides the equal counters. For the tick wrap, 0xFFFFFFF0 to 0x10 is 32 ms, not a gap
  // of nearly the whole range.
  const struct {
    const char* name;
    std::vector<Arrival> arrivals;
    int missed;
    bool firstLost, secondLost;
  } cases[] = {
      {"five epochs apart are tolerated", {{1, 1000, 10}, {2, 1050, 15}}, 0, false, false},
      {"twelve epochs apart count", {{1, 1000, 10}, {2, 1100, 22}}, 1, false, false},
      {"two seconds apart count, counters aside", {{1, 1000, 10}, {2, 3000, 10}}, 1, false, false},
      {"counters wrap", {{1, 1000, 254}, {2, 1030, 1}}, 0, false, false},
      {"ticks wrap", {{1, 0xFFFFFFF0u, 3}, {2, 0x10, 3}}, 0, false, false},
      {"fourth gapped arrival loses the other receiver",
       {{1, 1000, 10}, {2, 3000, 10}, {2, 3100, 10}, {2, 3200, 10}, {2, 3300, 10}},
       3,
       true,
       false},
      // Isolated gaps hours apart never add up: every arrival in step ends a run of gaps.
      {"isolated gaps",
       {{1, 1000, 10},
        {2, 3000, 10},
        {1, 3000, 10},
        {2, 9000, 10},
        {1, 9000, 10},
        {2, 15000, 10},
        {1, 15000, 10},
        {2, 21000, 10},
        {1, 21000, 10},
        {2, 27000, 10}},
       1,
       false,
       false},
      {"in step after gaps", {{1, 1000, 10}, {2, 3000, 10}, {2, 3100, 10}, {1, 3100, 11}}, 0, false, false},
  };
  // The fourth gapped arrival leaves the count at 3, since the loss is declared instead of
  // counting on. It is the first receiver that is lost there, because the second is the one still
  // delivering. In the isolated case each record of the first receiver resets the count, so only
  // the final gap remains.
  for (const auto& c : cases) {
    CGNSSReceiverData gnss(TwoReceivers());
    for (const Arrival& a : c.arrivals) gnss.OnGPSPositionData(Record(a.component, a.time, a.epoch));
    EXPECT_EQ(gnss.GetMissedEpochs(), c.missed) << c.name;
    EXPECT_EQ(gnss.GetFirst().GetStatus() == eSensorDataNoData, c.firstLost) << c.name;
    EXPECT_EQ(gnss.GetSecond().GetStatus() == eSensorDataNoData, c.secondLost) << c.name;
  }
}

// Mirrors the loss case above with the receivers swapped: the second one falls silent while the
// first goes on.
TEST(GNSSReceiverData, LostReceiverBecomesTypeOneUnlessOld) {
  for (const int type : {6, 2}) {
    CGNSSReceiverData gnss(TwoReceivers());
    gnss.OnGPSPositionData(Record(2, 1000, 10, type));
    // Four arrivals, at 3000, 3100, 3200 and 3300, all 2 s or more after the second receiver's
    // record. Three use up the default allowance and the fourth declares the loss.
    for (DWORD t = 3000; t <= 3300; t += 100) gnss.OnGPSPositionData(Record(1, t, 10));
    EXPECT_EQ(gnss.GetSecond().GetStatus(), eSensorDataNoData);
    // The status changes for both types, but the type 2 is kept while the 6 becomes 1.
    EXPECT_EQ(gnss.GetSecond().m_nQuality, type == 2 ? 2 : 1);
  }
}

// The ticks are 300 ms apart, so the counters are used and give 30. Without the flag the limit
// would be 11 and this arrival would count as a gap.
TEST(GNSSReceiverData, EpochToleranceWidensTheCheck) {
  CGNSSReceiverData gnss(TwoReceivers());
  gnss.SetEpochToleranceFlag(true);
  gnss.OnGPSPositionData(Record(1, 1000, 10));
  gnss.OnGPSPositionData(Record(2, 1300, 40));  // 30 epochs: within 10 + 30
  EXPECT_EQ(gnss.GetMissedEpochs(), 0);
}

TEST(GNSSReceiverData, FixedBaselineTestOnlyInASimulationRun) {
  for (const bool simulation : {true, false}) {
    // The capture has to exist before the receiver object, because the lines looked for are
    // written in its constructor.
    CTraceCapture trace;
    CGNSSSettings settings = TwoReceivers();
    settings.bFixedBaselineTest = true;
    settings.bSimulationRun = simulation;
    CGNSSReceiverData gnss(settings);
    gnss.OnGPSPositionData(Record(2, 1000, 10, 6, {5, 0, 0}));
    // In a simulation run the x of 5 is stored as 8; otherwise the record is stored unchanged
    // although the setting asks for the shift.
    EXPECT_EQ(gnss.GetSecond().m_position.x, simulation ? 8.0 : 5.0);
    EXPECT_EQ(trace.Contains("GPSFixedBaselineTest is set but ignored"), !simulation);
    EXPECT_EQ(trace.Contains("GPSFixedBaselineTest is on"), simulation);
  }
}

// Type 7 is accepted only when coarse mode and the SBAS rule come together, so each is also tried
// without the other. Types 3 and 4 lie on either side of the general threshold. Mode 3 stands for
// an unknown mode and has a limit of 0.
TEST(GNSSReceiverData, AccuracyLimitsAndAcceptableTypes) {
  const struct {
    int mode;
    bool sbas;
    double limit;
    bool seven;
  } cases[] = {{0, true, 0.03, false},
               {1, true, 0.05, false},
               {2, false, 0.1, false},
               {2, true, 0.1, true},
               {3, true, 0, false}};
  for (const auto& c : cases) {
    CGNSSSettings settings;
    settings.nAccuracyMode = c.mode;
    settings.bCoarseAllowsSBAS = c.sbas;
    EXPECT_EQ(settings.GetAccuracyLimit(), c.limit);
    const CGNSSReceiverData gnss(settings);
    EXPECT_EQ(gnss.IsAcceptablePositionType(7), c.seven);
    EXPECT_TRUE(gnss.IsAcceptablePositionType(4));
    EXPECT_FALSE(gnss.IsAcceptablePositionType(3));
  }
}

TEST(GNSSReceiverData, AccuracyEstimatesAndModes) {
  // Default settings mean medium accuracy, with a limit of 0.05 m.
  CGNSSReceiverData gnss{CGNSSSettings{}};
  CGPSPositionData first = Record(1, 0, 0);
  first.m_wErrorEstimate1 = 20;
  first.m_wErrorEstimate2 = 80;
  gnss.SetAccuracyEstimates(first);
  EXPECT_DOUBLE_EQ(gnss.GetHorizontalAccuracy(), 0.02);
  EXPECT_NE(gnss.CheckAccuracy(0), 1);  // vertical 0.08 above 0.05
  EXPECT_EQ(gnss.CheckAccuracy(2), 1);  // vertical ignored
  // Ignoring the horizontal estimate does not help, as it is the vertical 0.08 that exceeds the
  // limit.
  EXPECT_NE(gnss.CheckAccuracy(1), 1);
  CGPSPositionData second = Record(2, 0, 0);
  second.m_wErrorEstimate1 = 4095;
  second.m_wErrorEstimate2 = 10;
  // The worse figure is taken per direction: 4095 against 20 makes the horizontal estimate
  // unknown, and 80 against 10 leaves the vertical one at 0.08, each from a different receiver.
  gnss.SetAccuracyEstimates(first, second);
  EXPECT_EQ(gnss.GetHorizontalAccuracy(), 1e308);
  EXPECT_DOUBLE_EQ(gnss.GetVerticalAccuracy(), 0.08);
  EXPECT_NE(gnss.CheckAccuracy(2), 1);  // an unknown estimate is poor accuracy
}

// Shows that the code for a poor sample depends on the samples before it. The same poor estimates
// of 0.2 m give 48 at once on an empty history, but 47 first when good samples came before.
TEST(GNSSReceiverData, PersistentLowAccuracyBecomesExtended) {
  CGNSSReceiverData gnss{CGNSSSettings{}};
  CGPSPositionData poor = Record(1, 0, 0);
  poor.m_wErrorEstimate1 = 200;
  poor.m_wErrorEstimate2 = 200;
  gnss.SetAccuracyEstimates(poor);
  std::vector<int> codes;
  for (int i = 0; i < 7; ++i) codes.push_back(gnss.CheckAccuracy(0));
  EXPECT_EQ(codes, (std::vector<int>{48, 48, 48, 48, 48, 48, 48}));  // the first poor flag is half of one
  CGNSSSettings longer;
  // A short filter lets two good samples outvote the first poor one, without a long run of calls.
  longer.nLowAccuracyFilterLength = 3;
  CGNSSReceiverData three(longer);
  CGPSPositionData good = Record(1, 0, 0);
  good.m_wErrorEstimate1 = good.m_wErrorEstimate2 = 10;
  three.SetAccuracyEstimates(good);
  EXPECT_EQ(three.CheckAccuracy(0), 1);
  EXPECT_EQ(three.CheckAccuracy(0), 1);
  three.SetAccuracyEstimates(poor);
  // The three samples are now good, good, poor, so the median is still good and the code is 47.
  // The next call makes them good, poor, poor, and the code rises to 48.
  EXPECT_EQ(three.CheckAccuracy(0), 47);
  EXPECT_EQ(three.CheckAccuracy(0), 48);
}

class FactsBench : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so this member exists before the test body
  // starts and is destroyed after it.
  CScopedPositionStatusFacts m_facts;
};

using ReportPositioningStatusTest = FactsBench;

// Each pair of types is reported once with one receiver and once with two. The rows where the two
// columns differ show what the second receiver adds.
TEST_F(ReportPositioningStatusTest, EveryTypeForOneAndTwoReceivers) {
  const struct {
    int t1, t2;
    int one;  // the code with one receiver
    int two;  // the code with two receivers
  } cases[] = {
      {0, 6, 42, 42}, {0, 1, 42, 40}, {1, 1, 3, 3},   {1, 6, 3, 41}, {2, 6, 44, 44}, {2, 3, 44, 44},
      {3, 6, 46, 46}, {3, 3, 45, 45}, {3, 1, 45, 40}, {4, 6, 1, 1},  {5, 1, 1, 40},  {4, 1, 1, 48},
      {6, 0, 1, 42},  {6, 2, 1, 44},  {6, 3, 1, 45},  {6, 9, 1, 43}, {9, 6, 43, 43}, {7, 6, 46, 46},
      {7, 3, 45, 45}, {10, 3, 0, 45}, {10, 6, 0, 0},  {6, 8, 1, 37},
  };
  for (const bool two : {false, true}) {
    for (const auto& c : cases) {
      CGNSSSettings settings;
      settings.bTwoReceivers = two;
      CGNSSReceiverData gnss(settings);
      CGPSPositionData good = Record(1, 0, 0, c.t1);
      // A figure of 10 is 0.01 m, well within the limit, so types 4 to 6 give 1 and any other code
      // comes from the types.
      good.m_wErrorEstimate1 = good.m_wErrorEstimate2 = 10;
      gnss.SetAccuracyEstimates(good);
      CMachinePositionStatus status;
      // No position record has been stored, so the types come from the arguments alone and no base
      // station conflict gets in the way.
      gnss.ReportPositioningStatus(status, c.t1, c.t2, true, {}, false);
      EXPECT_EQ(status.GetSensorStatus(1), two ? c.two : c.one) << c.t1 << "/" << c.t2 << (two ? " two" : " one");
    }
  }
}

// Walks through the base station tests in the order the code makes them, then type 8 with and
// without a base.
TEST_F(ReportPositioningStatusTest, PRTKAndBaseStations) {
  struct Case {
    const char* name;
    bool allowed, two;
    DWORD base1;
    BYTE flag1;
    DWORD base2;
    int t1;
    int code;
  };
  // The first case has a valid base and flag, so only the missing permission can give 37. In the
  // second receiver case the first has no base at all, which lets the test reach the second one's
  // state.
  const Case cases[] = {
      {"P-RTK base, not allowed", false, false, 1, 1, 0, 6, 37},
      {"unknown base state", true, false, 2, 1, 0, 6, 38},
      {"base without flag", true, false, 1, 0, 0, 6, 38},
      {"second receiver on a base", true, true, 0, 0, 1, 6, 37},
      {"full RTK giving P-RTK, allowed", true, false, 0, 0, 0, 8, 38},
      {"full RTK giving P-RTK, not allowed", false, false, 0, 0, 0, 8, 37},
      {"P-RTK on its base", true, false, 1, 1, 0, 8, 1},
      {"P-RTK fine", true, false, 1, 1, 0, 6, 1},
  };
  for (const Case& c : cases) {
    CGNSSSettings settings;
    settings.bPRTKAllowed = c.allowed;
    settings.bTwoReceivers = c.two;
    CGNSSReceiverData gnss(settings);
    CGPSPositionData first = Record(1, 0, 0, c.t1);
    first.m_dwBaseStationState = c.base1;
    first.m_bBaseFlag = c.flag1;
    first.m_wErrorEstimate1 = first.m_wErrorEstimate2 = 10;
    // The base state and flag are read from the stored record, so here it must be delivered and
    // not just described by the type argument.
    gnss.OnGPSPositionData(first);
    CGPSPositionData second = Record(2, 0, 0, 6);
    second.m_dwBaseStationState = c.base2;
    gnss.OnGPSPositionData(second);
    // Storing the record does not set the estimates; without this call the last two cases would be
    // poor accuracy instead of 1.
    gnss.SetAccuracyEstimates(first);
    CMachinePositionStatus status;
    gnss.ReportPositioningStatus(status, c.t1, 6, true, {}, false);
    EXPECT_EQ(status.GetSensorStatus(1), c.code) << c.name;
  }
}

// Uses two status objects for each type. The one with a fault shows that the fault is not cleared,
// and the fresh one shows that no code at all is written to the blade slope sensor.
TEST_F(ReportPositioningStatusTest, AGoodSecondReceiverReportsNothingElsewhere) {
  CGNSSReceiverData gnss(TwoReceivers());
  CGPSPositionData good = Record(1, 0, 0, 6);
  good.m_wErrorEstimate1 = good.m_wErrorEstimate2 = 10;
  gnss.SetAccuracyEstimates(good);
  for (const int t2 : {4, 5, 6}) {
    CMachinePositionStatus status;
    status.SetSensorStatus(2, 3);  // a blade slope fault found earlier in the cycle
    CMachinePositionStatus fresh;
    gnss.ReportPositioningStatus(status, 6, t2, true, {}, false);
    gnss.ReportPositioningStatus(fresh, 6, t2, true, {}, false);
    EXPECT_EQ(status.GetSensorStatus(2), 3) << t2;
    EXPECT_EQ(fresh.GetSensorStatus(2), 0) << t2;
    EXPECT_EQ(fresh.GetSensorStatus(1), 1) << t2;
  }
}

TEST_F(ReportPositioningStatusTest, TotalStationStatesAndTarget) {
  const int expected[] = {3, 23, 24, 26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 1};
  // States -1 and 14 lie just outside the table on either side and must report nothing, leaving
  // the sensor at 0.
  for (int state = -1; state <= 14; ++state) {
    CGNSSReceiverData gnss{CGNSSSettings{}};
    CMachinePositionStatus status;
    CTotalStationState station;
    station.bPresent = true;
    station.nState = state;
    gnss.ReportPositioningStatus(status, 1, 1, false, station, false);
    EXPECT_EQ(status.GetSensorStatus(1), state >= 0 && state <= 13 ? expected[state] : 0) << state;
    // The station is not of the ZWJ family here, so the target sensor stays unreported whatever
    // the state.
    EXPECT_EQ(status.GetSensorStatus(25), 0);
  }
  // Signals 2 and 3 lie on either side of the threshold. The 25 in the expectation is a status
  // code that happens to equal the sensor's index.
  for (const int signal : {2, 3}) {
    CGNSSReceiverData gnss{CGNSSSettings{}};
    CMachinePositionStatus status;
    CTotalStationState station{true, true, 13, signal};
    gnss.ReportPositioningStatus(status, 1, 1, false, station, false);
    EXPECT_EQ(status.GetSensorStatus(25), signal < 3 ? 25 : 1);
  }
}

// With neither a station nor GNSS, the types passed in play no part. The stored 3 is there to
// prove that the 0 overwrites it.
TEST_F(ReportPositioningStatusTest, NoPositioningAndLaserAugmentation) {
  CGNSSReceiverData gnss{CGNSSSettings{}};
  CMachinePositionStatus status;
  status.SetSensorStatus(1, 3);
  gnss.ReportPositioningStatus(status, 1, 1, false, {}, true);
  EXPECT_EQ(status.GetSensorStatus(1), 0);  // "Not Used" replaces whatever was stored
  EXPECT_EQ(status.GetSensorStatus(14), 3);
  CMachinePositionStatus without;
  gnss.ReportPositioningStatus(without, 1, 1, false, {}, false);
  EXPECT_EQ(without.GetSensorStatus(14), 0);
  EXPECT_EQ(without.GetVerticalAccuracy(), 4);  // capped by the unused positioning sensor's 0
}

// Gives one valid and one unusable record of each kind, with a nonzero figure in each unusable
// one, so that a figure copied by mistake would show.
TEST(GNSSReceiverData, GPSInfoTakesOnlyValidRecords) {
  CGNSSReceiverData gnss(TwoReceivers());
  CGPSPositionData first = Record(1, 0, 0);
  first.m_wErrorEstimate1 = 11;
  first.m_wErrorEstimate2 = 22;
  CGPSPositionData second = Record(2, 0, 0);
  // The status is changed before delivery; the 33 set next must then not reach the result, which
  // keeps 4095.
  second.SetStatus(eSensorDataInvalid);
  second.m_wErrorEstimate1 = 33;
  gnss.OnGPSPositionData(first);
  gnss.OnGPSPositionData(second);
  CGPSPositionDiagnosticsData firstDiagnostics(1, eSensorDataValid, 0);
  // Chosen above the signed 16-bit range, so the result of -2 shows the bits being read as signed.
  firstDiagnostics.m_wSecondValue = 0xFFFE;
  firstDiagnostics.m_bSatellitesUsed = 9;
  CGPSPositionDiagnosticsData secondDiagnostics(2, eSensorDataNoData, 0);
  secondDiagnostics.m_bSatellitesUsed = 7;
  gnss.OnGPSDiagnostics(firstDiagnostics);
  gnss.OnGPSDiagnostics(secondDiagnostics);
  CGPSInfo info;
  gnss.FillGPSInfo(info, 1234);
  EXPECT_EQ(info.m_dwTimeStamp, 1234u);
  EXPECT_EQ(info.m_nFirstDiagnosticsValue, -2);
  EXPECT_EQ(info.m_bFirstDiagnosticsByte, 9);
  // The second receiver's fields still hold the values a new object starts with, -1 and 255, and
  // not the 7 of its record without data.
  EXPECT_EQ(info.m_nSecondDiagnosticsValue, -1);
  EXPECT_EQ(info.m_bSecondDiagnosticsByte, 255);
  EXPECT_EQ(info.m_wFirstHorizontalPrecision, 11);
  EXPECT_EQ(info.m_wFirstVerticalPrecision, 22);
  EXPECT_EQ(info.m_wSecondHorizontalPrecision, 4095);
  EXPECT_EQ(info.m_wSecondVerticalPrecision, 4095);
}

// One figure is known and the other unknown, so the details show both the conversion to metres and
// the unknown value.
TEST(GNSSReceiverData, FillsTheGNSSDetailsOfARecord) {
  CGNSSReceiverData gnss(TwoReceivers());
  CGPSPositionData first = Record(1, 0, 42, 6);
  first.m_wErrorEstimate1 = 12;
  first.m_wErrorEstimate2 = 4095;
  gnss.OnGPSPositionData(first);
  gnss.OnGPSPositionData(Record(2, 0, 42, 4));
  // The quality figures come from this call, while the epoch and the types come from the stored
  // records.
  gnss.SetAccuracyEstimates(first);
  CMachinePosition before(0);
  gnss.FillGNSSDetails(before);
  EXPECT_EQ(before.m_bGNSSMode, 15) << "no diagnostics record yet";
  // The GNSS mode is the status byte of the first receiver's diagnostics; the second's is not.
  CGPSPositionDiagnosticsData diagnostics(1, eSensorDataValid, 0);
  diagnostics.m_bInfoBits = 7;
  gnss.OnGPSDiagnostics(diagnostics);
  CGPSPositionDiagnosticsData other(2, eSensorDataValid, 0);
  other.m_bInfoBits = 3;
  // Delivered after the first receiver's diagnostics, so a mode simply taken from the latest
  // record would be 3 and not 7.
  gnss.OnGPSDiagnostics(other);
  CMachinePosition position(0);
  gnss.FillGNSSDetails(position);
  EXPECT_EQ(position.m_bGNSSDetailsPresent, 1);
  EXPECT_DOUBLE_EQ(position.m_dHorizontalQuality, 0.012);
  EXPECT_EQ(position.m_dVerticalQuality, 1e308);
  EXPECT_EQ(position.m_bGNSSMode, 7);
  EXPECT_EQ(position.m_bLeftReceiverEpoch, 42);
  EXPECT_EQ(position.m_nLeftPositionType, 6);
  EXPECT_EQ(position.m_nRightPositionType, 4);
}

}  // namespace
