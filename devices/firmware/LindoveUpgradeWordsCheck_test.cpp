// The boot-monitor upgrade's choices that follow from the target's address.
#include <gtest/gtest.h>

#include "devices/testing/FirmwareUpgradeBench.h"
#include "devices/testing/SRecordFixture.h"

namespace {

using namespace testing_firmware;

class LindoveUpgradeWords : public CFirmwareUpgradeBench {
 protected:
  void SetUp() override {
    CFirmwareUpgradeBench::SetUp();
    if (!HaveSrecCat()) GTEST_SKIP() << "srec_cat (Debian's srecord) is not installed";
  }
  std::string MakeFile(const std::string& name) {
    SRecordOptions options;
    options.offset = 0x00100000;
    options.blockSize = 128;
    EXPECT_TRUE(WriteSRecordFile(Host(name), MakeImage(512, 512), options));
    return "\\" + name;
  }
};

TEST_F(LindoveUpgradeWords, TheTargetChoosesTheProgramTypes) {
  struct Case {
    uint8_t target;
    const char* file;
    bool loadAsLoader;
    const char* sent;  // what the first step logs after the file name
  };
  const Case cases[] = {
      {24, "a.s", false, "as loader (TxProgramType=Loader, RxProgramType=Application)"},
      {242, "a.s", false, "as loader (TxProgramType=Loader, RxProgramType=Application)"},
      {57, "a.s", true, "as application (TxProgramType=Application, RxProgramType=Application)"},
      {25, "KJMON205.s", false, "as loader (TxProgramType=Loader, RxProgramType=Loader)"},
      {25, "a.s", false, "as application (TxProgramType=Application, RxProgramType=Application)"},
      {49, "KJMON225.s", false, "as loader (TxProgramType=Loader, RxProgramType=Loader)"},
      {49, "KJMON205.s", false, "as application (TxProgramType=Application, RxProgramType=Application)"},
      {78, "a.s", false, "as loader (TxProgramType=Loader, RxProgramType=Loader)"},
      {40, "a.s", true, "as loader (TxProgramType=Loader, RxProgramType=Loader)"},
      {40, "a.s", false, "as application (TxProgramType=Application, RxProgramType=Application)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " " + c.file);
    const std::string file = MakeFile(c.file);
    m_trace.Clear();
    Start(file, c.target, c.loadAsLoader);
    Step();
    EXPECT_TRUE(m_trace.Contains("Upgrade Firmware: Sending " + file + " " + c.sent));
    m_pHandler.reset();
  }
}

// Targets 36, 37 and 48 with a reference version are reached at 57.
TEST_F(LindoveUpgradeWords, AReferencedTargetIsReachedAt57) {
  for (uint8_t target : {36, 37, 48, 40}) {
    SCOPED_TRACE(target);
    CDeviceHandlerConnectionInfo info(30, CSoftwareVersionPair{}, target, "Device", 2, false, 0);
    info.SetReferenceVersion(CSoftwareVersionPair{});
    ASSERT_TRUE(info.m_bReferencePresent);
    auto handler = RawFactory()(std::make_shared<const CFirmwareUpgradeRequest>(MakeFile("a.s"), info, false));
    EXPECT_EQ(handler->GetTarget(), target == 40 ? target : 57);
    EXPECT_EQ(handler->GetResponder(), target == 40 ? target : 57);
    CDeviceHandlerConnectionInfo plain(30, CSoftwareVersionPair{}, target, "Device", 2, false, 0);
    handler = RawFactory()(std::make_shared<const CFirmwareUpgradeRequest>(MakeFile("a.s"), plain, false));
    EXPECT_EQ(handler->GetTarget(), target);
  }
}

}  // namespace
