/*
 * Runs one blade geometry through the whole calculation: tip heights become cut and fill, these
 * become a grade event, and the active valves turn them into errors in millimetres. The steps
 * depend on their order, because the same parameters object is refilled by ComputeVerticalGuidance
 * and then read by GetControlErrors, and the valve mask of the controls stub changes midway. The
 * machine position stays the same throughout, so the expected numbers change only with the valves,
 * the layout or the plane.
 */
#include "Kelvor/position/ProgramNavigationCalculator.h"

#include <gtest/gtest.h>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/iomanager/ControlsStateInterface.h"

namespace {

using CGradeEvent = CSimpleMessage<EBeeperGradeEvent, unsigned int>;

class CActiveValves : public CControlsStateInterface {
 public:
  void SetDesignState(int, DWORD) override {}
  void SetDataLoading(bool) override {}
  void OnGuidanceSettingsChanged() override {}
  void Reset() override {}
  // Only selector 3 sees the mask; a query with another selector gets 0, as if no valve were
  // active.
  BYTE GetControlsMask(int selector) const override { return selector == 3 ? m_bActive : 0; }
  BYTE m_bActive = 0;
};

class C3DSides : public CVerticalGuidanceSettings {
 public:
  int GetLeftSensorType() const override { return 2; }
  int GetRightSensorType() const override { return 2; }
};

// A grader blade 4 m wide on a level plane at 10 m, its left tip 4 cm low.
TEST(ProgramNavigationCalculator, CutAndFillEventsAndValveErrorsOfAGrader) {
  CScopedPositionStatusFacts facts;
  CNavigationCalculationSettings settings;
  settings.m_nLayout = CNavigationCalculationSettings::eTwoLiftValves;
  settings.m_dBladeWidth = 4;
  settings.m_dPivotDistance = 2;
  settings.m_dTolerance = 0.01;
  settings.m_dDeviationLimit = 0.5;
  CActiveValves controls;
  CProgramNavigationCalculator calculator(&controls, settings);
  CPublishedMessages<CGradeEvent> grades;

  CDesignPlaneParameters plane(1000);
  plane.m_nResult = 1;
  plane.m_point = {0, 0, 10};
  plane.m_normal = {0, 0, 1};
  CMachinePosition position(1000);
  position.LeftPosition = {-2, 0, 9.96};
  position.RightPosition = {2, 0, 10};
  position.CentrePosition = {0, 0, 9.98};
  auto parameters = std::make_shared<CVerticalGuidanceParameters>(nullptr, nullptr, 1000);
  C3DSides sides;
  ASSERT_TRUE(calculator.ComputeVerticalGuidance(plane, position, sides, *parameters));
  EXPECT_NEAR(parameters->m_dLeftCutFill, 0.04, 1e-12);
  EXPECT_NEAR(parameters->m_dRightCutFill, 0.0, 1e-12);
  EXPECT_NEAR(parameters->m_adDesignElevation[1], 10, 1e-12);

  calculator.UpdateGuidanceState(1000, sides, parameters);
  // The sides' values of 0.04 and 0 have a mean of 0.02 m, twice the tolerance of 0.01, so the
  // first update already publishes an event.
  ASSERT_EQ(grades.Messages().size(), 1u);
  EXPECT_EQ(static_cast<int>(grades.Messages()[0].m_Event), 2) << "2 cm above: not on grade, d > 0";

  // Without automatics no valve gets an error; with both lift valves the error is split.
  CMachinePositionStatus status;
  CControlErrors errors = calculator.GetControlErrors(*parameters, status, 2, 2);
  EXPECT_FALSE(errors.m_bOffGrade);
  EXPECT_EQ(errors.m_dLeft, 0);
  EXPECT_EQ(errors.m_dRight, 0);
  ASSERT_TRUE(calculator.ComputeVerticalGuidance(plane, position, sides, *parameters));
  controls.m_bActive = 5;
  errors = calculator.GetControlErrors(*parameters, status, 2, 2);
  // The tips are 40 and 0 mm low. On the straight line between them, the points 1 m either side of
  // the blade's centre are 30 and 10 mm low.
  EXPECT_NEAR(errors.m_dLeft, 30, 1e-9);  // millimetres
  EXPECT_NEAR(errors.m_dRight, 10, 1e-9);

  // A blade-centre machine drives its lift by the centre value; its tilt is given no error.
  settings.m_nLayout = CNavigationCalculationSettings::eBladeCentre;
  // The constructor takes the settings by value, so these changes reach only the dozer made next
  // and not the grader's calculator.
  settings.m_b3DGuidance = true;
  CProgramNavigationCalculator dozer(&controls, settings);
  ASSERT_TRUE(dozer.ComputeVerticalGuidance(plane, position, sides, *parameters));
  errors = dozer.GetControlErrors(*parameters, status, 2, 2);
  EXPECT_NEAR(errors.m_dLeft, 20, 1e-9);
  EXPECT_EQ(errors.m_dRight, 0);

  // A vertical plane gives no guidance and no errors.
  plane.m_normal = {1, 0, 0};
  // The mask is still 5 here, so the off-grade result comes from the lack of guidance and not from
  // inactive valves.
  EXPECT_FALSE(calculator.ComputeVerticalGuidance(plane, position, sides, *parameters));
  EXPECT_TRUE(calculator.GetControlErrors(*parameters, status, 2, 2).m_bOffGrade);
}

}  // namespace
