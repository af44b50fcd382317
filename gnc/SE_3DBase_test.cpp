// The 3D blade estimators on blade poses made independently (testdata/gnc/make_blade_poses.py,
// scipy's Rotation): from the positions and angle readings each pose gives, the estimators must
// recover the blade's axes and origin. Then the lead filter, readiness and the faults: no
// heading, a failed solve and samples that are not finite leave no pose to steer by.

#include "gnc/SE_3DBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SharedLib/testing/CoordNear.h"
#include "gnc/DesignPlane3D.h"
#include "gnc/EngineSettingsKeys.h"
#include "gnc/testing/PipelineHarness.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace GNC {
namespace {

using testing::CFunctionDefinition;
using testing::PublishActivation;
using testing::PublishAngle;

struct CPoseCase {
  std::string m_strName, m_strKind;
  double m_dHeading = 0;
  C3DCoord m_o, m_o1;
  std::map<std::string, double> m_angles;  // absent readings are not in the map
  bool m_bLaser = false;
  double m_dLaser = 0;
  C3DCoord m_laserAxis{0, 0, 1};
  std::vector<C3DCoord> m_positions, m_positions1;
  C3DCoord m_x, m_y, m_z, m_origin;
};

C3DCoord ReadCoord(std::istringstream& in) {
  C3DCoord c;
  in >> c.x >> c.y >> c.z;
  return c;
}

std::vector<CPoseCase> LoadCases() {
  std::ifstream file(std::string(QUENRIX_TESTDATA_DIR) + "/gnc/blade_poses.txt");
  std::vector<CPoseCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string key;
    if (!(in >> key) || key[0] == '#') continue;
    if (key == "case") {
      cases.emplace_back();
      in >> cases.back().m_strName;
      continue;
    }
    CPoseCase& c = cases.back();
    if (key == "kind") in >> c.m_strKind;
    if (key == "heading") in >> c.m_dHeading;
    if (key == "o") c.m_o = ReadCoord(in);
    if (key == "o1") c.m_o1 = ReadCoord(in);
    if (key == "laser") {
      c.m_bLaser = true;
      in >> c.m_dLaser;
      c.m_laserAxis = ReadCoord(in);
    }
    if (key == "angles") {
      std::string name, value;
      while (in >> name >> value)
        if (value != "none") c.m_angles[name] = std::stod(value);
    }
    if (key == "position") c.m_positions.push_back(ReadCoord(in));
    if (key == "position1") c.m_positions1.push_back(ReadCoord(in));
    if (key == "x") c.m_x = ReadCoord(in);
    if (key == "y") c.m_y = ReadCoord(in);
    if (key == "z") c.m_z = ReadCoord(in);
    if (key == "origin") c.m_origin = ReadCoord(in);
  }
  return cases;
}

// The case of that name in the file; an empty case (and a failure) when there is none.
CPoseCase NamedCase(const std::string& name) {
  for (const CPoseCase& c : LoadCases())
    if (c.m_strName == name) return c;
  ADD_FAILURE() << "no case " << name << " in testdata/gnc/blade_poses.txt";
  return {};
}

CSensorRecord Sensor(int kind, const C3DCoord& position = {}, const C3DCoord& axis = {}) {
  CSensorRecord s;
  s.m_nId = NextIdentifier();
  s.m_nKind = kind;
  s.m_position = position;
  s.m_axis = axis;
  return s;
}

// One 3D machine: its sensors, an engine whose pipeline is the estimator alone, and the clock.
class CBladeBench {
 public:
  explicit CBladeBench(const CPoseCase& c) : m_case(c) {
    RegisterEngineSettingsKeys();
    ClearStoredTrack();
    m_cross = Sensor(eSensorBladeSlope, {}, {0, 1, 0});
    m_pitch = Sensor(eSensorBladeSlope, {}, {1, 0, 0});
    m_machine = Sensor(eSensorAngle, {}, {1, 0, 0});
    m_rotation = Sensor(eSensorRotation, {}, {0, 0, 1});
    m_antenna = Sensor(c.m_strKind == "zwj" ? eSensorTarget : eSensorGNSSAntenna, c.m_o);
    m_antenna1 = Sensor(eSensorGNSSAntenna, c.m_o1);
    m_laser = Sensor(eSensorLaserAugmentation, c.m_o, c.m_laserAxis);
    m_parameters.m_dOrientationIntervalLength = 1.0;
    m_parameters.m_dLowAccuracyOrientationIntervalLength = 1.0;
    m_parameters.m_bOrientationIntervalCount = 10;
    m_parameters.m_dMaxOrientationIntervalLength = 20.0;
    m_parameters.m_dGNSSAccuracyLimit = 1.0;
  }

  static void ClearStoredTrack() {
    store::CKeyID<std::string> track;
    if (!track.Find(store::GetAppSettings(), COrientationEstimator::kTrackKey)) return;
    store::CChangeSet changes;
    track.SetValue("", &changes);
    changes.Commit();
  }

  void Build() {
    std::vector<const CSensorRecord*> blade, body, rotation, augmentation;
    if (m_case.m_angles.count("cross")) blade.push_back(&m_cross);
    if (m_case.m_angles.count("pitch")) blade.push_back(&m_pitch);
    if (m_case.m_angles.count("machine")) body.push_back(&m_machine);
    if (m_case.m_angles.count("rotation")) rotation.push_back(&m_rotation);
    if (m_case.m_bLaser) augmentation.push_back(&m_laser);
    CFunctionDefinition definition([=, this](CEngine& engine, CPipeline& p) {
      if (m_case.m_strKind == "gps")
        p.m_pSE =
            std::make_unique<CSE_Single3DBlade_GPS>(&engine, m_antenna, 0, blade, body, rotation, augmentation, false);
      else if (m_case.m_strKind == "zwj")
        p.m_pSE =
            std::make_unique<CSE_Single3DBlade_ZWJ>(&engine, m_antenna, 0, blade, body, rotation, augmentation, false);
      else
        p.m_pSE = std::make_unique<CSE_Dual3DBlade>(&engine, m_antenna, m_antenna1, blade, body, rotation, augmentation,
                                                    false);
      p.m_pEstimates3D = std::make_shared<CEstimates3D>();
      p.m_pEstimates3D->AddImplement(1);
      p.m_pEstimates3D->AddImplement(0);
      p.m_pEstimates = p.m_pEstimates3D;
      return true;
    });
    ASSERT_TRUE(m_engine.Initialise(definition, m_parameters));
  }

  // The case's angle readings at time t.
  void PublishAngles(double t) {
    const char* names[] = {"cross", "pitch", "machine", "rotation"};
    const CSensorRecord* sensors[] = {&m_cross, &m_pitch, &m_machine, &m_rotation};
    for (int i = 0; i < 4; ++i)
      if (auto it = m_case.m_angles.find(names[i]); it != m_case.m_angles.end())
        PublishAngle(sensors[i]->m_nId, t, it->second);
  }
  // The angle readings at time t, then position k (both antennas on a dual machine).
  void Step(size_t k, double t, int epoch) {
    PublishAngles(t);
    if (m_case.m_bLaser) testing::PublishDeviation(m_laser.m_nId, t, m_case.m_dLaser);
    if (m_case.m_strKind == "zwj") {
      SensorData3DPointNotification::Publish(m_antenna.m_nId, {t, m_case.m_positions[k], 0.01, 0, epoch});
      return;
    }
    if (m_case.m_strKind == "dual")
      SensorDataGPSNotification::Publish(m_antenna1.m_nId, {t, m_case.m_positions1[k], 0.01, 0, epoch});
    SensorDataGPSNotification::Publish(m_antenna.m_nId, {t, m_case.m_positions[k], 0.01, 0, epoch});
  }

  void Drive() {
    for (size_t k = 0; k < m_case.m_positions.size(); ++k) Step(k, 10.0 + 0.1 * static_cast<double>(k), 7 + int(k));
  }
  // Built and driven through the case's positions: whether the last one gave a pose.
  bool BuildAndDrive() {
    Build();
    Drive();
    return Blade().m_bRefreshed;
  }
  // The angles at time t, then antenna 1's and antenna 0's last positions with antenna 1's moved by
  // offset, as one epoch of a dual machine, into estimates cleared beforehand.
  void DualEpoch(double t, int epoch, const C3DCoord& offset) {
    PublishAngles(t);
    m_engine.GetPipeline().m_pEstimates->Clear();
    SensorDataGPSNotification::Publish(m_antenna1.m_nId, {t, m_case.m_positions1.back() + offset, 0.01, 0, epoch});
    SensorDataGPSNotification::Publish(m_antenna.m_nId, {t, m_case.m_positions.back(), 0.01, 0, epoch});
  }
  CSE_Dual3DBlade* Dual() const { return dynamic_cast<CSE_Dual3DBlade*>(&Estimator()); }

  const CEstimates3D& Estimates() const { return *m_engine.GetPipeline().m_pEstimates3D; }
  const CImplementPose& Blade() const { return *Estimates().FindImplement(1); }
  const CImplementPose& Body() const { return *Estimates().FindImplement(0); }
  CSE_3DBase& Estimator() const { return static_cast<CSE_3DBase&>(*m_engine.GetPipeline().m_pSE); }

  CPoseCase m_case;
  CSensorRecord m_cross, m_pitch, m_machine, m_rotation, m_antenna, m_antenna1, m_laser;
  CApplicationParameters m_parameters;
  CEngine m_engine{0.1, 50.0, std::make_shared<testing::CTestTime>(), nullptr};
};

TEST(SE3DBladeTest, TheEstimatorsRecoverTheBladeAxesAndOrigin) {
  const std::vector<CPoseCase> cases = LoadCases();
  ASSERT_EQ(cases.size(), 7u) << "testdata/gnc/blade_poses.txt";
  for (const CPoseCase& c : cases) {
    CBladeBench bench(c);
    bench.Build();
    bench.Drive();
    const CImplementPose& blade = bench.Blade();
    ASSERT_TRUE(blade.m_bRefreshed) << c.m_strName;
    EXPECT_EQ(blade.m_nStatus, 3) << c.m_strName;
    EXPECT_TRUE(bench.Estimates().HasValidEstimate()) << c.m_strName;
    ExpectNear(blade.m_xAxis, c.m_x, 1e-9, c.m_strName + " x");
    ExpectNear(blade.m_yAxis, c.m_y, 1e-9, c.m_strName + " y");
    ExpectNear(blade.m_zAxis, c.m_z, 1e-9, c.m_strName + " z");
    ExpectNear(blade.m_origin, c.m_origin, 1e-9, c.m_strName + " origin");
    // The machine body: level right axis, forward along the heading at the machine pitch.
    const CImplementPose& body = bench.Body();
    EXPECT_NEAR(body.m_xAxis.z, 0.0, 1e-12) << c.m_strName;
    EXPECT_NEAR(Dot(body.m_xAxis, body.m_yAxis), 0.0, 1e-12) << c.m_strName;
    EXPECT_NEAR(Length(body.m_zAxis), 1.0, 1e-12) << c.m_strName;
    const double pitch = c.m_angles.count("machine") ? c.m_angles.at("machine") : 0.0;
    EXPECT_NEAR(std::asin(body.m_yAxis.z), pitch, 1e-12) << c.m_strName;
    EXPECT_NEAR(std::atan2(body.m_yAxis.x, body.m_yAxis.y), WrapAngle(c.m_dHeading, -kPi), 1e-12) << c.m_strName;
  }
}

TEST(SE3DBladeTest, ALeadFilterLeavesASteadyAngleAndLeadsARampByGainTimesRate) {
  CAngleLeadFilter steady(0.25), ramp(0.25);
  double out = 0;
  for (int k = 0; k < 40; ++k) EXPECT_NEAR(steady.Filter(0.03, 10 + 0.1 * k), 0.03, 1e-12) << k;
  const double rate = 0.02;  // rad/s
  for (int k = 0; k < 200; ++k) out = ramp.Filter(rate * 0.1 * k, 10 + 0.1 * k);
  EXPECT_NEAR(out, rate * 0.1 * 199 + 0.25 * rate, 1e-4) << "ahead by gain x rate once the filter has settled";
}

TEST(SE3DBladeTest, ACycleWaitsForFreshAnglesAndAFreshBaseline) {
  const std::vector<CPoseCase> cases = LoadCases();
  ASSERT_FALSE(cases.empty());
  const CPoseCase* rotated = nullptr;
  const CPoseCase* dual = nullptr;
  for (const CPoseCase& c : cases) {
    if (c.m_strName == "rotated_gps") rotated = &c;
    if (c.m_strName == "dual_pitched") dual = &c;
  }
  ASSERT_TRUE(rotated && dual);
  {
    CBladeBench bench(*rotated);
    bench.Build();
    bench.Drive();
    ASSERT_TRUE(bench.Blade().m_bRefreshed);
    // A position 0.15 s after the last angles: the angles are too old, no cycle runs.
    SensorDataGPSNotification::Publish(bench.m_antenna.m_nId, {10.35, rotated->m_positions.back(), 0.01, 0, 20});
    EXPECT_DOUBLE_EQ(bench.Estimates().m_dMeasurementTime, 10.2) << "no cycle ran";
    PublishAngle(bench.m_cross.m_nId, 10.36, rotated->m_angles.at("cross"));
    SensorDataGPSNotification::Publish(bench.m_antenna.m_nId, {10.4, rotated->m_positions.back(), 0.01, 0, 21});
    EXPECT_DOUBLE_EQ(bench.Estimates().m_dMeasurementTime, 10.2) << "the other angles are still too old";
  }
  {
    CBladeBench bench(*dual);
    bench.Build();
    bench.Drive();
    ASSERT_TRUE(bench.Blade().m_bRefreshed);
    auto* estimator = dynamic_cast<CSE_Dual3DBlade*>(&bench.Estimator());
    ASSERT_TRUE(estimator);
    const C3DCoord baseline = estimator->GetBaseline();
    // Antenna 1 of another epoch: the baseline stays; 0.15 s later antenna 0 alone finds it too old.
    PublishAngle(bench.m_cross.m_nId, 10.4, dual->m_angles.at("cross"));
    PublishAngle(bench.m_machine.m_nId, 10.4, dual->m_angles.at("machine"));
    SensorDataGPSNotification::Publish(bench.m_antenna1.m_nId,
                                       {10.4, dual->m_positions1.back() + C3DCoord{0, 0, 1}, 0.01, 0, 30});
    EXPECT_EQ(estimator->GetBaseline(), baseline);
    bench.m_engine.GetPipeline().m_pEstimates->Clear();
    SensorDataGPSNotification::Publish(bench.m_antenna.m_nId, {10.4, dual->m_positions.back(), 0.01, 0, 31});
    EXPECT_FALSE(bench.Blade().m_bRefreshed) << "a baseline 0.2 s old blocks the cycle";
  }
}

// One antenna reported off its place: the baseline is longer or shorter than the antennas'
// measured spacing, and no pose is solved from it until the two agree again.
TEST(SE3DBladeTest, ABaselineThatDisagreesWithTheMeasuredSpacingGivesNoPose) {
  CBladeBench bench(NamedCase("dual_pitched"));
  ASSERT_TRUE(bench.BuildAndDrive());
  CSE_Dual3DBlade* estimator = bench.Dual();
  ASSERT_TRUE(estimator);
  const CPoseCase* dual = &bench.m_case;
  const C3DCoord baseline = dual->m_positions1.back() - dual->m_positions.back();
  const C3DCoord along = baseline * (1.0 / Length(baseline));
  const double tolerance = CSE_Dual3DBlade::kBaselineTolerance;
  struct Row {
    const char* name;
    C3DCoord offset;
    bool solved;
  } rows[] = {
      {"5 m off along the baseline", along * 5.0, false},
      {"5 m off across the machine", {5, 0, 0}, false},
      {"5 m off along the travel", {0, 5, 0}, false},
      {"just beyond the tolerance, longer", along * (tolerance + 0.01), false},
      {"just beyond the tolerance, shorter", along * -(tolerance + 0.01), false},
      {"within the receivers' accuracy", along * (tolerance - 0.01), true},
  };
  int epoch = 40;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int rejected = estimator->GetRejectedBaselineCount();
    bench.DualEpoch(10.5 + 0.1 * epoch, epoch, row.offset);
    ++epoch;
    EXPECT_EQ(bench.Blade().m_bRefreshed, row.solved);
    EXPECT_EQ(estimator->GetRejectedBaselineCount(), rejected + (row.solved ? 0 : 1));
    EXPECT_EQ(bench.Estimates().HasValidEstimate(), row.solved);
    // Back in place, the next epoch solves again.
    bench.DualEpoch(10.5 + 0.1 * epoch, epoch, {0, 0, 0});
    ++epoch;
    EXPECT_TRUE(bench.Blade().m_bRefreshed);
  }
}

// A blade cross-slope sensor beside the two antennas measures the slope their heights give: one
// antenna off in height by more than the tolerance (which hardly changes the baseline's length)
// gives no pose until the two measures agree again.
TEST(SE3DBladeTest, AnAntennaHeightThatDisagreesWithTheBladeSlopeSensorGivesNoPose) {
  CBladeBench bench(NamedCase("dual_pitched"));
  ASSERT_TRUE(bench.m_case.m_angles.count("cross"));
  ASSERT_TRUE(bench.BuildAndDrive());
  CSE_Dual3DBlade* estimator = bench.Dual();
  ASSERT_TRUE(estimator);
  const double tolerance = CSE_Dual3DBlade::kBaselineTolerance;
  struct Row {
    const char* name;
    double up;  // m, antenna 1 reported this much higher
    bool solved;
  } rows[] = {
      {"just beyond the tolerance, up", tolerance + 0.01, false},
      {"just beyond the tolerance, down", -(tolerance + 0.01), false},
      {"within the tolerance", tolerance - 0.01, true},
  };
  int epoch = 40;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int rejected = estimator->GetRejectedSlopeCount();
    for (double up : {row.up, 0.0}) {
      bench.DualEpoch(10.5 + 0.1 * epoch, epoch, {0, 0, up});
      ++epoch;
      // Back in place, the next epoch solves again.
      EXPECT_EQ(bench.Blade().m_bRefreshed, up == 0.0 || row.solved) << up;
    }
    EXPECT_EQ(estimator->GetRejectedBaselineCount(), 0) << "the baseline's length did not see it";
    EXPECT_EQ(estimator->GetRejectedSlopeCount(), rejected + (row.solved ? 0 : 1));
  }
}

// The pose stands on both antennas' positions of one epoch, whichever comes first: antenna 0's
// position waits for antenna 1's of its epoch, rather than taking antenna 1's previous one (a
// baseline across an epoch, as askew as the machine travels in one: here 1.5 m).
TEST(SE3DBladeTest, APoseStandsOnBothAntennasPositionsOfOneEpochWhicheverComesFirst) {
  CBladeBench bench(NamedCase("dual_pitched"));
  ASSERT_TRUE(bench.BuildAndDrive());
  const CPoseCase* dual = &bench.m_case;
  const size_t last = dual->m_positions.size() - 1;
  const C3DCoord travel = dual->m_positions[last] - dual->m_positions[last - 1];
  const double t = 10.1 + 0.1 * static_cast<double>(last);
  bench.PublishAngles(t);
  bench.m_engine.GetPipeline().m_pEstimates->Clear();
  SensorDataGPSNotification::Publish(bench.m_antenna.m_nId, {t, dual->m_positions[last] + travel, 0.01, 0, 50});
  EXPECT_FALSE(bench.Blade().m_bRefreshed) << "antenna 0 did not wait for antenna 1 of its epoch";
  SensorDataGPSNotification::Publish(bench.m_antenna1.m_nId, {t, dual->m_positions1[last] + travel, 0.01, 0, 50});
  ASSERT_TRUE(bench.Blade().m_bRefreshed);
  ExpectNear(bench.Blade().m_xAxis, dual->m_x, 1e-9, "x");
  ExpectNear(bench.Blade().m_origin, dual->m_origin + travel, 1e-9, "origin");
}

TEST(SE3DBladeTest, WithoutAHeadingOrWithBadSamplesNoPoseIsGivenToSteerBy) {
  const std::vector<CPoseCase> cases = LoadCases();
  ASSERT_FALSE(cases.empty());
  CBladeBench bench(cases[0]);  // level, north, one antenna
  bench.Build();
  bench.Step(0, 10.0, 1);
  // One position: the direction is unknown; a pose is solved on a guessed direction for display
  // but the record is not valid.
  EXPECT_EQ(bench.Blade().m_nStatus, 0);
  EXPECT_FALSE(bench.Estimates().HasValidEstimate());
  bench.Step(1, 10.1, 2);
  EXPECT_EQ(bench.Blade().m_nStatus, 1) << "two positions: the direction is known, the heading is not";
  EXPECT_FALSE(bench.Estimates().HasValidEstimate());
  bench.Step(2, 10.2, 3);
  EXPECT_EQ(bench.Blade().m_nStatus, 3);
  EXPECT_TRUE(bench.Estimates().HasValidEstimate());
  // Not finite: dropped and counted, the track untouched.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const size_t track = bench.Estimator().GetOrientation().GetTrack().size();
  SensorDataGPSNotification::Publish(bench.m_antenna.m_nId, {10.3, {nan, 1, 2}, 0.01, 0, 4});
  EXPECT_EQ(bench.Estimator().GetDroppedSampleCount(), 1);
  EXPECT_EQ(bench.Estimator().GetOrientation().GetTrack().size(), track);
}

TEST(SE3DBladeTest, TheBladePitchFollowsTheDesignWhileInAutomatic) {
  // With no design the solver takes the blade pitch sensor; with a design and a valve in
  // automatic it takes the design's slope along the heading.
  const std::vector<CPoseCase> cases = LoadCases();
  for (const CPoseCase& c : cases) {
    if (c.m_strName != "rotated_gps") continue;
    for (bool design : {false, true}) {
      CBladeBench bench(c);
      bench.Build();
      auto plane = std::make_shared<C3DDesignPlane>();
      plane->SetPlane({0, 0, 0}, {0, 0, 1});
      if (design) bench.m_engine.SetDesign(plane);
      PublishActivation(1);
      bench.Drive();
      PublishActivation(0);
      if (design)
        EXPECT_NEAR(bench.Blade().m_yAxis.z, 0.0, 1e-12) << "level design: level forward axis";
      else
        ExpectNear(bench.Blade().m_yAxis, c.m_y, 1e-9, "no design");
    }
  }
}

// The single estimators take the blade's cross slope back to the design's frame with the machine
// pitch against the design slope, turned by the blade rotation; the two-antenna estimator does not.
TEST(SE3DBladeTest, TheCrossSlopeValueCorrectsForRotationOnlyOnOneAntenna) {
  RegisterEngineSettingsKeys();
  CEngine engine(0.1, 50.0, std::make_shared<testing::CTestTime>(), nullptr);
  const CSensorRecord antenna{NextIdentifier(), eSensorGNSSAntenna, {0, 0, 2}, {0, 0, 1}};
  const CSensorRecord antenna1{NextIdentifier(), eSensorGNSSAntenna, {2, 0, 2}, {0, 0, 1}};
  const CSensorRecord cross{NextIdentifier(), eSensorAngle, {}, {0, 1, 0}};
  const CSensorRecord pitch{NextIdentifier(), eSensorAngle, {}, {1, 0, 0}};
  const CSensorRecord rotation{NextIdentifier(), eSensorRotation, {}, {0, 0, 1}};
  CSE_Single3DBlade_GPS single(&engine, antenna, 0, {&cross}, {&pitch}, {&rotation}, {}, false);
  CSE_Dual3DBlade dual(&engine, antenna, antenna1, {&cross}, {&pitch}, {&rotation}, {}, false);
  PublishAngle(cross.m_nId, 10.0, 0.05);
  PublishAngle(pitch.m_nId, 10.0, 0.1);
  PublishAngle(rotation.m_nId, 10.0, 0.2);
  EXPECT_NEAR(single.CrossSlopeValue(0.03), 0.05 + std::sin(0.2) * (0.1 - 0.03), 1e-12);
  EXPECT_NEAR(single.CrossSlopeValue(kNoValue), 0.05, 1e-12) << "no design slope";
  EXPECT_NEAR(dual.CrossSlopeValue(0.03), 0.05, 1e-12);
}

}  // namespace
}  // namespace GNC
