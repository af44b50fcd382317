// The KWOBL dozer's estimator, built by its machine definition: the offset points turned by the
// heading (north, east, reversing), no heading or an incomplete offsets record leaving no current
// pose, the sensors it needs, and the pipeline the definition builds around it.

#include "gnc/SE_Dozer_KWOBL.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gnc/ApplicationInterface.h"
#include "gnc/EngineSettingsKeys.h"
#include "gnc/MachineDefinitionDozerKWOBL.h"
#include "gnc/testing/PipelineHarness.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace GNC {
namespace {

// Each test builds an engine around the fixture's machine body, publishes samples under the
// identifiers of its sensors and reads the result from the pipeline's estimates. Antenna positions
// establish the heading, and an offsets record then runs the cycle that places the points and
// poses. The order therefore matters: gear first where it is used, then the positions, then the
// record. The sensors are fixture members because their identifiers must be the same in the body
// and in the published samples.
CSensorRecord Sensor(int kind) {
  CSensorRecord s;
  s.m_nId = NextIdentifier();
  s.m_nKind = kind;
  return s;
}

class KWOBLTest : public ::testing::Test {
 protected:
  KWOBLTest() {
    RegisterEngineSettingsKeys();
    m_body.m_vecSensors = {m_antenna, m_gear, m_offsets};
    // Two conflicts are allowed, so three positions in a row against the gear are enough to change
    // the direction.
    m_parameters.m_nGearDirConflictsAllowed = 2;
    // The tracks move in steps of 2 m, longer than this interval length.
    m_parameters.m_dOrientationIntervalLength = 1.0;
    m_parameters.m_dLowAccuracyOrientationIntervalLength = 1.0;
    m_parameters.m_bOrientationIntervalCount = 10;
    m_parameters.m_dMaxOrientationIntervalLength = 20.0;
  }
  // Each build starts a new track: the last estimator left its own in the settings.
  bool Build(const CImplementRecord& body) {
    m_engine.Reset();
    store::CKeyID<std::string> track;
    // The key is written only when the settings already hold one.
    if (track.Find(store::GetAppSettings(), COrientationEstimator::kTrackKey)) {
      store::CChangeSet changes;
      track.SetValue("", &changes);
      changes.Commit();
    }
    CMachineDefinitionDozerKWOBL definition;
    // The definition does not bring a machine body of its own; without this one, Initialise fails.
    AddOrReplaceImplement(definition.m_vecImplements, body);
    return m_engine.Initialise(definition, m_parameters);
  }
  // The clock restarts at 10 on each call, so three positions are stamped 10.1, 10.2 and 10.3, all
  // before the records at 11.0.
  void Drive(const std::vector<C3DCoord>& positions) {
    double t = 10;
    for (const C3DCoord& p : positions) SensorDataGPSNotification::Publish(m_antenna.m_nId, {t += 0.1, p, 0.01, 0, 0});
  }
  // Each offset is right, forward, up. Points 0 and 1 lie 3 m apart at the same forward distance
  // and height; 2 and 3 are 0.5 m further forward and 0.1 m higher. Zero pitch and roll leave the
  // heading as the only rotation.
  static CSensorDataQDMRDynamicOffsets Record(double time) {
    CSensorDataQDMRDynamicOffsets r;
    r.m_dTime = time;
    r.m_offsets[0] = {-1.5, 2.0, -2.5};
    r.m_offsets[1] = {1.5, 2.0, -2.5};
    r.m_offsets[2] = {-1.5, 2.5, -2.4};
    r.m_offsets[3] = {1.5, 2.5, -2.4};
    r.m_dPitch = 0.0;
    r.m_dRoll = 0.0;
    return r;
  }
  // The reference belongs to the current pipeline, so fetch it again after another Build.
  const CEstimates3D& Estimates() const { return *m_engine.GetPipeline().m_pEstimates3D; }

  // These initialisers run before the constructor body, which puts the finished sensors,
  // identifiers included, into m_body.
  CSensorRecord m_antenna = Sensor(CSE_Dozer_KWOBL::eKindAntenna);
  CSensorRecord m_gear = Sensor(CSE_Dozer_KWOBL::eKindGearDirection);
  CSensorRecord m_offsets = Sensor(CSE_Dozer_KWOBL::eKindDynamicOffsets);
  CImplementRecord m_body{0};
  CApplicationParameters m_parameters;
  CEngine m_engine{0.1, 50.0, std::make_shared<testing::CTestTime>(), nullptr};
};

TEST_F(KWOBLTest, TheOffsetsTurnWithTheHeading) {
  // For a heading h clockwise from north, x = a cos h + b sin h and y = b cos h - a sin h. East,
  // with h = 90 degrees, turns (-1.5, 2.0) into (2.0, 1.5); reversing north, with h = 180, negates
  // both.
  struct Case {
    const char* what;
    std::vector<C3DCoord> track;
    bool reverse;
    // Point 0 (offsets a = -1.5, b = 2.0, c = -2.5) relative to the antenna.
    C3DCoord point0;
  } cases[] = {
      {"north", {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}}, false, {-1.5, 2.0, -2.5}},
      {"east", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, false, {2.0, 1.5, -2.5}},
      {"reversing north", {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}}, true, {1.5, -2.0, -2.5}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Build(m_body)) << c.what;
    // The gear has to be known before the track starts, as the positions alone would read as
    // driving forwards.
    if (c.reverse) SensorDataGearDirectionNotification::Publish(m_gear.m_nId, {9.0, eGearReverse});
    Drive(c.track);
    SensorDataDynamicOffsetsNotification::Publish(m_offsets.m_nId, Record(11.0));
    const CEstimates3D& e = Estimates();
    ASSERT_TRUE(e.HasValidEstimate()) << c.what;
    const C3DCoord& P = c.track.back();
    // The points are absolute: north ends at (0, 4, 0), so point 0 is expected at (-1.5, 6, -2.5).
    const C3DCoord expected = P + c.point0;
    EXPECT_NEAR(e.m_vecPoints[0].x, expected.x, 1e-12) << c.what;
    EXPECT_NEAR(e.m_vecPoints[0].y, expected.y, 1e-12) << c.what;
    EXPECT_NEAR(e.m_vecPoints[0].z, expected.z, 1e-12) << c.what;
    const CImplementPose& blade = *e.FindImplement(1);
    EXPECT_TRUE(blade.m_bRefreshed) << c.what;
    EXPECT_EQ(blade.m_nStatus, 3) << c.what;
    // The blade axis runs from point 0 to point 1, its origin between them.
    const C3DCoord across = e.m_vecPoints[1] - e.m_vecPoints[0];
    // With a unit axis, the dot product equals the full 3 m only if the axis points exactly from
    // point 0 to point 1; the opposite direction would give -3.
    EXPECT_NEAR(Dot(blade.m_xAxis, across), Length(across), 1e-12) << c.what;
    EXPECT_NEAR(blade.m_origin.x, (e.m_vecPoints[0].x + e.m_vecPoints[1].x) / 2, 1e-12) << c.what;
    const CImplementPose& body = *e.FindImplement(0);
    EXPECT_EQ(body.m_origin, P) << c.what;
    EXPECT_NEAR(Dot(body.m_xAxis, body.m_yAxis), 0.0, 1e-12) << c.what;
    // The arguments are x before y because headings count clockwise from north: the east track
    // gives atan2(4, 0) = 90 degrees, hence 1.
    EXPECT_NEAR(body.m_yAxis.x,
                std::sin(NormaliseAngle(std::atan2(c.track[2].x, c.track[2].y) + (c.reverse ? kPi : 0))), 1e-12)
        << c.what;
  }
}

TEST_F(KWOBLTest, WithoutAHeadingOrAWholeRecordNoPoseIsCurrent) {
  ASSERT_TRUE(Build(m_body));
  // Two positions do not yet make a heading; the third one, published further down, does.
  Drive({{0, 0, 0}, {0, 2, 0}});
  SensorDataDynamicOffsetsNotification::Publish(m_offsets.m_nId, Record(11.0));
  // The reference stays bound to the same estimates, so the later checks see what the later
  // samples changed.
  const CEstimates3D& e = Estimates();
  EXPECT_FALSE(e.HasValidEstimate());
  for (int implement : {0, 1}) {
    const CImplementPose& pose = *e.FindImplement(implement);
    // Status 2 goes with a missing heading, 3 with a valid one.
    EXPECT_EQ(pose.m_nStatus, 2);
    EXPECT_TRUE(IsCoordInvalid(pose.m_velocity));
    EXPECT_FALSE(pose.m_bRefreshed);
  }
  Drive({{0, 4, 0}});
  CSensorDataQDMRDynamicOffsets incomplete = Record(11.1);
  // One missing angle is enough to make the record incomplete.
  incomplete.m_dRoll = kNoValue;
  SensorDataDynamicOffsetsNotification::Publish(m_offsets.m_nId, incomplete);
  EXPECT_FALSE(e.HasValidEstimate());
  EXPECT_EQ(e.FindImplement(1)->m_nStatus, 3) << "the heading is valid; only the poses are not made";
  // The velocity has length one although the steps are 2 m: it carries the direction of travel.
  EXPECT_EQ(e.FindImplement(1)->m_velocity, (C3DCoord{0, 1, 0}));
  EXPECT_FALSE(e.FindImplement(1)->m_bRefreshed);
}

// The machine's gear decides the direction; the forcing codes are not this machine's to use.
TEST_F(KWOBLTest, ForcingGearCodesAreIgnored) {
  ASSERT_TRUE(Build(m_body));
  // The cast relies on the definition building exactly this estimator class.
  const auto& se = static_cast<const CSE_Dozer_KWOBL&>(*m_engine.GetPipeline().m_pSE);
  SensorDataGearDirectionNotification::Publish(m_gear.m_nId, {9.0, eGearForceReverse});
  Drive({{0, 0, 0}, {0, 2, 0}, {0, 4, 0}});
  EXPECT_EQ(se.GetOrientation().GetDirectionState(), COrientationEstimator::eForwards);
  // The track goes on northwards against the reverse gear: three conflicts where two are allowed.
  SensorDataGearDirectionNotification::Publish(m_gear.m_nId, {9.0, eGearReverse});
  Drive({{0, 6, 0}, {0, 8, 0}, {0, 10, 0}});  // more disagreeing positions than allowed
  EXPECT_EQ(se.GetOrientation().GetDirectionState(), COrientationEstimator::eReverse);
}

TEST_F(KWOBLTest, TheEstimatorNeedsItsThreeSensorKinds) {
  for (int missing = 0; missing < 3; ++missing) {
    CImplementRecord body{0};
    // Kinds are plain numbers from 0 to 2, so each pass leaves out exactly one.
    for (int k = 0; k < 3; ++k)
      if (k != missing) body.m_vecSensors.push_back(Sensor(k));
    EXPECT_FALSE(Build(body)) << "without kind " << missing;
  }
}

TEST_F(KWOBLTest, TheDefinitionBuildsOnlyTheEstimatorAndTheApplicationData) {
  struct CApplication : CApplicationInterface {
    void OnEstimates(const CEstimates3D& estimates) override {
      ++m_nCalls;
      m_point0 = estimates.m_vecPoints[0];
    }
    int m_nCalls = 0;
    C3DCoord m_point0;
  } application;
  // This must be set before Build, which hands the parameters to the engine.
  m_parameters.m_pApplicationInterface = &application;
  ASSERT_TRUE(Build(m_body));
  const CPipeline& p = m_engine.GetPipeline();
  EXPECT_EQ(ComponentName(p.m_pSE.get()), "class CSE_Dozer_KWOBL");
  EXPECT_EQ(ComponentName(p.m_pADC.get()), "class CADC_KWOBL");
  EXPECT_EQ(p.m_pCEC, nullptr);
  EXPECT_EQ(p.m_pCTL, nullptr);
  EXPECT_EQ(p.m_pActInt, nullptr);
  // One object serves as both the general and the 3D estimates.
  EXPECT_EQ(p.m_pEstimates, p.m_pEstimates3D);
  ASSERT_EQ(Estimates().m_vecPoints.size(), 4u);
  // Until the first record arrives, the points exist but hold the invalid coordinate.
  for (const C3DCoord& point : Estimates().m_vecPoints) EXPECT_EQ(point, GetInvalidCoord());
  EXPECT_TRUE(Estimates().FindImplement(0) && Estimates().FindImplement(1));
  // The offsets records drive the cycle; the application gets the points.
  Drive({{0, 0, 0}, {0, 2, 0}, {0, 4, 0}});
  SensorDataDynamicOffsetsNotification::Publish(m_offsets.m_nId, Record(11.0));
  // Three positions and one record make one call, so positions alone do not reach the application.
  EXPECT_EQ(application.m_nCalls, 1);
  // The last antenna position at y = 4 plus the forward offset of 2.
  EXPECT_NEAR(application.m_point0.y, 6.0, 1e-12);
  // Without a machine body there is nothing to build on.
  CMachineDefinitionDozerKWOBL empty;
  // Initialise is called directly because Build would add the body.
  EXPECT_FALSE(m_engine.Initialise(empty, m_parameters));
  // The application is local to this test while the engine outlives it, so the engine must drop
  // the pointer before the scope ends.
  m_parameters.m_pApplicationInterface = nullptr;
  m_engine.SetApplicationParameters(m_parameters);
}

}  // namespace
}  // namespace GNC
