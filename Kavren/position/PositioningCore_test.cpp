// The 3D positioning core: sensor readiness, what the sensor set passes to its sensors, and the
// evaluation of machine-frame points against the design surface.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kavren/position/PositioningEngine.h"
#include "Kavren/position/SensorSet.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

// Does no work except to write each call, with its own name in front, into a list that several
// sensors share. One shared list shows the order across sensors, which a list per sensor could
// not.
class CRecordingSensor : public CDeviceHandlerBase {
 public:
  CRecordingSensor(std::string name, std::vector<std::string>& calls)
      : CDeviceHandlerBase(CDeviceHandlerConnectionInfo()), m_strName(std::move(name)), m_calls(calls) {}
  void Stop() override { m_calls.push_back(m_strName + " stop"); }
  void SetTarget(int number) override { m_calls.push_back(m_strName + " revision " + std::to_string(number)); }
  void WriteDiagnosticFiles(const std::string& folder) override { m_calls.push_back(m_strName + " files " + folder); }

 private:
  std::string m_strName;
  // Held by reference, so the list must outlive the sensor. The test declares it before the set,
  // so it is destroyed after the set and the sensors in it.
  std::vector<std::string>& m_calls;
};

// Stubs out the pure virtual methods so that the base's status table and its loops over the
// sensors can run alone. The using-declaration makes the protected AddSensor callable from a test.
class CTestSensorSet : public C3DSensorSet {
 public:
  CTestSensorSet() : C3DSensorSet(nullptr) {}
  bool CalculateSolution(C3DSolution&) override { return true; }
  void PublishSensorDiagnostics(const C3DSolution&) override {}
  void OnSensorStatus(const CSensorData&) override {}
  using C3DSensorSet::AddSensor;
};

TEST(PavingSensorSet, ASensorCountsAsReadyOnlyWithAValueOrAnAveragedResult) {
  CTestSensorSet set;
  EXPECT_TRUE(set.AllRequiredSensorsReady()) << "no required kinds";
  set.SetRequiredSensors({3, 40});
  // A required sensor that never reported is not ready.
  EXPECT_FALSE(set.AllRequiredSensorsReady());
  EXPECT_EQ(set.GetSensorStatus(3), eSensorDataNoData);
  struct Case {
    int status;
    bool ready;
  } cases[] = {{0, true}, {2, true}, {1, false}, {3, false}, {4, false}, {5, false}};
  // Kind 40 is made ready once and stays so; from here the overall result depends on kind 3 alone.
  set.SetSensorStatus(CSensorData(40, eSensorDataValid, 0));
  for (const Case& c : cases) {
    // Each reading overwrites the one before it, so the order of the cases does not matter.
    EXPECT_EQ(set.SetSensorStatus(CSensorData(3, c.status, 0)), 3);
    EXPECT_EQ(set.AllRequiredSensorsReady(), c.ready) << "status " << c.status;
  }
  // A kind outside the table is not recorded and changes nothing.
  EXPECT_EQ(set.SetSensorStatus(CSensorData(CSensorData::kKindCount + 5, eSensorDataValid, 0)),
            CSensorData::kKindCount + 5);
}

TEST(PavingSensorSet, RevisionsStopsAndSnapshotsReachEverySensorInOrder) {
  std::vector<std::string> calls;
  CTestSensorSet set;
  set.AddSensor(std::make_shared<CRecordingSensor>("a", calls));
  set.AddSensor(std::make_shared<CRecordingSensor>("b", calls));
  set.ProcessMessage(std::make_shared<const store::CRevision>(17));
  // Kind 3 must add nothing to the list; the two "files" entries expected below come from the kind
  // 4 message.
  set.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(3, 0));
  set.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(4, 0));
  set.StopSensors();
  EXPECT_EQ(calls, (std::vector<std::string>{"a revision 17", "b revision 17", "a files \\SystemSnap",
                                             "b files \\SystemSnap", "a stop", "b stop"}));
  std::vector<CDeviceHandlerConnectionInfo> records;
  set.CollectDeviceRecords(records);
  EXPECT_EQ(records.size(), 2u);
}

// A level design at elevation 10 that ends at x = 100. It keeps the last point, the last handle
// and the number of calls, so a test can check what the engine handed over and whether it asked at
// all.
class CFlatSurface : public CDesignSurface {
 public:
  int AddDesignHandle(int32_t) override { return 0; }
  double ElevationAt(const C3DCoord& point, int handle) override {
    ++m_nCalls;
    m_last = point;
    m_nHandle = handle;
    // x = 100 itself still has a design. The last check of the test maps (0, 200, 0) through frame
    // 0 to x = 200 and so gets no elevation.
    return point.x > 100 ? kNoValue : 10.0;
  }
  int m_nCalls = 0;
  int m_nHandle = -1;
  C3DCoord m_last;
};

class CTestEngine : public C3DPositioningEngine {
 public:
  bool GetLineGuidanceAtFramePoint(int, const C3DCoord&, const C3DSolution&, int, CGuidableElementLocation&) override {
    return false;
  }
  bool GetDesignSlopeAlongHeading(double, const C3DCoord&, double&) override { return false; }
  bool GetDesignElevationAt(const C3DCoord&, double&) override { return false; }
  void PublishNavigationParameters(const C3DSolution&) override {}
  void PublishScreedModelData(const C3DSolution&) override {}
};

CMachineFrame Frame(double x, double y, double z) {
  CMachineFrame frame;
  frame.m_origin = {x, y, z};
  // Turned a quarter to the right: forward is east, across is south.
  frame.m_xAxis = {0, -1, 0};
  frame.m_yAxis = {1, 0, 0};
  frame.m_zAxis = {0, 0, 1};
  return frame;
}

TEST(PavingPositioningEngine, FramePointsAreMappedAndMeasuredAgainstTheDesign) {
  CTestEngine engine;
  // Frames 0 and 2 lie at the origin, so a mix-up of frames shows: (1, 2, 3) through either has
  // grid z 3 and height -7 instead of 5.5.
  CMachineFrames frames{Frame(0, 0, 0), Frame(50, 60, 12.5), Frame(0, 0, 0)};
  EXPECT_EQ(engine.HeightAboveDesign(0, {1, 2, 3}, frames, 1), kNoValue) << "no design surface";

  auto surface = std::make_shared<CFlatSurface>();
  engine.SetDesignSurface(surface);
  // (1, 2, 3) in frame 1: 50 + 2, 60 - 1, 12.5 + 3.
  EXPECT_DOUBLE_EQ(engine.HeightAboveDesign(4, {1, 2, 3}, frames, 1), 5.5);
  EXPECT_EQ(surface->m_last, (C3DCoord{52, 59, 15.5}));
  EXPECT_EQ(surface->m_nHandle, 4);
  EXPECT_DOUBLE_EQ(engine.DesignElevationAtFramePoint(4, {1, 2, 3}, frames, 1), 10.0);
  // Only the low byte names the frame: 257 is frame 1.
  EXPECT_DOUBLE_EQ(engine.HeightAboveDesign(4, {1, 2, 3}, frames, 257), 5.5);

  // Clears the calls made by the checks above, so that a count of 0 after the loop proves that the
  // surface was not asked.
  surface->m_nCalls = 0;
  struct Case {
    const char* name;
    C3DCoord point;
    int frame;
  } absent[] = {
      {"frame index 3 of 3 frames", {1, 2, 3}, 3},
      {"frame index 259 is 3", {1, 2, 3}, 259},
      {"absent coordinate", {1, kNoValue, 3}, 1},
      {"negated absent coordinate", {-kNoValue, 2, 3}, 1},
  };
  for (const Case& c : absent) {
    EXPECT_EQ(engine.HeightAboveDesign(0, c.point, frames, c.frame), kNoValue) << c.name;
    EXPECT_EQ(engine.DesignElevationAtFramePoint(0, c.point, frames, c.frame), kNoValue) << c.name;
  }
  EXPECT_EQ(surface->m_nCalls, 0) << "nothing is evaluated for a point that cannot be mapped";
  // No design below the point.
  EXPECT_EQ(engine.HeightAboveDesign(0, {0, 200, 0}, frames, 0), kNoValue);
}

}  // namespace
}  // namespace kavren
