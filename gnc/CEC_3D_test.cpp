// The 3D control errors against the offline plane design: dozer lift, tilt and pitch; the grader's
// focus points, slope limit, focus tip and sideshift; and every case where a channel must hold.

#include "gnc/CEC_3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gnc/DesignPlane3D.h"
#include "gnc/Engine.h"
#include "gnc/Frame3D.h"

namespace GNC {
namespace {

// Each calculator is driven directly: a test puts it in automatic through OnActuatorActivation,
// calls Calculate on a hand-made blade pose and reads the channel states and errors back. The
// fixture's engine hands the calculators a plane design and a fake guidance reader whose answers
// the sideshift test sets. Errors and pose are reused within a test, and a calculator remembers
// the activation of its previous calculation, so the order of the Calculate calls decides whether
// a channel reads hold or absent. The last test asks a plane for its frames without an engine.
struct CFakeGuidance : CHorizontalGuidanceReader {
  bool ReadNewest(double* offline, uint32_t* ageMs) const override {
    *offline = m_dOffline;
    *ageMs = m_nAge;
    return m_bPresent;
  }
  bool m_bPresent = false;
  double m_dOffline = 0.0;
  uint32_t m_nAge = 0;
};

class CEC3DTest : public ::testing::Test {
 protected:
  CEC3DTest() {
    m_engine.SetHorizontalGuidanceReader(m_pGuidance);
    m_engine.SetDesign(m_pDesign);
    m_pDesign->SetPlane({0, 0, 0.1}, {0, 0, 1});
    CImplementPose& blade = m_estimates.AddImplement(1);
    static_cast<CFrame&>(blade) = IdentityFrame();
    blade.m_origin = {10, 20, 0};
    blade.m_bRefreshed = true;
    blade.m_nStatus = 3;
    m_estimates.m_dMeasurementTime = 5.0;
    m_estimates.m_dMeasurementPeriod = 0.1;
  }
  CImplementPose& Blade() { return *m_estimates.FindImplement(1); }
  // A plane through the blade origin's column whose height runs a + b x across it.
  void SetCrossPlane(double a, double b) {
    // The surface z = a + b x has the normal (-b, 0, 1), normalised because the errors scale with
    // its length. With a = 0.01 and b = -0.02 the plane is 0.03 above the blade 1 m to the left
    // and 0.01 below it 1 m to the right.
    C3DCoord n{-b, 0, 1};
    n.Normalise();
    m_pDesign->SetPlane({10, 20, a}, n);
  }

  CEngine m_engine{0.1, 50.0, nullptr, nullptr};
  std::shared_ptr<CFakeGuidance> m_pGuidance = std::make_shared<CFakeGuidance>();
  std::shared_ptr<C3DDesignWithOffline> m_pDesign = std::make_shared<C3DDesignWithOffline>(&m_engine);
  CEstimates3D m_estimates;
  CControlErrors3D m_errors;
};

TEST_F(CEC3DTest, ADozerUnderAPlaneGetsLiftTiltAndPitch) {
  CCEC_3DDozer dozer(&m_engine);
  dozer.OnActuatorActivation(7);
  dozer.Calculate(m_estimates, m_errors);
  EXPECT_NEAR(m_errors.m_channels[0].m_dError, 0.1, 1e-12);
  EXPECT_NEAR(m_errors.m_channels[1].m_dError, 0.0, 1e-12);
  EXPECT_NEAR(m_errors.m_channels[2].m_dError, 0.0, 1e-12);
  for (const CChannelError3D& c : m_errors.m_channels) EXPECT_EQ(c.m_nState, eChannelActive);
  EXPECT_DOUBLE_EQ(m_errors.m_dMeasurementTime, 5.0);
  // A blade rolled 0.02 rad to the right and pitched 0.01 rad up.
  const double roll = 0.02, pitch = 0.01;
  // The up axis tips towards negative x and y, so both expected angles are negative, about -0.02
  // and -0.01. They are read from the normalised axis because normalising changes x and y by far
  // more than 1e-12.
  Blade().m_zAxis = {-std::sin(roll), -std::sin(pitch), 1};
  Blade().m_zAxis.Normalise();
  dozer.Calculate(m_estimates, m_errors);
  EXPECT_NEAR(m_errors.m_channels[1].m_dError, std::asin(Blade().m_zAxis.x), 1e-12);
  EXPECT_NEAR(m_errors.m_channels[2].m_dError, std::asin(Blade().m_zAxis.y), 1e-12);
}

TEST_F(CEC3DTest, TheDozerLiftLeavesAutomaticWhereTheDesignHasNoHeight) {
  CCEC_3DDozer dozer(&m_engine);
  dozer.OnActuatorActivation(7);
  dozer.Calculate(m_estimates, m_errors);
  // The normal still has unit length, so the design stays enabled: tilt and pitch need the normal
  // alone, while the lift has no height to measure to.
  m_pDesign->SetPlane(GetInvalidCoord(), {0, 0, 1});
  ASSERT_TRUE(m_pDesign->IsEnabled());
  dozer.Calculate(m_estimates, m_errors);
  EXPECT_EQ(m_errors.m_channels[0].m_nState, eChannelHold);
  EXPECT_EQ(m_errors.m_channels[0].m_dError, 0.0);
  EXPECT_EQ(m_errors.m_channels[1].m_nState, eChannelActive);
  // No new activation arrives in between, so this second pass shows that the lift drops out after
  // a single hold.
  dozer.Calculate(m_estimates, m_errors);
  EXPECT_EQ(m_errors.m_channels[0].m_nState, eChannelAbsent) << "out until the next activation";
}

TEST_F(CEC3DTest, TheDesignIsUsedOnlyWithAUnitNormal) {
  struct Case {
    double length;
    // The accepted lengths differ from 1 by 0.0005 and the refused ones by 0.002 or more, so the
    // tolerance lies between.
    bool enabled;
  } cases[] = {{1.0005, true}, {0.9995, true}, {1.002, false}, {0.0, false}};
  CCEC_3DDozer dozer(&m_engine);
  dozer.OnActuatorActivation(1);
  for (const Case& c : cases) {
    m_pDesign->SetPlane({0, 0, 0.1}, {0, 0, c.length});
    EXPECT_EQ(m_pDesign->IsEnabled(), c.enabled) << c.length;
    dozer.Calculate(m_estimates, m_errors);
    if (c.enabled) {
      // The normal is taken as given: the distance along it scales with its length cubed.
      EXPECT_NEAR(m_errors.m_channels[0].m_dError, 0.1 * std::pow(c.length, 3), 1e-12) << c.length;
    } else {
      // The errors are reused from case to case: the length 0.9995 left about 0.09985 here, so the
      // zero for 1.002 must have been written by this calculation.
      EXPECT_EQ(m_errors.m_channels[0].m_dError, 0.0) << c.length;
      EXPECT_TRUE(std::isnan(m_errors.m_channels[0].m_dSpare1)) << "the without-design form";
      EXPECT_EQ(m_errors.m_channels[0].m_nState, eChannelActive);
    }
  }
  EXPECT_FALSE(C3DDesignWithOffline(&m_engine).IsEnabled()) << "a new design has the zero normal";
}

TEST_F(CEC3DTest, GraderFocusPointsSlopeLimitAndFocusTip) {
  CCEC_3DGrader grader(&m_engine, 2.0, 3.0, false);
  EXPECT_DOUBLE_EQ(grader.GetSlopeErrorThreshold(), 0.002);
  EXPECT_DOUBLE_EQ(CCEC_3DGrader(&m_engine, 2.0, 3.0, true).GetSlopeErrorThreshold(), 0.001);
  EXPECT_EQ(grader.GetFocus(0).m_origin, (C3DCoord{-1.5, 0, 0})) << "one side: the blade tips";
  // The activation moves the focus points at once, before any calculation: from half the width,
  // 3.0 / 2 = 1.5, to half the cylinder spacing, 2.0 / 2 = 1.0.
  grader.OnActuatorActivation(3);
  EXPECT_EQ(grader.GetFocus(0).m_origin, (C3DCoord{-1.0, 0, 0})) << "both sides: the lift cylinders";
  EXPECT_EQ(grader.GetFocus(1).m_origin, (C3DCoord{1.0, 0, 0}));
  // Left 0.03 m, right -0.01 m under the design: |0.04 / 2.0| > 0.002 limits the left side.
  SetCrossPlane(0.01, -0.02);
  grader.Calculate(m_estimates, m_errors);
  const double c = 1 / std::sqrt(1 + 0.02 * 0.02);  // the errors run along the tilted normal
  EXPECT_NEAR(m_errors.m_channels[0].m_dError, 0.03 * c, 1e-12);
  EXPECT_NEAR(m_errors.m_channels[1].m_dError, -0.01 * c, 1e-12);
  EXPECT_TRUE(m_errors.m_channels[0].m_bLimit);
  EXPECT_FALSE(m_errors.m_channels[1].m_bLimit);
  // Only the left side in automatic, the operator holding the right tip: the left follows the
  // design cross slope from the right tip.
  grader.OnActuatorActivation(1);
  FocusTipNotification::Publish(kFocusTipKey, {eFocusTipRight});
  grader.Calculate(m_estimates, m_errors);
  // With one side in automatic the focus is back at the tips, 1.5 m out: the plane is at 0.01 +
  // 0.03 = 0.04 on the left and 0.01 - 0.03 = -0.02 on the right, so the left must rise 0.06
  // relative to the held tip.
  EXPECT_NEAR(m_errors.m_channels[0].m_dError, (0.04 - -0.02) * c, 1e-12);
  EXPECT_FALSE(m_errors.m_channels[0].m_bLimit);
  // The right side was active in the calculation before this one, which is what makes it a hold;
  // otherwise it would read absent.
  EXPECT_EQ(m_errors.m_channels[1].m_nState, eChannelHold) << "the first calculation after leaving";
  EXPECT_EQ(m_errors.m_channels[1].m_dError, 0.0);
  FocusTipNotification::Publish(kFocusTipKey, {eFocusTipNone});
}

TEST_F(CEC3DTest, TheSideshiftTakesOnlyRecentGuidance) {
  CCEC_3DGrader grader(&m_engine, 2.0, 3.0, false);
  grader.OnActuatorActivation(4);
  struct Case {
    bool present;
    double offline;
    uint32_t age;
    // An age of 1500 ms is already too old. The last two cases have fresh ages, so they fail on
    // the missing reading or offline value alone; the fake fills in 0.5 even when it returns
    // false, which would steer if the result were ignored.
    bool steers;
  } cases[] = {
      {true, 0.5, 100, true}, {true, -0.25, 1499, true},   {true, 0.5, 1500, false},
      {false, 0.5, 0, false}, {true, kNoValue, 10, false},
  };
  for (const Case& k : cases) {
    *m_pGuidance = CFakeGuidance{};
    m_pGuidance->m_bPresent = k.present;
    m_pGuidance->m_dOffline = k.offline;
    m_pGuidance->m_nAge = k.age;
    grader.Calculate(m_estimates, m_errors);
    const CChannelError3D& s = m_errors.m_channels[2];
    if (k.steers) {
      EXPECT_NEAR(s.m_dError, -k.offline, 1e-12) << k.age;
      EXPECT_EQ(s.m_nState, eChannelActive);
    } else {
      EXPECT_EQ(s.m_dError, 0.0) << k.age;
      // Three cases in a row must read hold without a new activation, so missing guidance does not
      // drop the sideshift out as a missing design height does the dozer's lift.
      EXPECT_EQ(s.m_nState, eChannelHold) << "no guidance to steer by";
    }
  }
}

TEST_F(CEC3DTest, APoseNotRefreshedOrWithoutHeadingOrWithoutDesignPointHolds) {
  CCEC_3DGrader grader(&m_engine, 2.0, 3.0, false);
  CCEC_3DDozer dozer(&m_engine);
  for (CCEC_3D* calculator : {static_cast<CCEC_3D*>(&grader), static_cast<CCEC_3D*>(&dozer)}) {
    calculator->OnActuatorActivation(3);
    for (auto spoil :
         {+[](CImplementPose& p) { p.m_bRefreshed = false; }, +[](CImplementPose& p) { p.m_nStatus = 1; }}) {
      Blade().m_bRefreshed = true;
      Blade().m_nStatus = 3;
      spoil(Blade());
      calculator->Calculate(m_estimates, m_errors);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_errors.m_channels[i].m_nState, eChannelHold) << i;
        EXPECT_EQ(m_errors.m_channels[i].m_dError, 0.0);
      }
      EXPECT_EQ(m_errors.m_channels[2].m_nState, eChannelAbsent);
    }
  }
  // The grader with no design point: both lift channels hold instead of reading "0, active".
  Blade().m_bRefreshed = true;
  // The loop ends with status 1, which would hold the channels by itself and hide the effect of
  // the missing design point.
  Blade().m_nStatus = 3;
  m_pDesign->SetPlane(GetInvalidCoord(), {0, 0, 1});
  grader.Calculate(m_estimates, m_errors);
  EXPECT_EQ(m_errors.m_channels[0].m_nState, eChannelHold);
  EXPECT_EQ(m_errors.m_channels[1].m_nState, eChannelHold);
}

TEST(DesignPlane3DTest, FramesOnThePlaneAndTheSlopeAlongADirection) {
  C3DDesignPlane plane;
  // The plane's height is 1 + 0.05 y, so above the blade at y = 2 it is 1.1.
  C3DCoord n{0, -0.05, 1};
  n.Normalise();
  plane.SetPlane({0, 0, 1}, n);
  EXPECT_NEAR(plane.GetSlopeAlong(0, 1), std::atan(0.05), 1e-12) << "rising to the north";
  EXPECT_NEAR(plane.GetSlopeAlong(1, 0), 0.0, 1e-12);
  CFrame blade = IdentityFrame();
  blade.m_origin = {0, 2, 0};
  CFrame out[2];
  plane.IntersectFrame(out, blade);
  EXPECT_NEAR(out[1].m_origin.z, 1.1, 1e-12) << "straight up the blade's z axis";
  plane.ProjectFrame(out, blade);
  EXPECT_NEAR(Dot(out[1].m_origin - C3DCoord{0, 0, 1}, n), 0.0, 1e-12);
  // The blade's x axis already lies in the plane and keeps its direction; y has to tilt to stay
  // perpendicular to the normal.
  EXPECT_NEAR(Dot(out[1].m_xAxis, {1, 0, 0}), 1.0, 1e-12);
  EXPECT_NEAR(Dot(out[1].m_yAxis, n), 0.0, 1e-12);
  EXPECT_FALSE(plane.OfflineFrame(out, blade)) << "the plane alone knows no guidance";
  EXPECT_FALSE(IsFrameValid(out[1]));
}

}  // namespace
}  // namespace GNC
