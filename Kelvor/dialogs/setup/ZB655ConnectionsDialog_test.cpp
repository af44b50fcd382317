// The sonic tracer connections dialog headless: the keys by the tracers present, and a second
// dialog closing itself.

#include "Kelvor/dialogs/setup/ZB655ConnectionsDialog.h"

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "devices/framework/DeviceCommand.h"
#include "host/testing/ScreenReference.h"

namespace setup {
namespace {

using testing::CModalScript;
using Dialog = CZB655ConnectionsDialog;

class ZB655ConnectionsDialogTest : public testing::CSetupDialogTest {
 protected:
  ~ZB655ConnectionsDialogTest() override { SetPresentDevices({}); }
  static void Present(std::initializer_list<int> devices) {
    CDeviceSet set;
    for (int device : devices) set.insert(CDeviceEntry(device, Dialog::kTracerModel, -1, 95));
    SetPresentDevices(set);
  }
  ui::testing::CDrivenWindowTimers m_timers;
};

TEST_F(ZB655ConnectionsDialogTest, KeysFollowTheTracersPresent) {
  const struct {
    std::initializer_list<int> present;
    const char* left;
    const char* right;
  } cases[] = {{{31}, "Set\nLeft", "Set\nRight"},
               {{27}, "", "Set\nRight"},
               {{28}, "Set\nLeft", ""},
               {{27, 28}, "", ""},
               {{}, "", ""}};
  for (const auto& c : cases) {
    Present(c.present);
    Dialog dialog(nullptr);
    std::string left, right;
    EXPECT_EQ(Run<Dialog>(dialog,
                          [&](Dialog&) {
                            left = CModalScript::SoftkeyCaption(0);
                            right = CModalScript::SoftkeyCaption(5);
                            CModalScript::Key(VK_RETURN);
                          }),
              IDOK);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

TEST_F(ZB655ConnectionsDialogTest, ASecondDialogClosesItselfAtOnce) {
  INT_PTR second = 0;
  {
    Dialog first(nullptr);
    EXPECT_EQ(Run<Dialog>(first,
                          [&](Dialog&) {
                            Dialog again(nullptr);
                            second = again.DoModal();
                            EXPECT_TRUE(Dialog::IsOpen());
                            CModalScript::Key(VK_RETURN);
                          }),
              IDOK);
  }
  EXPECT_EQ(second, IDCANCEL);
  // The flag goes with the dialog that set it.
  EXPECT_FALSE(Dialog::IsOpen());
}

}  // namespace
}  // namespace setup
