// The 3D controllers on their gain tables: which set each channel takes, which keys it reads,
// the limit flag inside the deadband, held and absent channels, the dozer's speed-dependent
// derivative and a dozer with no blade pose.

#include "gnc/Controller3D.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "gnc/Controller2D.h"
#include "gnc/Engine.h"
#include "gnc/Records.h"

namespace GNC {
namespace {

// The sign of x decides which side a sensor counts as being on. Configuration 14 puts the same
// record into the target list, so these table lookups depend on the list and the position, not on
// the sensor type.
CSensorRecord Antenna(double x) { return {NextIdentifier(), eSensorGNSSAntenna, {x, 0, 0}, {0, 0, 1}}; }

// Every test gets a fresh settings store with the fixture, so a gain written in one test cannot
// reach the next. The tables and controllers are locals of the tests and go away before the store
// their keys were registered in.
class Controller3DTest : public ::testing::Test {
 protected:
  // The lookup goes by name, so the table that registers the key has to be built first. A failed
  // ASSERT here leaves only this helper, and the calling test carries on. The value is written
  // through a change set and committed before returning.
  void SetKey(const std::string& name, double value) {
    store::CKeyID<double> key;
    ASSERT_TRUE(key.Find(m_store, name)) << name;
    store::CChangeSet changes;
    key.SetValue(value, &changes);
    changes.Commit();
  }
  // All three channels share one state and carry no limit flag; tests then alter single channels.
  // The time 7.0 is a recognisable value, to be found again in the computed velocities.
  static CControlErrors3D Errors(double e0, double e1, double e2, int state = eChannelActive) {
    CControlErrors3D errors;
    const double e[3] = {e0, e1, e2};
    for (int i = 0; i < 3; ++i) errors.m_channels[i] = {e[i], 0, 0, state, false};
    errors.m_dMeasurementTime = 7.0;
    errors.m_dMeasurementPeriod = 0.1;
    return errors;
  }

  store::CAppSettings m_store;
  CEngine m_engine{0.1, 50.0, nullptr, nullptr};
  std::vector<std::string> m_keys{kUnitMasterGainKey, kUnitMasterGainKey, kUnitMasterGainKey};
  CEstimates3D m_estimates;
  CActuatorVelocities m_out{3};
};

// Channel 0 is the left lift and channel 1 the right, so a single antenna at x = 0.8 makes the
// right channel the 3D side and the left one the slope side; at -0.8 they swap. The target at
// exactly 0.0 counts as left.
TEST_F(Controller3DTest, GraderSetsFollowTheConfigurationAndTheSensorSide) {
  struct Case {
    int configuration;
    std::vector<CSensorRecord> antennas, targets;
    const char *left, *right;
  } cases[] = {
      {12, {Antenna(-1), Antenna(1)}, {}, "DualGPS.Left", "DualGPS.Right"},
      {13, {Antenna(0.8)}, {}, "SingleGPSCrossslope.SlopeSide", "SingleGPSCrossslope.3DSide"},
      {13, {Antenna(-0.8)}, {}, "SingleGPSCrossslope.3DSide", "SingleGPSCrossslope.SlopeSide"},
      {14, {}, {Antenna(0.0)}, "SingleQWKCrossslope.3DSide", "SingleQWKCrossslope.SlopeSide"},
  };
  for (const Case& c : cases) {
    CBladeLayout layout;
    layout.m_nSensorConfiguration = c.configuration;
    // The layout keeps pointers, so the loop has to bind by reference: the address of a loop copy
    // would dangle once the iteration ends.
    for (const CSensorRecord& s : c.antennas) layout.m_vecAntennas.push_back(&s);
    for (const CSensorRecord& s : c.targets) layout.m_vecTargets.push_back(&s);
    const std::vector<C3DGainSet> table = GraderGainTable(layout, m_store);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].m_strPrefix, std::string("Machine.GNC.3DGraderGains.") + c.left);
    EXPECT_EQ(table[1].m_strPrefix, std::string("Machine.GNC.3DGraderGains.") + c.right);
    EXPECT_EQ(table[2].m_strPrefix, "Machine.GNC.3DGraderGains.Sideshift");
  }
  CBladeLayout none;
  // Configuration 4 has no 3D table, and the result is an empty vector rather than a default set.
  none.m_nSensorConfiguration = 4;
  EXPECT_TRUE(GraderGainTable(none, m_store).empty());
  // The defaults as the table gives them; every key takes any finite value from 0 up.
  const std::vector<C3DGainSet> dozer = DozerGainTable(14, m_store);
  ASSERT_EQ(dozer.size(), 2u);
  EXPECT_DOUBLE_EQ(dozer[0].Value(e3DPositiveKP), 2.5);
  EXPECT_DOUBLE_EQ(dozer[0].Value(e3DNegativeKDStatic), 0.15);
  EXPECT_DOUBLE_EQ(dozer[0].Value(e3DPositiveKDDynamic), 0.4);
  EXPECT_FALSE(dozer[1].m_keys[e3DPositiveKDDynamic].IsBound()) << "the tilt set has twelve keys";
  // Only the lift set can be walked over the full parameter count, because all fourteen of its
  // keys are bound.
  for (int p = 0; p < e3DGainParameterCount; ++p) {
    const store::CKeyID<double>& key = dozer[0].m_keys[static_cast<size_t>(p)];
    SCOPED_TRACE(key.GetName());
    for (double bad : {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
      EXPECT_FALSE(key.IsValueInRange(bad)) << bad;
    // The gains have no practical upper limit: even 1e12 is in range, while the loop above shows
    // negative, infinite and NaN values refused.
    for (double tuned : {0.0, 5.0, 5000.0, 1e12}) EXPECT_TRUE(key.IsValueInRange(tuned)) << tuned;
  }
}

// The order matters: building the table registers the keys, SetKey then changes them, and the
// constructor loads the gains once. Both sides are set to 5.0, yet channel 0 keeps a derivative
// gain of 0 while channel 1 takes 5.0. The 1.17 shows that channel 0 does read the rest of its
// set.
TEST_F(Controller3DTest, TheLeftChannelReadsNoDerivativeGain) {
  CBladeLayout layout;
  layout.m_nSensorConfiguration = 12;
  std::vector<C3DGainSet> table = GraderGainTable(layout, m_store);
  SetKey("Machine.GNC.3DGraderGains.DualGPS.Left.Positive_kD_Static", 5.0);
  SetKey("Machine.GNC.3DGraderGains.DualGPS.Right.Positive_kD_Static", 5.0);
  CCTL_3DGrader grader(&m_engine, table, m_keys, m_store);
  EXPECT_EQ(grader.GetChannelController(0).GetGains().m_dPositiveKD, 0.0);
  EXPECT_EQ(grader.GetChannelController(1).GetGains().m_dPositiveKD, 5.0);
  EXPECT_DOUBLE_EQ(grader.GetChannelController(0).GetGains().m_dPositiveKP, 1.17);
}

// An error of 0.005 lies inside every deadband, so the first step gives valid zeros throughout.
// Any motion in the second step can therefore come only from the limit flag.
TEST_F(Controller3DTest, TheLimitFlagDrivesInsideTheDeadbandButNeverTheSideshift) {
  CBladeLayout layout;
  layout.m_nSensorConfiguration = 12;
  CCTL_3DGrader grader(&m_engine, GraderGainTable(layout, m_store), m_keys, m_store);
  CControlErrors3D errors = Errors(0.005, 0.005, 0.005);  // inside 0.007 and 0.01
  grader.Compute(m_estimates, errors, m_out);
  for (const CChannelVelocity& v : m_out.m_vecChannels) {
    EXPECT_TRUE(v.m_bValid);
    EXPECT_EQ(v.m_dVelocity, 0.0);
  }
  // Channel 1 stays unflagged as the control: one step then shows a flagged lift driving, an
  // unflagged lift at rest and a flagged sideshift still at rest.
  errors.m_channels[0].m_bLimit = true;
  errors.m_channels[2].m_bLimit = true;
  grader.Compute(m_estimates, errors, m_out);
  EXPECT_GT(m_out.m_vecChannels[0].m_dVelocity, 0.0) << "the limited side drives inside its deadband";
  EXPECT_EQ(m_out.m_vecChannels[1].m_dVelocity, 0.0);
  EXPECT_EQ(m_out.m_vecChannels[2].m_dVelocity, 0.0);
  EXPECT_DOUBLE_EQ(m_out.m_vecChannels[0].m_dMeasurementTime, 7.0);
  // Held: a valid zero; absent: no output; not finite: a valid zero.
  CControlErrors3D mixed = Errors(0.5, 0.5, 0.5);
  // The errors of 0.5 are far outside the deadbands, so a zero here comes from the hold or from
  // the NaN. Channel 2 stays active, which leaves its error as the only reason to hold.
  mixed.m_channels[0].m_nState = eChannelHold;
  mixed.m_channels[1].m_nState = eChannelAbsent;
  mixed.m_channels[2].m_dError = std::nan("");
  grader.Compute(m_estimates, mixed, m_out);
  EXPECT_TRUE(m_out.m_vecChannels[0].m_bValid);
  EXPECT_EQ(m_out.m_vecChannels[0].m_dVelocity, 0.0);
  EXPECT_FALSE(m_out.m_vecChannels[1].m_bValid);
  EXPECT_TRUE(m_out.m_vecChannels[2].m_bValid);
  EXPECT_EQ(m_out.m_vecChannels[2].m_dVelocity, 0.0);
}

// Nothing is written to the store, so the values read back are the registered defaults. In the
// dozer rows set 0 is the lift and set 1 the tilt.
TEST_F(Controller3DTest, EveryGainSetCarriesItsDefaults) {
  struct Row {
    int configuration;
    size_t set;
    double kP, kDStatic, kDDynamic, deadband, cutoff, sampling;
  };
  const Row dozerRows[] = {
      {12, 0, 3.1, 0.0, 0.6, 0.007, 1.0, 10.0}, {12, 1, 1.6, 0.0, 0.0, 0.003, 1.0, 10.0},
      {13, 0, 3.1, 0.6, 0.0, 0.007, 0.0, 0.0},  {13, 1, 0.8, 0.0, 0.0, 0.003, 0.0, 0.0},
      {14, 0, 2.5, 0.15, 0.4, 0.003, 0.0, 0.0}, {14, 1, 0.8, 0.0, 0.0, 0.003, 0.0, 0.0},
  };
  for (const Row& r : dozerRows) {
    const std::vector<C3DGainSet> table = DozerGainTable(r.configuration, m_store);
    const C3DGainSet& set = table[r.set];
    SCOPED_TRACE(set.m_strPrefix);
    for (auto p : {e3DPositiveKP, e3DNegativeKP}) EXPECT_DOUBLE_EQ(set.Value(p), r.kP);
    for (auto p : {e3DPositiveKDStatic, e3DNegativeKDStatic}) EXPECT_DOUBLE_EQ(set.Value(p), r.kDStatic);
    // The tilt set leaves its two dynamic keys unbound, so they are read for the lift alone.
    if (r.set == 0) {
      for (auto p : {e3DPositiveKDDynamic, e3DNegativeKDDynamic}) EXPECT_DOUBLE_EQ(set.Value(p), r.kDDynamic);
    }
    EXPECT_DOUBLE_EQ(set.Value(e3DDeadband), r.deadband);
    EXPECT_DOUBLE_EQ(set.Value(e3DDerivativeFilterCutoff), r.cutoff);
    EXPECT_DOUBLE_EQ(set.Value(e3DDerivativeFilterSamplingFreq), r.sampling);
    for (auto p : {e3DPositiveKI, e3DNegativeKI, e3DMinProportionalLimit, e3DMinDerivativeLimit, e3DMaxVelocityLimit})
      EXPECT_EQ(set.Value(p), 0.0);
  }
  // An antenna on the left makes channel 0 the 3D side and channel 1 the slope side, which fixes
  // the order of the expected values below.
  CSensorRecord antenna = Antenna(-0.8);
  CBladeLayout layout;
  layout.m_nSensorConfiguration = 13;
  layout.m_vecAntennas = {&antenna};
  const std::vector<C3DGainSet> grader = GraderGainTable(layout, m_store);
  const double kP[3] = {1.17, 0.58, 0.78}, deadband[3] = {0.007, 0.003, 0.01};  // 3D side, slope side, sideshift
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(grader[i].m_strPrefix);
    EXPECT_DOUBLE_EQ(grader[i].Value(e3DNegativeKP), kP[i]);
    EXPECT_DOUBLE_EQ(grader[i].Value(e3DDeadband), deadband[i]);
    EXPECT_EQ(grader[i].Value(e3DPositiveKDStatic), 0.0);
  }
}

// In configuration 12 the lift has a static gain of 0 and a dynamic gain of 0.6, so the derivative
// gain is 0 + 0.6 times the speed.
TEST_F(Controller3DTest, TheDozerLiftDerivativeGrowsWithGroundSpeed) {
  CCTL_3DDozer dozer(&m_engine, DozerGainTable(12, m_store), m_keys, m_store);
  // The reference points into m_estimates, so changing the velocity through it is enough for the
  // next Compute to see the new speed.
  CImplementPose& blade = m_estimates.AddImplement(1);
  CActuatorVelocities out(2);
  CControlErrors3D errors = Errors(0.05, 0.01, 0.0);
  blade.m_velocity = {0, 0, 0};
  dozer.Compute(m_estimates, errors, out);
  EXPECT_DOUBLE_EQ(dozer.GetLiftController().GetDerivativeGain(), 0.0) << "at rest: the static intercept";
  // The speed is the length of the vector: sqrt(1.44 + 2.56) = 2, which gives a gain of 1.2.
  blade.m_velocity = {1.2, 1.6, 0};  // 2 m/s
  dozer.Compute(m_estimates, errors, out);
  EXPECT_NEAR(dozer.GetLiftController().GetDerivativeGain(), 0.6 * 2.0, 1e-12);
  EXPECT_TRUE(out.m_vecChannels[0].m_bValid);
  EXPECT_TRUE(out.m_vecChannels[1].m_bValid);
  // No blade pose: valid zeros for every channel in automatic, not invalid outputs.
  CEstimates3D none;
  // The stale 0.3 is put in so that the zero below proves Compute wrote the channel instead of
  // leaving it alone.
  out.m_vecChannels[0] = {0.3, true, 0};
  dozer.Compute(none, errors, out);
  for (const CChannelVelocity& v : out.m_vecChannels) {
    EXPECT_TRUE(v.m_bValid);
    EXPECT_EQ(v.m_dVelocity, 0.0);
  }
}

}  // namespace
}  // namespace GNC
