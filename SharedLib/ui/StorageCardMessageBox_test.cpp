/*
 * Checks the storage card message box from inside its own modal loop, because the call that shows
 * it does not return until the box ends. Each test therefore sets up a CInsideModalLoop first,
 * with a readiness check that waits for ActiveBox to find the box and an action that presses keys,
 * publishes events or copies texts. The result of the show call, the buzzer commands and the
 * copied values are compared afterwards.
 */
#include "SharedLib/ui/StorageCardMessageBox.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/testing/TestBeeper.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/resources/ResourceModule.h"
#include "host/sound/Buzzer.h"
#include "host/testing/ScreenReference.h"

namespace {

void PublishStorageEvent(int kind) {
  (new CMessage<CRemovableStorageDeviceEvent>(std::make_shared<const CRemovableStorageDeviceEvent>(kind)))->Publish();
}

// Null unless the active window has a permanent CWnd object of this class, which lets the tests
// use it as the sign that the box is up.
CStorageCardMessageBox* ActiveBox() {
  return dynamic_cast<CStorageCardMessageBox*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
}

bool IsEnded(CWnd* box) {
  INT_PTR result = 0;
  return box && host::IsDialogEnded(box->m_hWnd, &result);
}

class StorageCardMessageBoxTest : public ::testing::Test {
 protected:
  // Taking the commands before and after each test keeps one test's beeps out of the next one's
  // count.
  StorageCardMessageBoxTest() { host::TakeBuzzerCommands(); }
  ~StorageCardMessageBoxTest() override { host::TakeBuzzerCommands(); }

  ui::testing::CToolkitScreen m_screen{3};
  CTestBeeper m_beeper;
};

TEST_F(StorageCardMessageBoxTest, TheCardComingBackClosesItWithOKAndOneBeepWhileOKIsIgnored) {
  bool openAfterKeys = false;
  ui::testing::CInsideModalLoop inside(
      [&] {
        CStorageCardMessageBox* box = ActiveBox();
        ui::testing::PressKey(VK_RETURN, true);
        ui::testing::PressKey(VK_RETURN, false);
        PublishStorageEvent(CRemovableStorageDeviceEvent::kCardRemoved);  // other kinds are ignored
        // Lets the keys and the event take effect before the check; otherwise the box could look
        // open merely because nothing had been handled yet.
        ui::testing::PumpThroughChain();
        openAfterKeys = !IsEnded(box);
        PublishStorageEvent(CRemovableStorageDeviceEvent::kCardAvailable);
      },
      [] { return ActiveBox() != nullptr; });
  EXPECT_EQ(ShowStorageCardMessageBoxStrings("No Data Card", "Please insert a data card.", "Or press Esc to cancel.",
                                             &m_beeper, false),
            IDOK);
  EXPECT_TRUE(inside.HasRun());
  EXPECT_TRUE(openAfterKeys);
  EXPECT_EQ(m_beeper.GetCurrentPattern(), CBeeper::eMessageDisappears);
  // One command in all: the ignored OK and the card-removed event add none.
  EXPECT_EQ(host::TakeBuzzerCommands().size(), 1u);

  // The box unsubscribed when it went: a later event finds no subscriber left.
  EXPECT_FALSE(HasSubscribers<CRemovableStorageDeviceEvent>());
}

TEST_F(StorageCardMessageBoxTest, OKWhenAllowedAndEscAnswerAsAnyMessageBox) {
  struct Case {
    bool allowOK;
    BYTE key;
    int result;
  };
  for (const Case& c : {Case{true, VK_RETURN, IDOK}, Case{false, VK_ESCAPE, IDCANCEL}}) {
    ui::testing::CInsideModalLoop inside(
        [&] {
          ui::testing::PressKey(c.key, true);
          ui::testing::PressKey(c.key, false);
        },
        [] { return ActiveBox() != nullptr; });
    EXPECT_EQ(ShowStorageCardMessageBoxStrings("No Data Card", "", "", &m_beeper, c.allowOK), c.result) << c.key;
  }
  // Neither answer by key beeps, unlike the close by a returning card.
  EXPECT_TRUE(host::TakeBuzzerCommands().empty());
}

TEST_F(StorageCardMessageBoxTest, TextsComeFromTheResourcesWithTheirArguments) {
  const auto module = ui::testing::MakeStringModule(
      {{20004, "No Data Card"}, {20051, "Insert the card with %1 and %2."}, {20052, "Or press Esc to cancel."}});
  const auto previous = host::GetCurrentResourceModule();
  host::SetCurrentResourceModule(module);
  std::string title, text, whatToDo;
  ui::testing::CInsideModalLoop inside(
      [&] {
        // The texts are copied out here because the box is gone once the show call returns.
        CStorageCardMessageBox* box = ActiveBox();
        title = box->GetTitle();
        text = box->GetMessageText();
        whatToDo = box->GetWhatToDoText();
        // The screen as the operator sees it while the card is out.
        ui::testing::PumpThroughChain();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/storage_card_box_800x480.png");
        ui::testing::PressKey(VK_ESCAPE, true);
        ui::testing::PressKey(VK_ESCAPE, false);
      },
      [] { return ActiveBox() != nullptr; });
  EXPECT_EQ(ShowStorageCardMessageBox(20004, 20051, 20052, &m_beeper, true, "North.dsz", "South.dsz"), IDCANCEL);
  // Restored so that later tests do not read their strings from this table.
  host::SetCurrentResourceModule(previous);
  EXPECT_EQ(title, "No Data Card");
  // %1 and %2 of string 20051 take the two names in the order they were passed.
  EXPECT_EQ(text, "Insert the card with North.dsz and South.dsz.");
  EXPECT_EQ(whatToDo, "Or press Esc to cancel.");
}

}  // namespace
