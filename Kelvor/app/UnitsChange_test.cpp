// The distance unit changed to International Feet in the running program (training mode,
// simulated dozer, on the sample road): the guide line chosen stays chosen, and the background
// plans of the sample designs, which say that they are drawn in metres, are still drawn when a
// design is chosen in feet.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunScreenSteps.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/FileSystem.h"
#include "host/file/Path.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using ui::testing::CModalScript;

class UnitsChangeTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  UnitsChangeTest() : CRunningProgramTest(3) {}  // 800x480

  // The design chosen with the design key, until the navigation processor has loaded it and the
  // plan view has its folder's background plan.
  void Choose(const char* name, const char* file) {
    m_trace->Clear();
    CModalScript script({app_testing::ChooseDesignStep(name)});
    CModalScript::Key(VK_F5);
    ASSERT_TRUE(script.IsDone()) << script.GetStuckStep();
    const std::string loaded = std::string("Design file loaded: \\Kelvor\\") + name + "\\" + file;
    ASSERT_TRUE(mainframe_testing::PumpUIUntil([&] { return m_trace->Contains(loaded); }, std::chrono::seconds(20)));
    EXPECT_TRUE(mainframe_testing::PumpUIUntil([&] { return m_trace->Contains("Local DXF backdrop: load complete"); },
                                               std::chrono::seconds(20)));
  }

  static void PublishChange(int change) {
    using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
    (new CMessage<CChange>(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(change), 0})))
        ->Publish();
  }
};

TEST_F(UnitsChangeTest, FeetKeepTheGuideLineAndDrawTheBackgroundPlans) {
  design::testing::CProgramResources resources;
  ASSERT_TRUE(host::CreateHostFolderPath(host::MapPath("\\Kelvor\\_Storage Card")));
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  ASSERT_NO_FATAL_FAILURE(Choose("Sample Road", "sample-road.SDR"));
  EXPECT_FALSE(m_trace->Contains("won't fit inside integer space")) << "in metres";

  // The road's centre line as the guide line, as the guide to alignment chooses it. The plan view
  // takes the change of element (dropping the line it showed for the one before) on its own
  // thread: that is waited for, so that only what the unit change does is looked at below.
  m_trace->Clear();
  SetSelectedElementID(0, 0);
  PublishChange(7);
  ASSERT_TRUE(mainframe_testing::PumpUIUntil(
      [&] { return m_trace->Contains("Publishing a NULL horizontal alignment"); }, std::chrono::seconds(20)));
  mainframe_testing::PumpUI();
  const std::string guideLine = GetSelectedElementText();
  ASSERT_EQ(guideLine, "0");

  m_trace->Clear();
  SetDistanceUnitsForTest(eInternationalFeet);
  // The navigation processor reads the drawings again in the new unit.
  ASSERT_TRUE(mainframe_testing::PumpUIUntil([&] { return m_trace->Contains("Global DXF backdrop: load cancelled"); },
                                             std::chrono::seconds(10)));
  mainframe_testing::PumpUIUntil([] { return false; }, std::chrono::milliseconds(500));
  int kind = 0;
  EXPECT_EQ(GetSelectedElementID(&kind), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(GetSelectedElementText(), guideLine) << "the guide line stays chosen";
  EXPECT_FALSE(m_trace->Contains("Publishing a NULL horizontal alignment"));

  // Each sample design chosen in feet gets its background plan drawn.
  for (const auto& [name, file] : {std::pair{"Sample Mound", "sample-mound.VQY"}, {"Sample Road", "sample-road.SDR"}}) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(Choose(name, file));
    EXPECT_FALSE(m_trace->Contains("won't fit inside integer space"));
  }
  host::ResetInputState();
}

}  // namespace
