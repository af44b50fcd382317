// How the program reads the design payloads for the I/O manager: a design file message announces
// a design when it names a design kind (a deselection names kind 0), and a design plane carries
// its result as the design state, with its time stamp.

#include <gtest/gtest.h>

#include <memory>

#include "Kelvor/machine/IOManagerServices.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"

namespace {

TEST(MachineIOManagerServices, ADesignFileMessageAnnouncesADesignWhenItNamesAKind) {
  struct Case {
    const char* path;
    int32_t kind;
    bool announced;
  } const cases[] = {
      {"\\JXData\\Site\\Road\\road.NWX", 1, true},
      {"\\JXData\\Site\\Surface\\surface.VQY", 5, true},
      {"", 0, false},  // a deselection
  };
  CMachineIOManagerServices services;
  for (const Case& c : cases) {
    auto details = std::make_shared<CDesignFileDetails>();
    details->m_strPath = c.path;
    details->m_nKind = c.kind;
    details->m_nSlot = 1;
    EXPECT_EQ(services.IsDesignAnnounced(details), c.announced) << "kind " << c.kind;
  }
  EXPECT_FALSE(services.IsDesignAnnounced(nullptr));
}

TEST(MachineIOManagerServices, ADesignPlaneCarriesItsResultAsTheDesignStateWithItsTimeStamp) {
  CMachineIOManagerServices services;
  auto plane = std::make_shared<CDesignPlaneParameters>(123456);
  plane->m_nResult = 2;
  int state = -1;
  DWORD tick = 0;
  ASSERT_TRUE(services.ReadDesignPlaneState(plane, &state, &tick));
  EXPECT_EQ(state, 2);
  EXPECT_EQ(tick, 123456u);
  EXPECT_FALSE(services.ReadDesignPlaneState(nullptr, &state, &tick));
}

}  // namespace
