// A start whose only switch is misspelt, from a launcher that gives the simulated dozer as the
// default start: the switch is named, and the program starts in training mode on the sample
// plane as a start without switches does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"

namespace {

class DefaultSwitchesTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  DefaultSwitchesTest() : CRunningProgramTest(3) {}
  void SetUp() override {
    CRunningProgramTest::SetUp();
    setenv("QUENRIX_DEFAULT_SWITCHES", "-simdozer -nosplash", 1);
  }
  void TearDown() override {
    unsetenv("QUENRIX_DEFAULT_SWITCHES");
    CRunningProgramTest::TearDown();
  }
};

TEST_F(DefaultSwitchesTest, AStartWithOnlyAMisspeltSwitchStartsAsOneWithNone) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-simdzoer"}));
  EXPECT_TRUE(m_app->IsTrainingMode());
  EXPECT_TRUE(m_trace->Contains("Unknown switches ignored: -simdzoer"));
  EXPECT_TRUE(m_trace->Contains("No switch of the program given: started with the default -simdozer -nosplash"));
}

}  // namespace
