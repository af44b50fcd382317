// Ports whose driver library cannot be found. The libraries are found through a search folder
// that, once added, stays for the rest of the process, so each test stages the missing library
// only where it is still unreachable (as when the test runs alone) and adds the folder itself to
// show that the next port finds the library.

#include <gtest/gtest.h>

#include "devices/adapters/IXXATCANPort.h"
#include "devices/adapters/ValueCAN3Port.h"
#include "devices/adapters/VectorCANPort.h"
#include "devices/stream/CANOverStreamPort.h"
#include "devices/testing/CANAdapterTest.h"
#include "host/kernel/Library.h"

namespace {

bool Reachable(const char* name) {
  HMODULE module = LoadLibrary(name);
  if (module) FreeLibrary(module);
  return module != nullptr;
}

void AddDriverFolder() { host::AddLibrarySearchFolder(testing_can::CCANAdapterTest::DriverFolder()); }

TEST(MissingDriverLibrary, PortsWithoutTheirLibraryNeverOpenAndTheNextPortLoadsItOnceItIsThere) {
  if (Reachable("vcand32") || Reachable("vcinpl") || Reachable("icsneo40") || Reachable("canusbdrv"))
    GTEST_SKIP() << "the driver libraries are already reachable in this process (run this test alone to stage a "
                    "missing library)";
  {
    HW::CVectorCANPort vector(0, false);
    EXPECT_FALSE(HW::CVectorCANPort::IsDriverOpen());
    EXPECT_FALSE(vector.Open());
    HW::CIXXATCANPort ixxat(0);
    EXPECT_FALSE(ixxat.HasLibrary());
    EXPECT_FALSE(ixxat.Open());
    EXPECT_TRUE(ixxat.Close());
    HW::CValueCAN3Port valueCan(0);
    EXPECT_FALSE(valueCan.Open());
    HW::CCANOverStreamPort canusb(0, HW::CStreamPortConfig::Canusb());
    EXPECT_TRUE(canusb.Open());
    CCANPortStatus status;
    ASSERT_TRUE(canusb.GetStatus(status));
    EXPECT_EQ(status.busOff, 1u);
  }
  AddDriverFolder();
  if (!Reachable("vcand32")) GTEST_SKIP() << "the driver libraries are not built";
  HW::CVectorCANPort vector(0, false);
  EXPECT_TRUE(HW::CVectorCANPort::IsDriverOpen());
  HW::CIXXATCANPort ixxat(0);
  EXPECT_TRUE(ixxat.HasLibrary());
  HW::CValueCAN3Port valueCan(0);
  EXPECT_TRUE(valueCan.GetAdapter()->HasLibrary());
}

}  // namespace
