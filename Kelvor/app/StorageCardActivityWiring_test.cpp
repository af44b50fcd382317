// The storage card's activities in the running program: loading the sample plane at start-up
// lists the design folders and reads the design from the card, and each announces its start and
// end on the bus for the card LED.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/StorageCardActivity.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/user/UserHost.h"

namespace {

using CHardwareEvent = CSimpleMessage<EHardwareEvent, unsigned int>;

class StorageCardActivityWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  StorageCardActivityWiringTest() : CRunningProgramTest(3) {}  // 800x480
};

TEST_F(StorageCardActivityWiringTest, TheStartUpDesignLoadAnnouncesItsCardActivities) {
  design::testing::CProgramResources resources;
  CPublishedMessages<CHardwareEvent> events;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  std::vector<std::pair<int, unsigned>> seen;
  const auto position = [&](EHardwareEvent event, unsigned source) {
    return std::find(seen.begin(), seen.end(), std::pair<int, unsigned>{event, source}) - seen.begin();
  };
  // The navigation processor ends its announcement once the load it logged has returned.
  for (size_t n = 1; n < 100; ++n) {
    if (!events.WaitFor(n, std::chrono::seconds(15))) break;
    seen.clear();
    for (const auto& event : events.All()) seen.emplace_back(event->m_Event, event->m_Param);
    if (position(eStorageCardActivityEnded, eCardActivityDesignLoad) < static_cast<long>(seen.size())) break;
  }
  const auto count = static_cast<long>(seen.size());
  // Each activity starts before it ends: the design list, then the design's own files.
  EXPECT_LT(position(eStorageCardActivityStarted, eCardActivityDesignFiles),
            position(eStorageCardActivityEnded, eCardActivityDesignFiles));
  EXPECT_LT(position(eStorageCardActivityEnded, eCardActivityDesignFiles),
            position(eStorageCardActivityStarted, eCardActivityDesignLoad));
  EXPECT_LT(position(eStorageCardActivityStarted, eCardActivityDesignLoad),
            position(eStorageCardActivityEnded, eCardActivityDesignLoad));
  EXPECT_LT(position(eStorageCardActivityEnded, eCardActivityDesignLoad), count);
  // The main window takes what start-up left for it, as the other running-program tests let it.
  FocusTheMainWindow();
  host::PumpMessages();
}

}  // namespace
