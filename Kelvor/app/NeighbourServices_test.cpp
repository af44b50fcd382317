/*
 * Registers fake hooks and checks that calls reach them, that the defaults answer before
 * registration, and that registering null brings the defaults back. The hooks are process-wide, so
 * each test has to clear what it set.
 */
#include "Kelvor/app/NeighbourServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Both the status and the mode call append to m_reports, so that list also shows the order in
// which they arrived.
class CRecordingRelay : public CControlsRelay {
 public:
  void ReportDeviceStatus(const std::set<LONG>& notResponding) override { m_reports.push_back(notResponding); }
  void SelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) override {
    m_modes.push_back({mode, parameter});
    m_reports.push_back(notResponding);
  }
  void ResumeNormalControl() override { ++m_nResumes; }

  std::vector<std::set<LONG>> m_reports;
  std::vector<std::pair<LONG, LONG>> m_modes;
  int m_nResumes = 0;
};

TEST(NeighbourServices, ControlsCallsReachOnlyARegisteredRelay) {
  // Without a relay nothing is handed on (and nothing fails).
  RelaySelectControlMode(1, 0, {});
  RelayResumeNormalControl();

  // The test keeps its own reference, so the records can still be read after the relay is
  // unregistered.
  auto relay = std::make_shared<CRecordingRelay>();
  SetControlsRelay(relay);
  RelayDeviceStatusToControls({30, 53});
  RelaySelectControlMode(3, 7, {30});
  RelayResumeNormalControl();
  SetControlsRelay(nullptr);
  // Mode 4 must be missing from the records below, which shows that null really disconnects the
  // relay.
  RelaySelectControlMode(4, 5, {});

  // The first set comes from the status call and the second from the mode call, which passes its
  // devices along as well.
  EXPECT_EQ(relay->m_reports, (std::vector<std::set<LONG>>{{30, 53}, {30}}));
  EXPECT_EQ(relay->m_modes, (std::vector<std::pair<LONG, LONG>>{{3, 7}}));
  EXPECT_EQ(relay->m_nResumes, 1);
}

TEST(NeighbourServices, DefaultsAnswerThatNothingIsKnownOrSwitchedOn) {
  EXPECT_EQ(GetVerticalGuidanceMethod(eGuidanceLeft), kGuidanceMethodUnknown);
  EXPECT_FALSE(HasVerticalGuidanceSensor(eGuidanceRight));
  EXPECT_FALSE(IsOperatorOptionEnabled(54));
  EXPECT_FALSE(IsOperatorOptionSelected(54));
  EXPECT_TRUE(AllowsPopupMessages()) << "no application object: the command line's default";

  // The two results show that the side is handed through: left gives 4, the current method 7.
  SetVerticalGuidanceMethodSource([](EGuidanceSide side) { return side == eGuidanceLeft ? 4 : 7; });
  SetOperatorOptionsQuery([](int option) { return option == 54; });
  // Enabled (manager mode enables more) and selected are two questions of the list.
  SetOperatorOptionSelectedQuery([](int option) { return option == 55; });
  // The two option queries accept different ids, 54 and 55, so a mix-up of the hooks would fail
  // one of the four checks.
  EXPECT_EQ(GetVerticalGuidanceMethod(eGuidanceLeft), 4);
  EXPECT_EQ(GetVerticalGuidanceMethod(eGuidanceCurrent), 7);
  EXPECT_TRUE(IsOperatorOptionEnabled(54));
  EXPECT_FALSE(IsOperatorOptionEnabled(55));
  EXPECT_TRUE(IsOperatorOptionSelected(55));
  EXPECT_FALSE(IsOperatorOptionSelected(54));
  // Leaving these set would change the answers that other tests in the same process get.
  SetVerticalGuidanceMethodSource(nullptr);
  SetOperatorOptionsQuery(nullptr);
  SetOperatorOptionSelectedQuery(nullptr);
  EXPECT_FALSE(IsOperatorOptionSelected(55));
  EXPECT_EQ(GetVerticalGuidanceMethod(eGuidanceLeft), kGuidanceMethodUnknown);
  EXPECT_FALSE(IsOperatorOptionEnabled(54));
}

}  // namespace
